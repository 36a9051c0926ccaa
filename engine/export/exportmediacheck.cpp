#include "engine/export/exportmediacheck.h"

#include "engine/audio/createaudioreader.h"
#include "engine/audio/iaudioreader.h"
#include "engine/import/firstshownstream.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/videotestdecode.h"
#include "foundation/mediafilecheck.h"
#include "foundation/processorcount.h"

#include <QImageReader>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

bool isMediaClip(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::PhotoClip || type == Enums::AudioClip;
}

// The media clips' files that show before the length, each file once per kind of clip, in order.
QVector<ExportMediaFile> mediaShownBefore(const QVector<ExportMediaFile> &files, qint64 lengthTicks)
{
    QVector<ExportMediaFile> shown;
    QSet<QString> seen;
    for (const ExportMediaFile &file : files) {
        if (!isMediaClip(file.type) || file.startTicks >= lengthTicks || file.path.isEmpty())
            continue;
        const QString key = QString::number(int(file.type)) + QLatin1Char(':') + file.path;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        shown.append(file);
    }
    return shown;
}

} // namespace

bool exportmediacheck::check(const QVector<ExportMediaFile> &files, qint64 lengthTicks)
{
    m_failedPath.clear();
    m_reason.clear();
    const QVector<ExportMediaFile> looked = mediaShownBefore(files, lengthTicks);
    // What the file system says comes first and opens nothing: a pipe or a device is never decoded.
    QVector<MediaFileCheck::Problem> problems(looked.size(), MediaFileCheck::None);
    QVector<bool> openable(looked.size(), false);
    for (int i = 0; i < looked.size(); ++i) {
        problems[i] = MediaFileCheck::problem(looked[i].path);
        openable[i] = problems[i] == MediaFileCheck::None;
    }
    const QVector<bool> decoded = decodeSideBySide(looked, openable);
    // The first file in the order given that fails either way, as if each were looked at in turn.
    for (int i = 0; i < looked.size(); ++i) {
        if (problems[i] != MediaFileCheck::None) {
            m_failedPath = looked[i].path;
            m_reason = MediaFileCheck::text(problems[i]);
            return false;
        }
        if (!decoded[i]) {
            m_failedPath = looked[i].path;
            m_reason = QStringLiteral("файл повреждён или его формат не поддерживается");
            return false;
        }
    }
    return true;
}

QVector<bool> exportmediacheck::decodeSideBySide(const QVector<ExportMediaFile> &files, const QVector<bool> &wanted)
{
    QVector<bool> decoded(files.size(), true);
    // Each result has a slot of its own, written by one thread; all are joined before it is read.
    bool *const results = decoded.data();
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < files.size(); i = next++) {
            if (wanted.at(i))
                results[i] = decodes(files.at(i), files.at(i).startTicks < FactsAheadTicks);
        }
    };
    const int count = int(std::count(wanted.cbegin(), wanted.cend(), true));
    std::vector<std::thread> helpers;
    for (int i = 1; i < std::min(count, usableProcessorCount()); ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
    return decoded;
}

bool exportmediacheck::decodes(const ExportMediaFile &file, bool readFacts)
{
    switch (file.type) {
    case Enums::VideoClip: {
        // Reading the stream facts decodes the first pictures as the test does, each on one thread:
        // the facts of the files the export's first frames show, which their readers take from the
        // cache right after the check, are read beside the test rather than before it; the others'
        // readers read them as they open, ahead of their clips and beside the encoding, instead of
        // before the first frame. The first look takes what the header says and the picture of the
        // first packet alone; where that is not enough (no picture size before the facts, as in
        // MPEG-TS; a stream that starts between key frames) the file is judged as before, with its
        // facts and as many packets as it takes.
        std::thread facts;
        if (readFacts)
            facts = std::thread([path = file.path] { const MediaInputFile read(path, MediaInputFile::Facts::Shared); });
        VideoTestDecodeLimits firstPacket;
        firstPacket.firstPacketAlone = true;
        bool decoded = decodesVideo(MediaInputFile(file.path, MediaInputFile::Facts::Header), firstPacket);
        if (facts.joinable())
            facts.join();
        if (!decoded)
            decoded = decodesVideo(MediaInputFile(file.path, MediaInputFile::Facts::Shared), VideoTestDecodeLimits());
        return decoded;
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

bool exportmediacheck::decodesVideo(const MediaInputFile &input, const VideoTestDecodeLimits &limits)
{
    // One picture decoded on this thread: a reader's threaded decoder would start all its threads
    // and fill as many pictures before giving the first, only to be closed again.
    AVFormatContext *format = input.context();
    const int stream = format ? firstShownStream(format, AVMEDIA_TYPE_VIDEO) : -1;
    if (stream < 0 || format->streams[stream]->codecpar->width <= 0 || format->streams[stream]->codecpar->height <= 0)
        return false;
    return testDecodeVideo(format, stream, limits).outcome == VideoTestDecodeResult::Decoded;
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
