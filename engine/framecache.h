#pragma once

#include "engine/cachestatemeter.h"
#include "engine/cropsourcestore.h"
#include "engine/framebuffer.h"
#include "engine/framepool.h"
#include "engine/playbackscene.h"
#include "engine/zepcore.h"

#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

class Document;
class IComposerState;
class ICropPictures;
class IFrameComposer;
class IReverseStores;
class ISceneComposer;
class WinEvent;
class audioprocessor;

namespace tavmedia {
class Clock;
}

// The state and the loop of a media processor's frame-cache thread: it composes the picture of a
// requested position at once (render-now) and otherwise composes ahead of the playback position
// into a bounded queue of frame buffers, which the consumer presents at its clock (preview) or takes
// in order (export, thumbnails).
//
// Held by shared ownership: the thread holds a share for as long as it runs, so an owner whose
// bounded wait for the thread times out frees none of the buffers, events or composer it still
// uses; the last share frees them.
//
// Threads:
// - frame-cache thread only: m_scene, m_meter, m_framesBeforeStart, m_firstBeforeStartMs, m_retry,
//   m_firstAheadMs, m_lastSeek, the position grid (m_frameStep, m_gridOrigin, m_gridIndex), m_lookAheadAt,
//   m_reversePreparing, m_lastReverseProgress, m_stopRequested, the calls of the composer (apart from the
//   few its interface marks GUI or any thread), the queue's tail.
// - m_reverseLock: m_preparingReverse, m_declinedReverse (the thread starts preparations, the GUI
//   thread cancels them, seeks and plays).
// - m_queueLock: m_queue, m_presentedImage.
// - the frame pool locks itself (taken inside the others): the buffers out of the queue.
// - m_frameLock (taken inside m_queueLock, never the other way): m_frontImage, m_backImage.
// - m_settingsLock (never taken inside the others): m_requestedDocument, m_requestedFocusUuid,
//   m_requestedMode, m_frameSize; m_seekSinceDocument, and m_pendingSeek where a seek or a new
//   document sets it (the thread takes the pending seek without it).
// - m_listenerLock: m_listener (cleared by the owner before it lets the thread go).
// - m_clockLock: m_clock (the clock itself guards its own state).
// - m_clockRunLock (never taken inside m_queueLock): every pause and start of the clock, and the
//   thread's decision to start it from the queue's length, so that a start decided on a length read
//   before a stall is never made after the stall held the clock.
// - atomics: the rest, read and written from any thread.
// - set before the thread starts and then only read: m_composer and its parts, m_queueLimit, m_exporting, the
//   events, m_now, m_pool.
class framecache : public std::enable_shared_from_this<framecache>
{
public:
    using MillisecondSource = std::function<qint64()>;

    struct Listener
    {
        std::function<void()> newFrame;
        std::function<void(ZEPCore::LongtermOperationType, int)> longtermOperation;
        std::function<void(ZEPCore::CacheState)> cacheStateChanged;
        // After every pass of the loop, on the thread: lets a watcher wait for a state without polling.
        std::function<void()> passDone;
        // Once for each freeze() the thread has served: it composes nothing more and has handed the
        // GPU back. Also when it was frozen already or has no document to compose.
        std::function<void()> frozen;
    };

    static constexpr qint64 NoPosition = std::numeric_limits<qint64>::min();
    static constexpr int WaitMs = 200;
    static constexpr int RenderNowHoldMs = 200;
    // How far ahead of the composed position the readers of entering clips are opened, looked at in
    // steps of a second, once per second of composed document time: opening a file and decoding its
    // first frame takes from a few hundred milliseconds to two seconds on a loaded machine, more
    // than the queue holds.
    static constexpr qint64 PrerollHorizonTicks = 40000000;
    static constexpr qint64 PrerollStepTicks = 10000000;
    // Playing starts with the clock as soon as this many frames are queued, provided they were
    // composed at least half as fast again as they are shown (QuickStartRate); otherwise, and
    // always after a stall, the clock waits until the queue is more than two-thirds full. Six, not
    // fewer: the first frames after a seek or a pause come from pictures the readers had already
    // decoded, so a rate taken over two or three of them promised more than the decoders kept up,
    // and the queue ran dry a few frames into playing (measured on two cores: held for 0.3-1.2 s
    // in half of the runs with three, in one of eighteen with six).
    static constexpr int QuickStartFrames = 6;
    static constexpr double QuickStartRate = 1.5;
    // Paused after a seek or an edit, the thread composes the frames that follow the picture on
    // screen, this much of the document (never more than the queue holds), so that play starts from
    // a filled queue instead of waiting for the decoders: on two busy cores a frame takes about as
    // long to decode as to show, and the clock would wait for two-thirds of the queue. Half a
    // second: 15 frames at 30 frames per second, 31 MB at the "Normal" preview size (960x540), in
    // buffers that playing takes anyway.
    static constexpr qint64 DecodeAheadTicks = 5000000;
    // Play starts the clock on frames decoded ahead while paused, at once or as soon as the half
    // second is there when play came first, when they were composed at least this fast against the
    // rate they are shown at: the queue then keeps its half second while playing. Slower ones start
    // as any other play.
    static constexpr double DecodeAheadStartRate = 1.0;
    // The buffers the pool keeps beyond the queue's: the frame on screen, the one being composed,
    // and one more for a painter that still holds the frame shown before.
    static constexpr int SpareBuffers = 3;

    framecache(std::shared_ptr<IFrameComposer> composer, std::shared_ptr<audioprocessor> audio, const QSize &frameSize,
               int queueLimit, bool exporting, MillisecondSource now);
    ~framecache(); // frees every buffer
    framecache(const framecache &) = delete;
    framecache &operator=(const framecache &) = delete;

    // The thread's body; returns once stopEvent is set or the thread cannot go on.
    void run(const std::shared_ptr<WinEvent> &stopEvent);

    void setListener(const Listener &listener);
    void clearListener();
    void setClock(const std::shared_ptr<tavmedia::Clock> &clock);
    std::shared_ptr<tavmedia::Clock> clock() const;

    // Settings, any thread.
    // ticks: 10^7 / frame rate, fractions kept (333333.33 at 30 frames per second).
    void setFramePeriod(double ticks) { m_requestedFramePeriod.store(ticks); }
    qint64 framePeriod() const { return m_framePeriod.load(); }
    void setFrameSize(const QSize &size);
    QSize frameSize() const;
    // False when the document is the one already asked for.
    bool setDocument(Document *document);
    Document *requestedDocument() const;
    // False when neither the mode nor the focus changed.
    bool setMode(int mode, const QString &focusClipUuid);

    // Playback control, any thread.
    void setCurrentPosition(qint64 position, bool quiet);
    void play();
    void pause();
    void beginScrubbing();
    void endScrubbing(qint64 position);
    void resetCache();
    void invalidate() { m_invalidated.store(1); }
    void wake();
    void freeze();
    void unfreeze();
    bool isFrozen() const { return m_frozen.load(); }
    bool isPlaying() const { return m_playing.load() != 0; }

    // Frame delivery.
    void presentAt(qint64 time);
    bool presentByClock();
    std::shared_ptr<QImage> lockFrontFrame(); // keeps m_frameLock locked until unlockFrontFrame()
    void unlockFrontFrame();
    std::shared_ptr<QImage> takeFrame(qint64 time);
    bool isAtEnd() const;
    qint64 presentedPosition() const { return m_presentedPosition.load(); }

    // The crop editor's picture of the focused clip, GUI thread.
    QPixmap focusedClipFrame(const QSize &requestedSize);
    void cancelLongtermOperation();
    void clearSourceRecords() { m_cropSources.clearRecords(); }
    int sourceRecordCount() const { return m_cropSources.recordCount(); }

    // What the queue holds now; for watchers and tests.
    int cacheDepth() const { return m_cacheDepth.load(); }
    int queuedFrames() const;
    qint64 firstQueuedPosition() const;
    int bufferCount() const { return m_pool->liveBuffers(); }
    // The buffers the queue's pool allocated since the thread was made; it keeps at most
    // bufferBound() of them.
    int bufferAllocations() const { return m_pool->allocations(); }
    int bufferBound() const { return m_pool->bound(); }
    // Presents that found no frame due: the queue ran dry while playing.
    int starvedPresents() const { return m_starvedPresents.load(); }
    int queueLimit() const { return m_queueLimit; }
    qint64 rangeStart() const { return m_rangeStart.load(); }
    qint64 rangeEnd() const { return m_rangeEnd.load(); }

    std::shared_ptr<WinEvent> wakeEvent() const { return m_wakeEvent; }

private:
    int runPass();
    // Takes a freeze or thaw asked for and answers a freeze; true while frozen.
    bool applyFreezeRequest();
    void applySettings();
    void applyFramePeriod();
    void restartGridAt(qint64 position);
    qint64 gridPosition(qint64 index) const;
    Time nextPosition() const;
    void computeRange();
    void blackenFront();
    bool renderNow(bool invalidated, bool seekTaken);
    bool composeNow();
    int preRender();
    bool lookAheadDue() const;
    QVector<QPair<DocClipPtr, Time>> upcomingEntries() const;
    bool seekFromQueue(qint64 position);
    // Presents the queued frame due at `time`, letting the late ones go. A dry queue holds the clock
    // when asked (a stall while playing).
    void presentDue(qint64 time, bool holdWhenDry);
    void emptyQueue();
    void moveQueueToPoolLocked();
    // Whether a seek made paused falls in the last frame of the playable range, which comes next in
    // order: it is then presented once composed instead of composed apart at once.
    bool awaitLastFrame(qint64 position);
    // Under m_queueLock: the frame goes on screen as the one presented, the frames before it go back
    // to the pool.
    void presentQueuedLocked(std::deque<FrameBuffer>::iterator frame);
    // last: no frame of the playable range comes after this one. True when the frame went on screen at
    // once, as a seek awaited it.
    bool appendFrame(FrameBuffer buffer, bool good, bool last);
    void updateCacheState();
    void releaseGpuResources();
    // Pauses the clock at the picture on screen and the sound with it, until the queue is refilled.
    void holdClockAtPresented();
    // Starts the clock, stopped while playing, when the frames waiting now allow it.
    void startClockIfDue(const std::shared_ptr<tavmedia::Clock> &clock, bool atEnd);
    // Whether the clock, stopped while playing, may run now that `queued` frames wait.
    bool clockMayStart(int queued, bool atEnd);
    void pauseClockAt(const std::shared_ptr<tavmedia::Clock> &clock, qint64 time);
    // Counts a frame composed while the clock waits to start, for the measure of the composing rate.
    void countFrameBeforeStart();
    // How many frames are composed ahead while paused after a render-now.
    int decodeAheadFrames() const;
    // Measures the pace of the frames decoded ahead once `queued` reached decodeAheadFrames(); a
    // play that came before they were all there does not stop the count.
    void countFrameDecodedAhead(int queued);
    // From now on the clock may start after the first few frames (play, or a fresh fill while playing).
    void armQuickStart();
    void restartAudioAtClock(const std::shared_ptr<tavmedia::Clock> &clock);
    void restartSinceRenderNow() { m_sinceRenderNowMs.store(m_now()); }
    // A position the user (or the export) asked for: composed next, and kept over a document change
    // that comes before the thread takes it.
    void requestSeek(qint64 position);
    // A seek or a play: every reversed clip may be prepared again, cancelled or not.
    void forgetDeclinedReverse();
    bool checkReversedClips();
    int prepareReversedClip(const DocClipPtr &clip);
    void freeAllBuffers();

    void notifyNewFrame();
    void notifyLongterm(ZEPCore::LongtermOperationType type, int argument);
    void notifyCacheState(ZEPCore::CacheState state);
    void notifyPassDone();
    void notifyFrozen();

    // Set before the thread starts.
    // Keeps the composer alive; each step reaches it through the part it uses.
    const std::shared_ptr<IFrameComposer> m_composer;
    IComposerState &m_state;
    ISceneComposer &m_steps;
    IReverseStores &m_reverse;
    ICropPictures &m_pictures;
    const std::shared_ptr<audioprocessor> m_audio;
    const int m_queueLimit;
    const bool m_exporting;
    const MillisecondSource m_now;
    const std::shared_ptr<WinEvent> m_applyEvent;
    const std::shared_ptr<WinEvent> m_workEvent;
    const std::shared_ptr<WinEvent> m_wakeEvent;
    const std::shared_ptr<FramePool> m_pool;

    // Frame-cache thread.
    bool m_retry = false;
    qint64 m_lastSeek = 0;
    // The composed positions lie on a grid computed from the frame's index, never summed (a sum of
    // periods cut to whole ticks falls a tick behind every few frames): origin + round(index x step).
    double m_frameStep = 1e7 / 30;
    qint64 m_gridOrigin = 0;
    qint64 m_gridIndex = 0;
    // The composed position the clips about to enter were last looked for at.
    qint64 m_lookAheadAt = NoPosition;
    bool m_reversePreparing = false;
    int m_lastReverseProgress = -1;
    bool m_stopRequested = false;
    playbackscene m_scene;
    cachestatemeter m_meter;
    ZEPCore::CacheState m_lastCacheState = ZEPCore::Low;
    // The frames composed since the clock last waited to start, and when the first of them was.
    int m_framesBeforeStart = 0;
    qint64 m_firstBeforeStartMs = NoPosition;
    // When the first frame decoded ahead since the last render-now was queued.
    qint64 m_firstAheadMs = NoPosition;

    // Atomics.
    std::atomic<double> m_requestedFramePeriod{1e7 / 30};
    std::atomic<qint64> m_framePeriod{333333};
    std::atomic<qint64> m_presentedPosition{NoPosition};
    std::atomic<int> m_playing{0};
    std::atomic<bool> m_freezeRequested{false};
    // A freeze() not answered yet; a thaw withdraws it.
    std::atomic<bool> m_freezeAnswerDue{false};
    std::atomic<bool> m_frozen{false};
    std::atomic<int> m_cacheDepth{0};
    std::atomic<int> m_invalidated{0};
    std::atomic<qint64> m_pendingSeek{NoPosition};
    // The last seek asked for since the document was last asked for; NoPosition when none was.
    std::atomic<qint64> m_seekSinceDocument{NoPosition};
    // Every frame up to the end of the playable range has been composed: the queue runs dry at the
    // end of the document, not for want of frames.
    std::atomic<bool> m_composedToEnd{false};
    // A seek made paused awaits the last frame of the playable range, which is presented as soon as
    // it is queued (awaitLastFrame). Cleared with the queue and by play.
    std::atomic<bool> m_presentLastOnArrival{false};
    std::atomic<qint64> m_rangeStart{0};
    std::atomic<qint64> m_rangeEnd{0};
    std::atomic<qint64> m_sinceRenderNowMs{NoPosition};
    std::atomic<int> m_starvedPresents{0};
    // Paused after a render-now: only the frames a play would start from are composed ahead
    // (decodeAheadFrames), and a seek composes its picture anew instead of taking it from them, so
    // that playing from there shows the frames of the position sought. Cleared by play.
    std::atomic<bool> m_decodingAhead{false};
    // The frames since a render-now made while paused are being counted up to decodeAheadFrames(),
    // before play and after it, until the clock starts or is held.
    std::atomic<bool> m_measuringAhead{false};
    // The queue holds the frames decoded ahead since a render-now made while paused (the last few
    // maybe after play), composed fast enough for the clock to start on them
    // (DecodeAheadStartRate). Cleared with the queue and by every hold of the clock.
    std::atomic<bool> m_aheadReady{false};
    // A reset from another thread asks the thread to forget the fill history it owns.
    std::atomic<bool> m_historyStale{false};
    // The clock may start before two-thirds of the queue are composed: set by play and by a fresh
    // fill while playing; cleared by a stall and once the queue reached the two-thirds.
    std::atomic<bool> m_quickStart{false};
    // Asks the thread to measure the composing rate afresh.
    std::atomic<bool> m_startMeasureStale{true};

    mutable std::mutex m_settingsLock;
    Document *m_requestedDocument = nullptr;
    QString m_requestedFocusUuid;
    int m_requestedMode = 0;
    QSize m_frameSize;

    mutable std::mutex m_queueLock;
    std::deque<FrameBuffer> m_queue;
    // Over the buffer of the frame shown (or taken) last, which goes back to the pool once nobody
    // holds it.
    std::shared_ptr<QImage> m_presentedImage;

    std::mutex m_frameLock;
    std::shared_ptr<QImage> m_frontImage;
    std::shared_ptr<QImage> m_backImage;

    std::mutex m_listenerLock;
    Listener m_listener;

    mutable std::mutex m_clockLock;
    std::shared_ptr<tavmedia::Clock> m_clock;
    std::mutex m_clockRunLock;

    cropsourcestore m_cropSources;

    std::mutex m_reverseLock;
    // The reversed clips whose preparation was started last, and those whose preparation the user
    // cancelled: these are not prepared again until the next seek or play.
    QStringList m_preparingReverse;
    QSet<QString> m_declinedReverse;
};
