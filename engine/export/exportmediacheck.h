#pragma once
// The media files an export reads, checked before it writes anything. A clip whose file is gone,
// empty, a folder, a device or a pipe, or whose content no reader can decode, would otherwise give
// black frames or silence under a "completed" export, or stall it: a pipe blocks the thread that opens
// it. The export stops at once instead, with a message naming the file.
//
// Threads: made and run on the export thread; what it reads was taken from the document on the GUI
// thread. The decodes of different files run side by side on threads of the call's own, which end
// before it returns: each is one picture on one thread, beside a thread that reads the file's
// stream facts for the readers after it when its clip shows in the export's first seconds, and
// the export waits for all of them before its first frame.

#include "foundation/enums.h"

#include <QString>
#include <QVector>

class MediaInputFile;
struct VideoTestDecodeLimits;

// One clip's media file and the part of the timeline where it shows.
struct ExportMediaFile
{
    QString path;
    Enums::ClipType type = Enums::UndefinedClip;
    qint64 startTicks = 0;
    qint64 endTicks = 0;
};

class exportmediacheck
{
public:
    // The first file that cannot be read, in the order given (each file looked at once), among the
    // clips that start before lengthTicks; true when there is none.
    bool check(const QVector<ExportMediaFile> &files, qint64 lengthTicks);

    QString failedPath() const { return m_failedPath; }
    // Why it cannot be read: a Russian phrase, lower case ("файл не найден").
    QString reason() const { return m_reason; }

    // The files of the video and photo clips that show at a position, in the order given, each once.
    static QStringList picturesAt(const QVector<ExportMediaFile> &files, qint64 positionTicks);

    // The check reads the stream facts of the videos whose clips start this soon after the export's
    // start, for the readers that open them right after it (the readers look this far ahead).
    static constexpr qint64 FactsAheadTicks = 40000000;

private:
    // readFacts: the file's stream facts are read for its readers beside the test.
    static bool decodes(const ExportMediaFile &file, bool readFacts);
    // Whether a picture of the input's first shown video stream decodes.
    static bool decodesVideo(const MediaInputFile &input, const VideoTestDecodeLimits &limits);
    // For each file, whether it decodes (files given `false` in `wanted` are left out and count as
    // decoding), the decodes spread over as many threads as the process may run on.
    static QVector<bool> decodeSideBySide(const QVector<ExportMediaFile> &files, const QVector<bool> &wanted);

    QString m_failedPath;
    QString m_reason;
};
