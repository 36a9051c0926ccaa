#include "engine/export/exportmediacheck.h"

#include "engine/audio/createaudioreader.h"
#include "engine/audio/iaudioreader.h"
#include "engine/import/firstshownstream.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/videotestdecode.h"
#include "foundation/mediafilecheck.h"

#include <QImageReader>
#include <QSet>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

bool isMediaClip(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::PhotoClip || type == Enums::AudioClip;
}

} // namespace

bool exportmediacheck::check(const QVector<ExportMediaFile> &files, qint64 lengthTicks)
{
    m_failedPath.clear();
    m_reason.clear();
    QSet<QString> seen;
    for (const ExportMediaFile &file : files) {
        if (!isMediaClip(file.type) || file.startTicks >= lengthTicks || file.path.isEmpty())
            continue;
        const QString key = QString::number(int(file.type)) + QLatin1Char(':') + file.path;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const MediaFileCheck::Problem problem = MediaFileCheck::problem(file.path);
        if (problem != MediaFileCheck::None) {
            m_failedPath = file.path;
            m_reason = MediaFileCheck::text(problem);
            return false;
        }
        if (!decodes(file)) {
            m_failedPath = file.path;
            m_reason = QStringLiteral("файл повреждён или его формат не поддерживается");
            return false;
        }
    }
    return true;
}

bool exportmediacheck::decodes(const ExportMediaFile &file)
{
    switch (file.type) {
    case Enums::VideoClip: {
        // One picture decoded on this thread: a reader's threaded decoder would start all its
        // threads and fill as many pictures before giving the first, only to be closed again.
        const MediaInputFile input(file.path, MediaInputFile::Facts::Shared);
        AVFormatContext *format = input.context();
        const int stream = format ? firstShownStream(format, AVMEDIA_TYPE_VIDEO) : -1;
        if (stream < 0 || format->streams[stream]->codecpar->width <= 0 ||
            format->streams[stream]->codecpar->height <= 0)
            return false;
        return testDecodeVideo(format, stream).outcome == VideoTestDecodeResult::Decoded;
    }
    case Enums::PhotoClip: {
        QImageReader reader(file.path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return false;
        // Formats that cannot tell their size without decoding are decoded.
        return reader.size().isValid() || !reader.read().isNull();
    }
    case Enums::AudioClip:
        return createAudioReader(file.path) != nullptr;
    default:
        return true;
    }
}

QStringList exportmediacheck::picturesAt(const QVector<ExportMediaFile> &files, qint64 positionTicks)
{
    QStringList paths;
    for (const ExportMediaFile &file : files) {
        const bool picture = file.type == Enums::VideoClip || file.type == Enums::PhotoClip;
        if (picture && file.startTicks <= positionTicks && positionTicks < file.endTicks && !file.path.isEmpty() &&
            !paths.contains(file.path))
            paths.append(file.path);
    }
    return paths;
}
