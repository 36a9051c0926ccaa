// The frame strip of the thumbnail generator: six segments of twelve frames spread over one video,
// decoded one strip at a time on the generator's strip pool and handed out frame by frame for the
// animated tile preview.
//
// A segment starts at k x step + 5 % of the video, step being a sixth of the video but at least the
// length of a segment, so short videos get fewer segments and none runs past the end. Positions
// already decoded are skipped when a job runs again for the same video.
#include "engine/compose/mfreadervideo.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/thumbs/thumbtask.h"

#include <QThread>

#include <chrono>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavutil/buffer.h>
}

std::array<std::int64_t, ThumbGenerator::StripSegments> ThumbGenerator::stripSegmentStarts(std::int64_t duration)
{
    const std::int64_t segmentTicks = FramesPerSegment * FrameStepTicks;
    const std::int64_t step = std::max(segmentTicks, duration / StripSegments);
    const auto offset = std::int64_t(std::trunc(double(duration) * -0.05));
    std::array<std::int64_t, StripSegments> starts{};
    for (int k = 0; k < StripSegments; ++k) {
        const std::int64_t start = k * step - offset;
        starts[k] = start + segmentTicks >= duration ? -1 : start;
    }
    return starts;
}

void ThumbGenerator::loadFrameStrip(const QString &path)
{
    m_stripReleaseTimer.stop();
    if (path == m_requestedStripPath)
        return;
    {
        std::lock_guard<std::timed_mutex> lock(m_stripLock);
        if (path != m_stripPath) {
            m_stripPath = path;
            m_stripLoaded = false;
            for (auto &map : m_stripMaps)
                map.clear();
        }
        m_requestedStripPath = path;
        if (m_stripLoaded)
            return;
        m_stripSegment = 0;
        m_stripIndex = 0;
    }
    queue(&m_stripPool, new thumbtask(this, [this, path] { frameStripJob(path); }), 0);
}

QImage ThumbGenerator::nextStripFrame()
{
    std::lock_guard<std::timed_mutex> lock(m_stripLock);
    if (m_stripMaps[0].size() < 5)
        return QImage();
    const QMap<std::int64_t, QImage> &current = m_stripMaps[m_stripSegment];
    if (m_stripIndex < current.size())
        return (current.begin() + m_stripIndex++).value();
    m_stripIndex = 0;
    m_stripSegment = (m_stripSegment + 1) % StripSegments;
    const QMap<std::int64_t, QImage> &next = m_stripMaps[m_stripSegment];
    if (next.isEmpty())
        return QImage();
    m_stripIndex = 1;
    return next.first();
}

void ThumbGenerator::releaseFrameStrip()
{
    // From the export thread as well: the requested path is only a hint that the next load must
    // start a job, so a torn read there costs at most one extra job.
    if (QThread::currentThread() == thread())
        m_requestedStripPath.clear();
    else
        QMetaObject::invokeMethod(
            this, [this] { m_requestedStripPath.clear(); }, Qt::QueuedConnection);
    startReleaseTimer(m_stripReleaseTimer);
}

bool ThumbGenerator::isStripLoaded() const
{
    std::lock_guard<std::timed_mutex> lock(m_stripLock);
    return m_stripLoaded;
}

QVector<std::int64_t> ThumbGenerator::stripPositions(int segment) const
{
    std::lock_guard<std::timed_mutex> lock(m_stripLock);
    if (segment < 0 || segment >= StripSegments)
        return {};
    return QVector<std::int64_t>::fromList(m_stripMaps[segment].keys());
}

bool ThumbGenerator::stripPathIs(const QString &path) const
{
    std::lock_guard<std::timed_mutex> lock(m_stripLock);
    return m_stripPath == path;
}

void ThumbGenerator::releaseStripFrames()
{
    // Until a wall-clock deadline: the sanitizer sees a timed lock only through
    // pthread_mutex_timedlock, which is what a system_clock deadline uses.
    std::unique_lock<std::timed_mutex> lock(m_stripLock, std::chrono::system_clock::now() +
                                                             std::chrono::milliseconds(ReleaseLockWaitMs));
    if (!lock.owns_lock())
        return;
    for (auto &map : m_stripMaps)
        map.clear();
    m_stripLoaded = false;
}

void ThumbGenerator::frameStripJob(const QString &path)
{
    ++m_jobsRunning;
    QSet<std::int64_t> done;
    {
        std::lock_guard<std::timed_mutex> lock(m_stripLock);
        for (const auto &map : m_stripMaps) {
            for (auto it = map.keyBegin(); it != map.keyEnd(); ++it)
                done.insert(*it);
        }
    }
    AVBufferRef *manager = deviceManager();
    bool soft = m_softDecoding;
    StripRun run = StripRun::RetrySoftware;
    while (run == StripRun::RetrySoftware) {
        std::unique_ptr<mfreadervideo> reader = openReader(path, manager, StripSizeLimit, soft);
        if (!reader || !stripPathIs(path))
            break;
        run = decodeStrip(*reader, path, soft, done);
        reader->close();
        if (run == StripRun::RetrySoftware)
            soft = true;
    }
    if (run == StripRun::Completed) {
        std::lock_guard<std::timed_mutex> lock(m_stripLock);
        if (m_stripPath == path)
            m_stripLoaded = true;
    }
    av_buffer_unref(&manager);
    jobStoppedRunning();
}

ThumbGenerator::StripRun ThumbGenerator::decodeStrip(mfreadervideo &reader, const QString &path, bool soft,
                                                     QSet<std::int64_t> &done)
{
    const std::uint32_t rotation = reader.rotation();
    const QSize size = reader.nativeSize();
    const std::int64_t origin = reader.mediaOrigin();
    const auto starts = stripSegmentStarts(reader.duration());
    thumbsampleconverter converter;
    for (int k = 0; k < StripSegments; ++k) {
        if (starts[k] < 0)
            continue;
        reader.seek(starts[k] + origin);
        std::int64_t minimumTime = -1;
        std::int64_t key = starts[k];
        for (int count = 1;; ++count, key += FrameStepTicks) {
            if (count > FramesPerSegment)
                break;
            if (done.contains(key))
                continue;
            VideoSample sample;
            std::int64_t time = -1;
            HRESULT hr = S_OK;
            do {
                hr = reader.readSampleLocked(sample, time);
            } while (SUCCEEDED(hr) && sample && minimumTime >= 0 && time < minimumTime && !reader.endOfStream());
            if (stopping() || !stripPathIs(path))
                return StripRun::Stopped;
            if (FAILED(hr) || !sample)
                continue;
            minimumTime = time + FrameStepTicks;
            QImage image = converter.toImage(sample.get(), size, reader.topDown());
            if (image.isNull()) {
                if (!soft)
                    return StripRun::RetrySoftware;
                continue;
            }
            if (rotation != 0)
                image = rotateImage(image, int(rotation), Qt::FastTransformation);
            done.insert(key);
            std::lock_guard<std::timed_mutex> lock(m_stripLock);
            if (m_stripPath != path)
                return StripRun::Stopped;
            m_stripMaps[k].insert(key, image);
        }
    }
    return StripRun::Completed;
}
