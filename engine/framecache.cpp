#include "engine/framecache.h"

#include "document/document.h"
#include "engine/audio/audioprocessor.h"
#include "engine/audio/clock.h"
#include "engine/iframecomposer.h"
#include "engine/playstartlog.h"
#include "engine/winevent.h"
#include "foundation/propertykeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PK = PropertyKeys;

namespace {
const QString TempLeftTrimPoint = QStringLiteral("tempLeftTrimPoint");
const QString TempRightTrimPoint = QStringLiteral("tempRightTrimPoint");

// Waits shorter than this are not worth a wake-up of their own.
constexpr int MinimumWaitMs = 1;

ClipProperties::RotateFlipStruct rotateFlipOf(const DocClip &clip)
{
    const QVariant value = clip.property(PK::RotateFlip);
    if (value.canConvert<ClipProperties::RotateFlipStruct>())
        return value.value<ClipProperties::RotateFlipStruct>();
    return {};
}

qint64 ticksOf(const QVariant &value)
{
    if (value.canConvert<Time>())
        return value.value<Time>().ticks();
    return value.toLongLong();
}
} // namespace

framecache::framecache(std::shared_ptr<IFrameComposer> composer, std::shared_ptr<audioprocessor> audio,
                       const QSize &frameSize, int queueLimit, bool exporting, MillisecondSource now)
    : m_composer(std::move(composer))
    , m_state(*m_composer)
    , m_steps(*m_composer)
    , m_reverse(*m_composer)
    , m_pictures(*m_composer)
    , m_audio(std::move(audio))
    , m_queueLimit(std::max(1, queueLimit))
    , m_exporting(exporting)
    , m_now(std::move(now))
    , m_applyEvent(WinEvent::create())
    , m_workEvent(WinEvent::create())
    , m_wakeEvent(WinEvent::create())
    , m_pool(FramePool::create(m_queueLimit + SpareBuffers))
    , m_frameSize(frameSize)
{
    m_state.setExporting(exporting);
    m_state.resize(frameSize);
    m_state.setWakeEvent(m_wakeEvent);
}

framecache::~framecache()
{
    freeAllBuffers();
}

void framecache::run(const std::shared_ptr<WinEvent> &stopEvent)
{
    // The order of the list is the order of service: stop before settings, settings before work.
    WinEvent *const events[] = {stopEvent.get(), m_applyEvent.get(), m_workEvent.get(), m_wakeEvent.get()};
    int waitMs = WaitMs;
    while (!m_stopRequested) {
        const int served = WinEvent::waitForAny(events, 4, waitMs);
        if (served == 0)
            break;
        if (served == 1)
            applySettings();
        waitMs = runPass();
        notifyPassDone();
    }
}

// --- listener and clock ---------------------------------------------------------------------

void framecache::setListener(const Listener &listener)
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listener = listener;
}

void framecache::clearListener()
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    m_listener = Listener();
}

void framecache::setClock(const std::shared_ptr<tavmedia::Clock> &clock)
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    m_clock = clock;
}

std::shared_ptr<tavmedia::Clock> framecache::clock() const
{
    std::lock_guard<std::mutex> lock(m_clockLock);
    return m_clock;
}

void framecache::notifyNewFrame()
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener.newFrame)
        m_listener.newFrame();
}

void framecache::notifyLongterm(ZEPCore::LongtermOperationType type, int argument)
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener.longtermOperation)
        m_listener.longtermOperation(type, argument);
}

void framecache::notifyCacheState(ZEPCore::CacheState state)
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener.cacheStateChanged)
        m_listener.cacheStateChanged(state);
}

void framecache::notifyPassDone()
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener.passDone)
        m_listener.passDone();
}

void framecache::notifyFrozen()
{
    std::lock_guard<std::mutex> lock(m_listenerLock);
    if (m_listener.frozen)
        m_listener.frozen();
}

// --- settings ---------------------------------------------------------------------------------

void framecache::setFrameSize(const QSize &size)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_frameSize = size;
    }
    m_applyEvent->set();
}

QSize framecache::frameSize() const
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_frameSize;
}

bool framecache::setDocument(Document *document)
{
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        if (m_requestedDocument == document)
            return false;
        m_requestedDocument = document;
        m_seekSinceDocument.store(NoPosition);
    }
    m_applyEvent->set();
    return true;
}

Document *framecache::requestedDocument() const
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_requestedDocument;
}

bool framecache::setMode(int mode, const QString &focusClipUuid)
{
    std::lock_guard<std::mutex> lock(m_settingsLock);
    if (focusClipUuid == m_requestedFocusUuid && mode == m_requestedMode)
        return false;
    m_requestedFocusUuid = focusClipUuid;
    m_requestedMode = mode;
    // The sound follows the focus at once; the audio processor takes its own lock inside ours.
    if (m_audio) {
        if (focusClipUuid.isEmpty())
            m_audio->clearSoloClip();
        else
            m_audio->setSoloClip(focusClipUuid, mode == ZEPCore::ModeTrim);
    }
    m_applyEvent->set();
    return true;
}

void framecache::applySettings()
{
    bool sizeChanged = false;
    bool documentChanged = false;
    bool modeChanged = false;
    QSize size;
    int mode = 0;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        size = m_frameSize;
        mode = m_requestedMode;
        sizeChanged = size != m_state.targetSize();
        if (m_requestedDocument != m_state.document()) {
            m_state.setDocument(m_requestedDocument);
            m_scene.setDocument(m_requestedDocument);
            documentChanged = true;
            // A new document starts at its beginning, unless a position was asked for after it:
            // that seek may already have been taken by a pass over the old document. Under the lock,
            // so that a seek asked for now comes after this one.
            const qint64 seek = m_seekSinceDocument.exchange(NoPosition);
            m_pendingSeek.store(seek != NoPosition ? seek : 0);
        }
        if (m_state.focusClipUuid() != m_requestedFocusUuid || m_state.previewMode() != mode) {
            int flags =
                m_state.modeFlags() & ~(IComposerState::CropFlag | IComposerState::TrimFlag | IComposerState::PipFlag);
            if (mode == ZEPCore::ModeTrim)
                flags |= IComposerState::TrimFlag;
            else if (mode == ZEPCore::ModeCrop)
                flags |= IComposerState::CropFlag;
            else if (mode == ZEPCore::ModePip)
                flags |= IComposerState::PipFlag;
            m_state.setFocus(m_requestedFocusUuid, mode, flags);
            m_scene.setFocusClipUuid(m_requestedFocusUuid);
            m_cropSources.clearImage();
            modeChanged = true;
        }
    }
    if (sizeChanged) {
        m_state.resize(size);
        m_cropSources.clearImage();
    }
    if (documentChanged) {
        // The frames of the document before go, and the memory kept for them: the new one may never
        // play (an empty one composes nothing), or play at another size.
        m_pool->clear();
        emptyQueue();
    }
    if (!sizeChanged && !documentChanged && !modeChanged)
        return;

    const std::shared_ptr<tavmedia::Clock> clock = this->clock();
    if (modeChanged) {
        const int flags = m_state.modeFlags();
        if (m_state.focusClipUuid().isEmpty() || !(flags & IComposerState::CropFlag))
            m_cropSources.clearRecords();
        m_scene.setTrimMode(flags & IComposerState::TrimFlag);
        m_scene.setCropMode(flags & IComposerState::CropFlag);
        // Only the preview changes modes, and it always has a clock.
        if (clock)
            m_pendingSeek.store(clock->time());
    }
    if (clock && clock->isRunning())
        clock->pause();
    m_invalidated.store(1);
}

// --- playback control ---------------------------------------------------------------------------

void framecache::setCurrentPosition(qint64 position, bool quiet)
{
    if (!quiet) {
        if (position < 0 && !(m_state.modeFlags() & IComposerState::TrimFlag))
            return;
        if (const std::shared_ptr<tavmedia::Clock> clock = this->clock())
            pauseClockAt(clock, position);
        if (m_audio && !m_state.isScrubbing())
            m_audio->startThread(position);
        forgetDeclinedReverse();
    }
    requestSeek(position);
}

void framecache::requestSeek(qint64 position)
{
    {
        // Ordered with the thread's taking of a new document, which sets the pending seek too.
        std::lock_guard<std::mutex> lock(m_settingsLock);
        m_seekSinceDocument.store(position);
        m_pendingSeek.store(position);
    }
    m_workEvent->set();
}

void framecache::play()
{
    int expected = 0;
    if (!m_playing.compare_exchange_strong(expected, 1))
        return;
    m_decodingAhead.store(false);
    // Playing presents the last frame at its time, as any other.
    m_presentLastOnArrival.store(false);
    armQuickStart();
    forgetDeclinedReverse();
    PlayStartLog::step("frame cache playing; frames queued", queuedFrames());
    if (m_aheadReady.load())
        PlayStartLog::step("the queued frames were decoded ahead while paused");
    if (m_pendingSeek.load() < m_rangeEnd.load()) {
        m_applyEvent->set();
        return;
    }
    // Play from the end starts over.
    const qint64 start = m_rangeStart.load();
    if (start < 0 && !(m_state.modeFlags() & IComposerState::TrimFlag))
        return;
    if (const std::shared_ptr<tavmedia::Clock> clock = this->clock())
        pauseClockAt(clock, start);
    if (m_audio && !m_state.isScrubbing())
        m_audio->startThread(start);
    requestSeek(start);
}

void framecache::pause()
{
    if (!m_playing.load())
        return;
    // The painter presents only when it paints, and the player stops at the end on its own tick: one
    // late enough to fall after the last frame's time, before any paint in it, would leave the frame
    // before the last on screen while the position shows the end. Composed to the end, the frame
    // due goes on screen first; the caller paints after a pause. Elsewhere the clock goes back to
    // the picture on screen.
    const std::shared_ptr<tavmedia::Clock> clock = this->clock();
    if (clock && clock->isRunning() && m_composedToEnd.load() && !m_state.isScrubbing())
        presentDue(clock->time(), false);
    int expected = 1;
    if (!m_playing.compare_exchange_strong(expected, 0))
        return;
    holdClockAtPresented();
}

void framecache::beginScrubbing()
{
    m_state.setScrubbing(true);
    if (const std::shared_ptr<tavmedia::Clock> clock = this->clock()) {
        std::lock_guard<std::mutex> run(m_clockRunLock);
        if (clock->isRunning())
            clock->pause();
    }
    m_applyEvent->set();
}

void framecache::endScrubbing(qint64 position)
{
    m_state.setScrubbing(false);
    if (m_audio)
        m_audio->startThread(position);
    forgetDeclinedReverse();
    requestSeek(position);
}

void framecache::resetCache()
{
    emptyQueue();
}

void framecache::wake()
{
    m_workEvent->set();
}

void framecache::freeze()
{
    // Due before requested: a pass that sees the request finds the answer due.
    m_freezeAnswerDue.store(true);
    m_freezeRequested.store(true);
    m_workEvent->set();
}

void framecache::unfreeze()
{
    m_freezeAnswerDue.store(false);
    m_freezeRequested.store(false);
    m_workEvent->set();
}

bool framecache::isAtEnd() const
{
    Document *document = m_state.document();
    if (!document)
        return true;
    const Time duration = document->graphicalDuration();
    return m_pendingSeek.load() >= (duration.isValid() ? duration.ticks() : 0);
}

// --- the pass -------------------------------------------------------------------------------------

int framecache::runPass()
{
    const bool composable = m_state.document() && !m_state.frameSize().isEmpty();
    if (composable)
        applyFramePeriod();
    // A freeze is answered with nothing to compose too: whoever waits for it (an export) would
    // otherwise wait for a document that may never come.
    if (applyFreezeRequest() || !composable)
        return WaitMs;

    computeRange();
    const qint64 rangeEnd = m_rangeEnd.load();
    if (rangeEnd == 0)
        blackenFront();
    if (rangeEnd <= 0)
        return WaitMs;

    const bool invalidated = m_invalidated.exchange(0) != 0;
    const qint64 seek = m_pendingSeek.exchange(NoPosition);
    if (m_playing.load() || m_exporting)
        m_retry = false;

    bool now = false;
    if (seek == NoPosition) {
        now = invalidated || m_retry;
    } else {
        m_lastSeek = seek;
        now = m_retry || invalidated || (m_state.modeFlags() & IComposerState::CropFlag) || m_decodingAhead.load() ||
              !(seekFromQueue(seek) || awaitLastFrame(seek));
    }
    if (now && !renderNow(invalidated, seek != NoPosition))
        return WaitMs;
    return preRender();
}

bool framecache::applyFreezeRequest()
{
    // The GPU is handed back before the frozen state is announced, so whoever waits for it (an
    // export) finds it free.
    const bool freezeRequested = m_freezeRequested.load();
    if (freezeRequested != m_frozen.load()) {
        if (freezeRequested)
            releaseGpuResources();
        m_frozen.store(freezeRequested);
    }
    if (!m_frozen.load())
        return false;
    if (m_freezeAnswerDue.exchange(false))
        notifyFrozen();
    return true;
}

void framecache::applyFramePeriod()
{
    const double step = std::max(1.0, m_requestedFramePeriod.load());
    m_framePeriod.store(std::llround(step));
    if (step == m_frameStep)
        return;
    // A new rate goes on from the position reached.
    m_frameStep = step;
    const Time position = m_scene.position();
    m_gridOrigin = position.isValid() ? position.ticks() : 0;
    m_gridIndex = 0;
}

void framecache::restartGridAt(qint64 position)
{
    m_gridOrigin = position;
    m_gridIndex = 0;
    m_scene.setPosition(Time(position));
}

qint64 framecache::gridPosition(qint64 index) const
{
    return m_gridOrigin + std::llround(double(index) * m_frameStep);
}

// The position after the scene's; a scene without a position (nothing sought yet) stays without.
Time framecache::nextPosition() const
{
    return m_scene.position().isValid() ? Time(gridPosition(m_gridIndex + 1)) : Time::invalid();
}

void framecache::computeRange()
{
    Document *document = m_state.document();
    const QString focus = m_state.focusClipUuid();
    const DocClipPtr clip = focus.isEmpty() ? DocClipPtr() : document->clip(focus);
    if (clip) {
        m_rangeStart.store((clip->clipPos() - clip->leftTrimSize()).ticks());
        m_rangeEnd.store((clip->clipEnd() + clip->rightTrimSize()).ticks());
        return;
    }
    const Time duration = document->graphicalDuration();
    m_rangeStart.store(0);
    m_rangeEnd.store(duration.isValid() ? duration.ticks() : 0);
}

void framecache::blackenFront()
{
    std::lock_guard<std::mutex> lock(m_frameLock);
    if (m_frontImage && !m_frontImage->isNull())
        m_frontImage->fill(Qt::black);
}

bool framecache::renderNow(bool invalidated, bool seekTaken)
{
    // Stored before playing is read again: a play that clears it meanwhile is never undone here.
    m_decodingAhead.store(!m_exporting);
    if (m_playing.load())
        m_decodingAhead.store(false);
    m_firstAheadMs = NoPosition;
    if (!m_state.isScrubbing())
        emptyQueue();
    m_measuringAhead.store(m_decodingAhead.load());
    if (invalidated || seekTaken) {
        // An edit may have moved the clips about to enter, and a seek them all.
        m_lookAheadAt = NoPosition;
        restartGridAt(m_lastSeek);
        m_scene.reset();
        m_scene.rebuild();
        m_steps.dropClipStates();
        if (!m_exporting) {
            m_state.setRenderNow(true);
            m_steps.prepare(m_scene);
        }
    }
    m_retry = false;
    if (m_exporting)
        return true;

    m_state.setRenderNow(true);
    const bool ready = m_steps.framesReady(m_scene, true);
    if ((ready || m_state.isScrubbing()) && composeNow()) {
        {
            std::lock_guard<std::mutex> lock(m_frameLock);
            m_frontImage = m_backImage;
        }
        notifyNewFrame();
    }
    m_state.setRenderNow(false);
    if (ready)
        return true;
    // The decode jobs set the wake event when the frame they work on arrives.
    m_retry = true;
    return false;
}

bool framecache::composeNow()
{
    const QSize size = m_state.frameSize();
    // The picture is composed into an image of its own and swapped in under the lock, so that the
    // painter never sees a half-written back image.
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return false;
    picture.fill(Qt::transparent);
    if (!m_steps.compose(m_scene, picture))
        return false;
    {
        std::lock_guard<std::mutex> lock(m_frameLock);
        m_backImage = std::make_shared<QImage>(picture);
    }
    if (m_steps.isFocusedVideoClip())
        m_cropSources.renderNow(m_steps, m_scene, m_state.frameSize());
    return true;
}

int framecache::preRender()
{
    if (checkReversedClips())
        return 10; // the stores report progress on their own; look again soon

    if (m_state.isScrubbing())
        return WaitMs; // every seek sets the work event
    const bool decodingAhead = m_decodingAhead.load() && !m_exporting;
    const int queued = queuedFrames();
    // The pause after a render-now is for pre-rendering into an empty queue while playing. Paused,
    // the frames that follow are composed at once, and a play that finds some of them queued goes on
    // from them without a pause.
    const qint64 since = m_sinceRenderNowMs.load();
    if (since != NoPosition && !decodingAhead && queued == 0) {
        const qint64 elapsedMs = m_now() - since;
        if (elapsedMs <= RenderNowHoldMs && PlayStartLog::active())
            PlayStartLog::step("pre-render held after a render-now; ms left", RenderNowHoldMs + 1 - elapsedMs);
        if (elapsedMs <= RenderNowHoldMs)
            return int(std::max<qint64>(MinimumWaitMs, RenderNowHoldMs + 1 - elapsedMs));
    }
    if (!m_steps.isValid())
        return WaitMs;

    // Nothing is composed at or after the end of the playable range: the preview's picture stops at
    // the last frame of the document, and the clock, once started, runs on to the end.
    const bool atEnd = !m_exporting && m_scene.position().ticks() >= m_rangeEnd.load();
    m_composedToEnd.store(atEnd);
    if (queued > (2 * m_queueLimit) / 3)
        m_quickStart.store(false);
    const std::shared_ptr<tavmedia::Clock> clock = this->clock();
    if (clock && m_playing.load())
        startClockIfDue(clock, atEnd);
    if (atEnd || queued >= (decodingAhead ? decodeAheadFrames() : m_queueLimit))
        return WaitMs;

    m_scene.rebuild();
    m_steps.prepare(m_scene);
    if (!m_steps.framesReady(m_scene, false)) {
        PlayStartLog::step("frame not decoded yet; position ms", m_scene.position().ticks() / 10000);
        return WaitMs;
    }
    // The frames are composed in order, for an export and for the preview's queue alike: the next
    // frames decode while this one composes, so the next pass seldom waits for a decoder (on two
    // cores, composing and decoding in turn left one of them idle most of each frame).
    m_steps.prepareAhead(m_scene, nextPosition());

    const QSize size = m_state.frameSize();
    FrameBuffer buffer;
    if (!m_pool->take(buffer, size)) {
        m_stopRequested = true;
        return WaitMs;
    }
    QImage picture = buffer.wrap();
    const bool good = m_steps.compose(m_scene, picture);
    if (m_steps.isFocusedVideoClip())
        m_cropSources.record(m_steps, m_scene, m_state.frameSize(), m_scene.position().ticks(),
                             m_state.focusClipUuid());
    const Time next = nextPosition();
    if (appendFrame(buffer, good, !m_exporting && next.ticks() >= m_rangeEnd.load()))
        notifyNewFrame();
    // The clips entering later open once the frame at hand is queued: opened beside it, their
    // readers took most of two cores while the first frame of an export or a playback waited.
    if (lookAheadDue()) {
        m_steps.prepareEntering(upcomingEntries());
        m_lookAheadAt = m_scene.position().ticks();
    }
    PlayStartLog::step("frame queued; position ms", m_scene.position().ticks() / 10000);
    if (clock && m_playing.load() && !clock->isRunning())
        countFrameBeforeStart();
    if (m_measuringAhead.load())
        countFrameDecodedAhead(queuedFrames());
    updateCacheState();
    m_scene.setPosition(next);
    ++m_gridIndex;
    m_workEvent->set();
    return WaitMs;
}

// The entering clips change only as the composed position moves on by whole seconds: looking at the
// scene four seconds ahead on every frame would cost this thread a copy of the scene and four
// look-ups of the document's clips per frame for the same answer.
bool framecache::lookAheadDue() const
{
    const qint64 position = m_scene.position().ticks();
    return m_lookAheadAt == NoPosition || position < m_lookAheadAt || position - m_lookAheadAt >= PrerollStepTicks;
}

QVector<QPair<DocClipPtr, Time>> framecache::upcomingEntries() const
{
    const qint64 period = std::max<qint64>(1, m_framePeriod.load());
    const qint64 position = m_scene.position().ticks();
    playbackscene ahead = m_scene;
    QList<DocClipPtr> seen = m_scene.activeVideoClips();
    QVector<QPair<DocClipPtr, Time>> entries;
    for (qint64 offset = PrerollStepTicks; offset <= PrerollHorizonTicks; offset += PrerollStepTicks) {
        ahead.setPosition(Time(position + offset));
        for (const DocClipPtr &clip : ahead.activeVideoClips()) {
            // Reversed clips play from their stores, which are prepared apart.
            if (seen.contains(clip) || clip->isReversed())
                continue;
            seen.append(clip);
            // The first position of this thread's steps inside the clip: its frame is asked for first.
            const qint64 start = clip->clipPos().ticks();
            const qint64 steps = start > position ? (start - position + period - 1) / period : 0;
            entries.append(qMakePair(clip, Time(position + steps * period)));
        }
    }
    return entries;
}

// --- the queue ------------------------------------------------------------------------------------

int framecache::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return int(m_queue.size());
}

qint64 framecache::firstQueuedPosition() const
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.empty() ? NoPosition : m_queue.front().position;
}

void framecache::moveQueueToPoolLocked()
{
    for (const FrameBuffer &buffer : m_queue)
        m_pool->give(buffer);
    m_queue.clear();
}

void framecache::emptyQueue()
{
    {
        std::lock_guard<std::mutex> queueLock(m_queueLock);
        std::lock_guard<std::mutex> frameLock(m_frameLock);
        m_cacheDepth.store(0);
        moveQueueToPoolLocked();
    }
    m_composedToEnd.store(false);
    m_presentLastOnArrival.store(false);
    m_aheadReady.store(false);
    m_historyStale.store(true);
    m_presentedPosition.store(NoPosition);
    if (m_playing.load())
        armQuickStart();
    restartSinceRenderNow();
}

bool framecache::appendFrame(FrameBuffer buffer, bool good, bool last)
{
    buffer.position = m_scene.position().ticks();
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (!good) {
        // A position that cannot be composed still takes its place in time: it repeats the last
        // queued picture, or shows nothing.
        const FrameBuffer *last = m_queue.empty() ? nullptr : &m_queue.back();
        if (last && last->width == buffer.width && last->height == buffer.height)
            std::memcpy(buffer.pixels, last->pixels, buffer.bytesNeeded());
        else
            std::memset(buffer.pixels, 0, buffer.bytesNeeded());
    }
    if (!m_queue.empty() && m_queue.back().position > buffer.position)
        moveQueueToPoolLocked();
    m_queue.push_back(buffer);
    if (!last)
        return false;
    // Under the lock with the frame, so that no present takes the dry queue after it for a stall.
    m_composedToEnd.store(true);
    if (!m_presentLastOnArrival.exchange(false))
        return false;
    presentQueuedLocked(std::prev(m_queue.end()));
    return true;
}

void framecache::updateCacheState()
{
    if (m_historyStale.exchange(false))
        m_meter.clearHistory();
    const cachestatemeter::Change change = m_meter.addFill(queuedFrames(), m_queueLimit);
    m_cacheDepth.store(m_meter.depth());
    if (change == cachestatemeter::Change::BecameLow) {
        // A quick start plays on from a queue that is still filling: only a dry queue stops it.
        if (m_playing.load() && !m_quickStart.load())
            holdClockAtPresented();
        notifyCacheState(ZEPCore::Low);
    } else if (change == cachestatemeter::Change::BecameNormal) {
        notifyCacheState(ZEPCore::Normal);
    }
}

void framecache::holdClockAtPresented()
{
    // After a stall the queue refills to two-thirds before the clock runs again, so that one stall
    // is not followed by another.
    m_quickStart.store(false);
    m_measuringAhead.store(false);
    m_aheadReady.store(false);
    m_startMeasureStale.store(true);
    const std::shared_ptr<tavmedia::Clock> clock = this->clock();
    if (!clock)
        return;
    {
        std::lock_guard<std::mutex> run(m_clockRunLock);
        clock->pause();
        const qint64 presented = m_presentedPosition.load();
        if (presented != NoPosition)
            clock->setTime(presented);
    }
    restartAudioAtClock(clock);
}

void framecache::startClockIfDue(const std::shared_ptr<tavmedia::Clock> &clock, bool atEnd)
{
    // The length is read again under the lock: a present may have drained the queue and held the
    // clock since this pass began.
    std::lock_guard<std::mutex> run(m_clockRunLock);
    // An edit or a seek not taken yet makes the queued frames stale: the pass that takes it empties
    // the queue first.
    if (m_invalidated.load() || m_pendingSeek.load() != NoPosition)
        return;
    if (m_playing.load() && !m_state.isScrubbing() && !clock->isRunning() && clockMayStart(queuedFrames(), atEnd)) {
        PlayStartLog::step("clock starting; frames queued", queuedFrames());
        m_measuringAhead.store(false);
        clock->start();
        PlayStartLog::step("clock started");
    }
}

void framecache::pauseClockAt(const std::shared_ptr<tavmedia::Clock> &clock, qint64 time)
{
    std::lock_guard<std::mutex> run(m_clockRunLock);
    if (clock->isRunning())
        clock->pause();
    clock->setTime(time);
}

void framecache::armQuickStart()
{
    m_startMeasureStale.store(true);
    m_quickStart.store(true);
}

bool framecache::clockMayStart(int queued, bool atEnd)
{
    if (atEnd || queued > (2 * m_queueLimit) / 3)
        return true;
    if (m_aheadReady.load() && queued >= decodeAheadFrames())
        return true;
    if (!m_quickStart.load() || m_startMeasureStale.load() || queued < QuickStartFrames ||
        m_framesBeforeStart < QuickStartFrames)
        return false;
    // The frames after the first came at least QuickStartRate times as fast as they will be shown:
    // the queue grows while playing, and the wait before the first frame was only the decoders'.
    const double composedMs = double(m_now() - m_firstBeforeStartMs);
    const double shownMs = double(m_framesBeforeStart - 1) * m_frameStep / 1e4;
    return composedMs * QuickStartRate <= shownMs;
}

void framecache::countFrameBeforeStart()
{
    if (m_startMeasureStale.exchange(false))
        m_framesBeforeStart = 0;
    if (m_framesBeforeStart++ == 0)
        m_firstBeforeStartMs = m_now();
}

int framecache::decodeAheadFrames() const
{
    const int frames = int(std::lround(double(DecodeAheadTicks) / m_frameStep));
    return std::min(m_queueLimit, std::max(QuickStartFrames, frames));
}

void framecache::countFrameDecodedAhead(int queued)
{
    if (queued == 1)
        m_firstAheadMs = m_now();
    if (queued < decodeAheadFrames() || m_firstAheadMs == NoPosition)
        return;
    // Over the frames after the first, as the quick start measures: the first is the picture the
    // render-now had the decoders ready for.
    const double composedMs = double(m_now() - m_firstAheadMs);
    const double shownMs = double(queued - 1) * m_frameStep / 1e4;
    m_aheadReady.store(composedMs * DecodeAheadStartRate <= shownMs);
    m_measuringAhead.store(false);
}

void framecache::restartAudioAtClock(const std::shared_ptr<tavmedia::Clock> &clock)
{
    if (m_audio)
        m_audio->startThread(clock->time());
}

bool framecache::seekFromQueue(qint64 position)
{
    std::lock_guard<std::mutex> queueLock(m_queueLock);
    const qint64 period = m_framePeriod.load();
    // Onto the last frame of the document, on screen (the player stops at the end and puts its
    // position inside that frame): the picture stays.
    const qint64 presented = m_presentedPosition.load();
    if (m_queue.empty() && m_composedToEnd.load() && m_presentedImage && presented != NoPosition &&
        presented <= position && position < presented + period) {
        std::lock_guard<std::mutex> frameLock(m_frameLock);
        if (m_frontImage == m_presentedImage)
            return true;
    }
    if (m_queue.empty() || m_queue.front().position > position || position >= m_queue.back().position + period)
        return false;
    // The frame shown is the one whose time holds the position, as playing shows it at that time: the
    // last one from the position back (the first frame is at it or before).
    const auto found =
        std::prev(std::upper_bound(m_queue.begin(), m_queue.end(), position,
                                   [](qint64 sought, const FrameBuffer &frame) { return sought < frame.position; }));
    // Inside the last frame of the document, composed after playing stopped at the end (the page puts
    // its position there): it goes on screen as the frame presented, as it would have had a paint
    // come in its time.
    if (m_composedToEnd.load() && found == std::prev(m_queue.end())) {
        presentQueuedLocked(found);
        return true;
    }
    // Shown from a copy, the queue kept whole for a play or another seek from here; it is the frame
    // presented, so that the position reported is that of the picture on screen.
    std::lock_guard<std::mutex> frameLock(m_frameLock);
    if (!m_backImage || m_backImage->width() != found->width || m_backImage->height() != found->height ||
        std::size_t(m_backImage->sizeInBytes()) < found->bytesNeeded())
        return false;
    std::memcpy(m_backImage->bits(), found->pixels, found->bytesNeeded());
    m_frontImage = m_backImage;
    m_presentedImage = m_backImage;
    m_presentedPosition.store(found->position);
    return true;
}

bool framecache::awaitLastFrame(qint64 position)
{
    // Playing stops on the page's own tick once the clock reaches the end, which may come before the
    // last frame of the document is composed; the page then seeks into that frame. Composed anew at
    // the position sought, its picture would be right but no frame of the queue presented, and the
    // position reported would stay that of the frame before. It is the frame composed next in order:
    // it goes on screen as presented when it comes.
    if (m_playing.load() || m_exporting || m_state.isScrubbing() || !m_scene.position().isValid())
        return false;
    const qint64 next = m_scene.position().ticks();
    const qint64 after = nextPosition().ticks();
    if (position < next || position >= after || after < m_rangeEnd.load())
        return false;
    m_presentLastOnArrival.store(true);
    return true;
}

void framecache::presentQueuedLocked(std::deque<FrameBuffer>::iterator frame)
{
    const FrameBuffer shown = *frame;
    for (auto late = m_queue.begin(); late != frame; ++late)
        m_pool->give(*late);
    m_queue.erase(m_queue.begin(), std::next(frame));
    m_presentedPosition.store(shown.position);
    m_presentedImage = m_pool->share(shown);
    std::lock_guard<std::mutex> frameLock(m_frameLock);
    m_frontImage = m_presentedImage;
}

// --- delivery ---------------------------------------------------------------------------------------

void framecache::presentAt(qint64 time)
{
    if (!m_playing.load() || m_state.isScrubbing())
        return;
    presentDue(time, true);
}

void framecache::presentDue(qint64 time, bool holdWhenDry)
{
    const qint64 period = m_framePeriod.load();
    bool changed = false;
    {
        std::unique_lock<std::mutex> queueLock(m_queueLock);
        // The last frame of the document is never late: it stays on screen past the end.
        const bool atEnd = m_composedToEnd.load();
        while (!m_queue.empty() && m_queue.front().position + period <= time && !(atEnd && m_queue.size() == 1)) {
            m_pool->give(m_queue.front());
            m_queue.pop_front();
            changed = true;
        }
        if (m_queue.empty() && atEnd) {
            // Past the last frame of the document: its picture stays, and the clock runs on so that
            // the player sees the end come.
            queueLock.unlock();
            if (changed)
                m_workEvent->set();
            return;
        }
        if (m_queue.empty()) {
            queueLock.unlock();
            if (holdWhenDry) {
                m_starvedPresents.fetch_add(1);
                // The fill history only learns of a stall when the next frame is queued, too late: a
                // clock left running here would have the frames composed meanwhile dropped as late
                // and the sound run on under a still picture. Picture and sound wait together
                // instead, and the thread starts the clock again once the queue is two-thirds full.
                const std::shared_ptr<tavmedia::Clock> clock = this->clock();
                if (clock && clock->isRunning())
                    holdClockAtPresented();
            }
            m_workEvent->set();
            return;
        }
        const FrameBuffer first = m_queue.front();
        // A frame is shown from its own time on, never before: the next frame waits in the queue
        // while the picture on screen is still due.
        if (first.position > time) {
            queueLock.unlock();
            if (changed)
                m_workEvent->set();
            return;
        }
        PlayStartLog::end("first frame presented; position ms", first.position / 10000);
        m_queue.pop_front();
        changed = true;
        // A frame a paused seek put on screen is presented already, from a copy: not presented again.
        if (m_presentedPosition.exchange(first.position) != first.position)
            m_presentedImage = m_pool->share(first);
        else
            m_pool->give(first);
        // The painter reads the front image under the frame lock; it is changed under it too.
        std::lock_guard<std::mutex> frameLock(m_frameLock);
        m_frontImage = m_presentedImage;
    }
    if (changed)
        m_workEvent->set();
}

bool framecache::presentByClock()
{
    const std::shared_ptr<tavmedia::Clock> clock = this->clock();
    if (clock && clock->isRunning())
        presentAt(clock->time());
    return true;
}

std::shared_ptr<QImage> framecache::lockFrontFrame()
{
    m_frameLock.lock();
    return m_frontImage;
}

void framecache::unlockFrontFrame()
{
    m_frameLock.unlock();
}

std::shared_ptr<QImage> framecache::takeFrame(qint64 time)
{
    std::shared_ptr<QImage> image;
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        if (int(m_queue.size()) > m_queueLimit / 3) {
            const qint64 period = m_framePeriod.load();
            while (!m_queue.empty()) {
                const FrameBuffer first = m_queue.front();
                m_queue.pop_front();
                if (time < first.position + period) {
                    // Kept until the next take as well: takers copy the picture, or a shallow copy
                    // of it, before they take the next.
                    image = m_pool->share(first);
                    m_presentedImage = image;
                    m_presentedPosition.store(first.position);
                    break;
                }
                m_pool->give(first);
            }
        }
    }
    m_workEvent->set();
    return image;
}

// --- freeze and shutdown -------------------------------------------------------------------------

void framecache::releaseGpuResources()
{
    m_steps.releaseGpuResources();
}

void framecache::freeAllBuffers()
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_pool->clear();
    moveQueueToPoolLocked();
    std::lock_guard<std::mutex> frameLock(m_frameLock);
    // A frame a painter still holds frees its buffer when it lets it go.
    m_presentedImage.reset();
    m_frontImage.reset();
    m_backImage.reset();
}

// --- crop source pictures and reversed clips --------------------------------------------------------

QPixmap framecache::focusedClipFrame(const QSize &requestedSize)
{
    const QString focus = m_state.focusClipUuid();
    if (focus.isEmpty())
        return QPixmap();
    const QPixmap kept = m_pictures.clipPixmap(focus);
    if (!kept.isNull())
        return kept;
    Document *document = m_state.document();
    const DocClipPtr clip = document ? document->clip(focus) : DocClipPtr();
    if (!clip)
        return QPixmap();
    ClipProperties::RotateFlipStruct rotateFlip = rotateFlipOf(*clip);

    if (clip->type() != Enums::PhotoClip) {
        cropsourcestore::Request request;
        request.clipUuid = focus;
        request.presentedPosition = m_presentedPosition.load();
        request.framePeriod = m_framePeriod.load();
        request.scrubbing = m_state.isScrubbing();
        request.requestedSize = requestedSize;
        request.frameSize = m_state.frameSize();
        request.rotateFlip = rotateFlip;
        return m_cropSources.videoPixmap(request);
    }

    int ownRotation = 0;
    const QImage picture = m_pictures.photoSourcePicture(clip, &ownRotation);
    rotateFlip.angle += ownRotation;
    const QPixmap pixmap = QPixmap::fromImage(cropsourcestore::orient(picture, rotateFlip));
    m_pictures.setClipPixmap(focus, pixmap);
    return pixmap;
}

void framecache::cancelLongtermOperation()
{
    // Declined before the stores are asked to stop: the thread that sees them idle must not start
    // them again.
    {
        std::lock_guard<std::mutex> lock(m_reverseLock);
        for (const QString &uuid : qAsConst(m_preparingReverse))
            m_declinedReverse.insert(uuid);
    }
    m_reverse.cancelReverse();
}

void framecache::forgetDeclinedReverse()
{
    std::lock_guard<std::mutex> lock(m_reverseLock);
    m_declinedReverse.clear();
}

bool framecache::checkReversedClips()
{
    if (m_reversePreparing) {
        const QVector<int> busy = m_reverse.busyReverseProgress();
        if (busy.isEmpty()) {
            m_reversePreparing = false;
            notifyLongterm(ZEPCore::ReverseEnd, 100);
            return false;
        }
        const int progress = std::min(1000, *std::min_element(busy.begin(), busy.end()));
        if (progress != m_lastReverseProgress) {
            m_lastReverseProgress = progress;
            notifyLongterm(ZEPCore::ReverseProgress, progress);
        }
        return true;
    }
    if (!m_playing.load() || m_state.isScrubbing())
        return false;
    {
        // Held while the stores start, so that a cancel sees either none of them or all.
        std::lock_guard<std::mutex> lock(m_reverseLock);
        QStringList started;
        for (const DocClipPtr &clip : m_scene.activeVideoClips()) {
            if (clip->property(PK::Reverse).toBool() && !m_declinedReverse.contains(clip->uuid()) &&
                prepareReversedClip(clip) >= 0)
                started.append(clip->uuid());
        }
        if (started.isEmpty())
            return false;
        m_preparingReverse = started;
    }
    m_reversePreparing = true;
    notifyLongterm(ZEPCore::ReverseBegin, 0);
    return true;
}

int framecache::prepareReversedClip(const DocClipPtr &clip)
{
    Time from = clip->leftTrimSize();
    Time to = clip->mediaDuration() - clip->rightTrimSize();
    // While the user trims a reversed clip the page keeps the trim points it shows in these.
    const QVariant left = clip->tempProperty(TempLeftTrimPoint);
    const QVariant right = clip->tempProperty(TempRightTrimPoint);
    if (left.isValid() && right.isValid()) {
        from = Time(ticksOf(left));
        to = Time(ticksOf(right));
    }
    return m_reverse.prepareReverse(clip, from, to);
}
