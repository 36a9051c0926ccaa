// The animated project thumbnail: up to six segments of twelve frames spread over the project,
// rendered at a 540-pixel box on Qt's global pool and handed out in a loop while the projects page
// shows the tile.
//
// After every twelfth position the job jumps one segment step ahead (a sixth of the project, or as
// large a share as still holds 0.8 s) and publishes the segment's frames at once; frames of an
// unfinished last segment are dropped, so a project of 0.73 s or less gets none. A job resumes where
// the previous one stopped until the frames are released.
#include "document/document.h"
#include "engine/thumbs/idocumentframesource.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/thumbs/thumbtask.h"
#include "engine/winevent.h"
#include "storage/documentserializer.h"

#include <chrono>
#include <cmath>
#include <mutex>

namespace {

constexpr int BoxSide = 540;

qint64 millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

std::int64_t ThumbGenerator::documentSegmentStep(std::int64_t duration)
{
    const std::int64_t segmentTicks = FramesPerSegment * FrameStepTicks;
    for (int n = StripSegments; n >= 1; --n) {
        if (duration / n >= segmentTicks)
            return duration / n;
    }
    return duration;
}

QSize ThumbGenerator::documentBoxSize(double aspectRatio)
{
    // The shorter side is the box side, so a portrait project keeps its shape (540 high and
    // narrower); shrinking its height instead would squash it into a landscape picture.
    if (aspectRatio > 1)
        return QSize(int(std::trunc(BoxSide * aspectRatio)), BoxSide);
    return QSize(std::max(1, int(std::trunc(BoxSide * aspectRatio))), BoxSide);
}

void ThumbGenerator::setDocumentFrameSourceFactory(DocumentFrameSourceFactory factory)
{
    std::lock_guard<std::timed_mutex> lock(m_projectLock);
    m_frameSourceFactory = std::move(factory);
}

void ThumbGenerator::requestDocumentThumbnail(Document *document)
{
    if (!document)
        return;
    m_projectReleaseTimer.stop();
    const QString uuid = document->uuid();
    {
        std::lock_guard<std::timed_mutex> lock(m_projectLock);
        m_projectCycling = true;
        m_projectCursor = 0;
        const bool same = m_projectDocument && m_projectUuid == uuid;
        if (same && (m_projectFramesRendered == ProjectFrameCount || m_projectJobsRunning > 0))
            return;
        if (!same) {
            m_projectDocument = document;
            m_projectUuid = uuid;
            // What the job needs of a document that belongs to the GUI thread, read here.
            m_projectStoragePath = document->storagePath();
            m_projectAspectRatio = document->aspectRatio();
            m_projectDurationTicks = document->graphicalDuration().ticks();
            m_projectResumePosition = 0;
            m_projectFrames.clear();
            m_projectFramesRendered = 0;
        }
        // Counted here rather than when the job starts, so that a second request meanwhile does
        // not start a second job.
        ++m_projectJobsRunning;
    }
    queue(QThreadPool::globalInstance(), new thumbtask(this, [this] { documentThumbnailJob(); }), 0);
}

QImage ThumbGenerator::nextDocumentFrame()
{
    std::lock_guard<std::timed_mutex> lock(m_projectLock);
    if (!m_projectCycling || m_projectFrames.isEmpty())
        return QImage();
    m_projectCursor = (m_projectCursor + 1) % m_projectFrames.size();
    return m_projectFrames.at(m_projectCursor);
}

void ThumbGenerator::releaseDocumentThumbnail()
{
    {
        std::lock_guard<std::timed_mutex> lock(m_projectLock);
        m_projectCycling = false;
    }
    startReleaseTimer(m_projectReleaseTimer);
}

void ThumbGenerator::releaseDocumentFrames()
{
    // Until a wall-clock deadline: the sanitizer sees a timed lock only through
    // pthread_mutex_timedlock, which is what a system_clock deadline uses.
    std::unique_lock<std::timed_mutex> lock(m_projectLock, std::chrono::system_clock::now() +
                                                               std::chrono::milliseconds(ReleaseLockWaitMs));
    if (!lock.owns_lock())
        return;
    m_projectFrames.clear();
    m_projectFramesRendered = 0;
    m_projectResumePosition = 0;
}

void ThumbGenerator::documentThumbnailJob()
{
    Document *document = nullptr;
    QString uuid;
    QString storagePath;
    double aspectRatio = 0;
    std::int64_t duration = 0;
    std::int64_t position = 0;
    DocumentFrameSourceFactory factory;
    {
        std::lock_guard<std::timed_mutex> lock(m_projectLock);
        document = m_projectDocument;
        uuid = m_projectUuid;
        storagePath = m_projectStoragePath;
        aspectRatio = m_projectAspectRatio;
        duration = m_projectDurationTicks;
        position = m_projectResumePosition;
        factory = m_frameSourceFactory;
    }
    std::unique_ptr<Document> loaded;
    if (document && document->trackUuids().isEmpty()) {
        // A project the page only knows by its metadata: read it whole for this job.
        DocumentSerializer serializer;
        loaded.reset(serializer.loadMeta(storagePath, nullptr));
        if (loaded && serializer.load(loaded.get(), storagePath)) {
            document = loaded.get();
            aspectRatio = loaded->aspectRatio();
            duration = loaded->graphicalDuration().ticks();
        } else {
            document = nullptr;
        }
    }
    std::unique_ptr<IDocumentFrameSource> source;
    if (document && factory)
        source = factory(document, documentBoxSize(aspectRatio), m_renderEngine);
    if (source)
        renderDocumentFrames(*source, uuid, position, duration);
    source.reset();
    loaded.reset();
    --m_projectJobsRunning;
}

void ThumbGenerator::renderDocumentFrames(IDocumentFrameSource &source, const QString &uuid, std::int64_t position,
                                          std::int64_t duration)
{
    const std::int64_t segmentStep = documentSegmentStep(duration);
    QVector<QImage> frames;
    source.seek(position);
    for (int count = 1; position < duration; ++count) {
        const QImage frame = waitForDocumentFrame(source, position);
        if (!frame.isNull())
            frames.append(frame.copy());
        if (stopping())
            return;
        if (count % FramesPerSegment != 0) {
            position += FrameStepTicks;
            continue;
        }
        position += segmentStep;
        source.seek(position);
        std::lock_guard<std::timed_mutex> lock(m_projectLock);
        if (m_projectUuid != uuid)
            return;
        m_projectResumePosition = position;
        m_projectFrames += frames;
        m_projectFramesRendered += frames.size();
        frames.clear();
    }
}

QImage ThumbGenerator::waitForDocumentFrame(IDocumentFrameSource &source, std::int64_t position)
{
    // Woken by the composer's passes and by the generator's stop, never by the passing of time; the
    // limit only ends the wait for a composer that has stopped making frames.
    const std::shared_ptr<WinEvent> composed = source.frameEvent();
    const auto start = std::chrono::steady_clock::now();
    while (!stopping()) {
        bool atEnd = false;
        const QImage frame = source.frameAt(position, atEnd);
        if (!frame.isNull())
            return frame;
        const qint64 limitMs = atEnd ? m_documentFrameWaitAtEndMs.load() : m_documentFrameWaitMs.load();
        const qint64 waitedMs = millisecondsSince(start);
        if (waitedMs >= limitMs)
            return QImage();
        WinEvent::waitForAny({composed.get(), m_stopEvent.get()}, int(limitMs - waitedMs));
    }
    return QImage();
}
