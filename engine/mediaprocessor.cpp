/*
 * Owns the frame-cache thread and the state it shares, and passes the consumer's calls on to that
 * state. initialize() builds a framecache, wires its listener to the signals here and starts the
 * thread on it; stopThread() undoes this in reverse, for a restart as for shutdown(). Almost every
 * other method forwards to m_cache and does nothing, or returns a neutral value, while there is
 * none. Clock, frame period, time source and pass observer are stored here and given to each new
 * cache, while document and mode are not and must be set again after a restart.
 */
#include "engine/mediaprocessor.h"

#include "engine/audio/audioprocessor.h"
#include "engine/audio/clock.h"
#include "engine/compose/mfreversereader.h"
#include "engine/compose/photocache.h"
#include "engine/compose/rendercontext.h"
#include "engine/contextcomposer.h"
#include "engine/framecache.h"
#include "engine/iframecomposer.h"

#include <QMetaType>

#include <chrono>

namespace {
// A steady clock, so that a change of the system time cannot stretch or shorten a measured pause;
// only differences between two readings mean anything.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

// Starts no thread: that waits for initialize(). With NoAudio, m_audio stays null, hence the
// checks before its use.
mediaprocessor::mediaprocessor(QObject *parent, AudioMode audioMode)
    : QObject(parent)
    , m_thread("framecache")
    , m_now(steadyMs)
{
    if (audioMode != NoAudio)
        m_audio = std::make_shared<audioprocessor>(nullptr, audioMode == ExportAudio);
}

mediaprocessor::~mediaprocessor()
{
    // Must run before the members go, since the listener's functions hold this object's address.
    // After an explicit shutdown() there is no cache left, so the thread is not waited for again.
    shutdown();
}

void mediaprocessor::initialize(const std::shared_ptr<IFrameComposer> &composer, const QSize &frameSize, int queueLimit,
                                bool exporting)
{
    qRegisterMetaType<ZEPCore::CacheState>("CacheState");
    // A restart waits for the old thread for 500 ms at most, against 5000 ms in shutdown().
    if (m_cache)
        stopThread(RestartTimeoutMs);

    auto cache = std::make_shared<framecache>(composer, m_audio, frameSize, queueLimit, exporting, m_now);
    // These functions run on the frame-cache thread and capture this bare, so stopThread() has to
    // clear them before the object can go. The observer is copied here: one set later is first
    // called after the next initialize().
    framecache::Listener listener;
    listener.newFrame = [this] { emit hasNewFrame(); };
    listener.longtermOperation = [this](ZEPCore::LongtermOperationType type, int arg) {
        emit longtermOperationEvent(type, arg);
    };
    listener.cacheStateChanged = [this](ZEPCore::CacheState state) { emit cacheStateChanged(state); };
    listener.passDone = m_passObserver;
    listener.frozen = [this] { emit frozen(); };
    cache->setListener(listener);
    // Set before the thread starts, so that its first pass already sees the clock and the period.
    cache->setClock(m_clock);
    cache->setFramePeriod(m_framePeriod);
    m_cache = cache;
    // The lambda captures the cache by value: this is the thread's own share, which outlives
    // m_cache when a stop times out.
    m_thread.start([cache](const std::shared_ptr<WinEvent> &stopEvent) { cache->run(stopEvent); });
    cache->wake();
}

void mediaprocessor::initialize(const std::shared_ptr<rendercontext> &context, const QSize &frameSize, int queueLimit,
                                bool exporting)
{
    if (!exporting) {
        // A picture finishing late in the previous photo cache must not invalidate the new frame
        // cache.
        if (m_photoCache)
            disconnect(m_photoCache.get(), nullptr, this, nullptr);
        m_photoCache = std::make_shared<photocache>(10);
        m_photoCache->setMaxSize(QSize(900, 900));
        m_photoCache->setMirrorVertically(true);
        context->setPhotoCache(m_photoCache);
        // With this as the context object, a signal from another thread is delivered on this
        // object's own thread. m_cache is read at that moment, so the function serves whichever
        // cache is current then and does nothing when there is none.
        connect(m_photoCache.get(), &photocache::imageUpdated, this, [this] {
            if (m_cache) {
                m_cache->invalidate();
                m_cache->wake();
            }
        });
    }
    auto composer = std::make_shared<contextcomposer>(context);
    // Only the preview prepares reversed clips; exports and thumbnails read the media directly.
    if (!exporting)
        composer->setReverseReaders(mfreversereader::factory(context->device(), context->decoderEngine()));
    initialize(composer, frameSize, queueLimit, exporting);
}

// Needs a non-null m_cache, which both callers check first.
void mediaprocessor::stopThread(int timeoutMs)
{
    // Silence the thread first: once the listener is gone it can no longer reach this object.
    m_cache->clearListener();
    const bool ended = m_thread.stop(timeoutMs);
    if (ended)
        m_cache->clearSourceRecords();
    // A thread that did not end keeps its share; the buffers go with the last share.
    m_cache.reset();
}

// The sources of further work go first, photo pictures and then sound, and the thread last. Safe
// to call twice, as m_cache is null the second time.
void mediaprocessor::shutdown()
{
    if (m_photoCache)
        disconnect(m_photoCache.get(), nullptr, this, nullptr);
    if (m_audio)
        m_audio->stop();
    if (m_cache)
        stopThread(ShutdownTimeoutMs);
}

// Fractions matter because the error adds up: 30 frames a second is 333333.33 ticks, and with
// 333333 the position after 90 frames would be 30 ticks short of three seconds.
void mediaprocessor::setFramePeriod(double ticks)
{
    m_framePeriod = ticks;
    if (m_cache)
        m_cache->setFramePeriod(ticks);
}

void mediaprocessor::setFrameSize(const QSize &size)
{
    if (m_cache)
        m_cache->setFrameSize(size);
}

// The audio takes the document even without a cache; the picture side takes it only after
// initialize().
void mediaprocessor::setDocument(Document *document)
{
    if (m_audio)
        m_audio->setDocument(document);
    if (m_cache)
        m_cache->setDocument(document);
}

void mediaprocessor::setMode(ZEPCore::Mode mode, const QString &focusClipUuid)
{
    if (m_cache)
        m_cache->setMode(mode, focusClipUuid);
}

void mediaprocessor::setClock(const std::shared_ptr<tavmedia::Clock> &clock)
{
    m_clock = clock;
    if (m_cache)
        m_cache->setClock(clock);
}

// An empty function restores the steady clock. The source goes to a cache only through its
// constructor, so a running one keeps what it was made with.
void mediaprocessor::setMillisecondSource(MillisecondSource now)
{
    m_now = now ? std::move(now) : MillisecondSource(steadyMs);
}

void mediaprocessor::setPassObserver(std::function<void()> observer)
{
    m_passObserver = std::move(observer);
}

void mediaprocessor::setCurrentPosition(qlonglong timestamp)
{
    if (m_cache)
        m_cache->setCurrentPosition(timestamp, false);
}

// Differs from setCurrentPosition() only in the flag, which leaves the clock alone.
void mediaprocessor::seekQuietly(qint64 position)
{
    if (m_cache)
        m_cache->setCurrentPosition(position, true);
}

void mediaprocessor::resetCache()
{
    if (m_cache)
        m_cache->resetCache();
}

void mediaprocessor::play()
{
    if (m_cache)
        m_cache->play();
}

void mediaprocessor::pause()
{
    if (m_cache)
        m_cache->pause();
}

void mediaprocessor::beginScrubbing()
{
    if (m_cache)
        m_cache->beginScrubbing();
}

void mediaprocessor::endScrubbing(qlonglong timestamp)
{
    if (m_cache)
        m_cache->endScrubbing(timestamp);
}

void mediaprocessor::invalidate()
{
    if (m_cache)
        m_cache->invalidate();
}

void mediaprocessor::freeze()
{
    if (m_cache)
        m_cache->freeze();
}

void mediaprocessor::unfreeze()
{
    if (m_cache)
        m_cache->unfreeze();
}

bool mediaprocessor::isFrozen() const
{
    return m_cache && m_cache->isFrozen();
}

void mediaprocessor::presentAt(qint64 time)
{
    if (m_cache)
        m_cache->presentAt(time);
}

bool mediaprocessor::presentByClock()
{
    return m_cache ? m_cache->presentByClock() : true;
}

// Without a cache no lock is taken, and releaseFrontFrame() then has nothing to release.
std::shared_ptr<QImage> mediaprocessor::frontFrame()
{
    return m_cache ? m_cache->lockFrontFrame() : std::shared_ptr<QImage>();
}

void mediaprocessor::releaseFrontFrame()
{
    if (m_cache)
        m_cache->unlockFrontFrame();
}

std::shared_ptr<QImage> mediaprocessor::takeFrame(qint64 time)
{
    return m_cache ? m_cache->takeFrame(time) : std::shared_ptr<QImage>();
}

// True without a cache, so that a loop waiting for the end also finishes after shutdown().
bool mediaprocessor::isAtEnd() const
{
    return !m_cache || m_cache->isAtEnd();
}

int mediaprocessor::cacheDepth() const
{
    return m_cache ? m_cache->cacheDepth() : 0;
}

// Asks the cache and not the audio, so it is null before initialize() even if setDocument() was
// called.
Document *mediaprocessor::document() const
{
    return m_cache ? m_cache->requestedDocument() : nullptr;
}

// NoPosition and not 0, which would read as the start of the document.
qint64 mediaprocessor::presentedPosition() const
{
    return m_cache ? m_cache->presentedPosition() : framecache::NoPosition;
}

QPixmap mediaprocessor::focusedClipFrame(const QSize &requestedSize)
{
    return m_cache ? m_cache->focusedClipFrame(requestedSize) : QPixmap();
}

void mediaprocessor::cancelLongtermOperation()
{
    if (m_cache)
        m_cache->cancelLongtermOperation();
}

void mediaprocessor::clearSourceRecords()
{
    if (m_cache)
        m_cache->clearSourceRecords();
}

int mediaprocessor::sourceRecordCount() const
{
    return m_cache ? m_cache->sourceRecordCount() : 0;
}

int mediaprocessor::queuedFrames() const
{
    return m_cache ? m_cache->queuedFrames() : 0;
}

qint64 mediaprocessor::firstQueuedPosition() const
{
    return m_cache ? m_cache->firstQueuedPosition() : framecache::NoPosition;
}

int mediaprocessor::bufferCount() const
{
    return m_cache ? m_cache->bufferCount() : 0;
}

// Counted by the cache, so a restart begins a new count and shutdown() leaves 0; read it before
// either.
int mediaprocessor::bufferAllocations() const
{
    return m_cache ? m_cache->bufferAllocations() : 0;
}

int mediaprocessor::bufferBound() const
{
    return m_cache ? m_cache->bufferBound() : 0;
}

int mediaprocessor::starvedPresents() const
{
    return m_cache ? m_cache->starvedPresents() : 0;
}
