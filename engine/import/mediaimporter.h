#pragma once

#include "library/imediaimporter.h"

#include <QObject>
#include <QString>

// Decides whether a file the user adds can be used, what kind of clip it makes, and fills the facts
// the editor needs later (size, rotation, durations, codecs, audio presence) into the file's library
// record. One importer per process (core::mediaImporter).
//
// Threads: importMedia runs on the caller's worker thread, several files at once; the importer keeps
// no state of its own between calls, so nothing is shared.
class mediaimporter : public QObject, public IMediaImporter
{
    Q_OBJECT
public:
    // Probe results are sets of these bits; two names share a value each.
    enum MediaImportState {
        Done = 0,
        SourceFileNotFound = 1,
        UnsupportedMedia = 1,
        NoAudioVideo = 2,
        VideoDecoderNotFound = 2,
        AudioDecoderNotFound = 4,
        RemuxError = 8,
        CantCreatePath = 16,
        MissedActualImageFmt = 32,
        ImageDataError = 64,
        UnknownError = 65535
    };
    Q_ENUM(MediaImportState)

    explicit mediaimporter(QObject *parent = nullptr);

    // Probes the file at the absolute path and fills the item in place: kind, title, file and media
    // properties. True when the file can be used. error receives "<path> (Неподдерживаемый формат)"
    // for a file that is not media or cannot be decoded; warning "<path> (Аудиодекодер не найден)" for
    // a video used without its sound or an audio file refused for it. Both are left alone otherwise.
    bool importMedia(const QString &path, MediaLibraryItem &item, QString &error, QString &warning) override;

private:
    // The probe without texts: a set of MediaImportState bits, 0 when the file is fine.
    int importFile(const QString &path, MediaLibraryItem &item);
};
