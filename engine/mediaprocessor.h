#pragma once

#include "engine/enginethread.h"
#include "engine/zepcore.h"

#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class Document;
class IFrameComposer;
class audioprocessor;
class framecache;
class photocache;
class rendercontext;

namespace tavmedia {
class Clock;
}

// Turns a document into a stream of composed pictures for one consumer: the preview (frames shown
// at the audio clock), the export (every frame taken in order) or a project thumbnail (a few
// frames at chosen positions). Its frame-cache thread alone composes: the picture of a requested
// position at once, and otherwise ahead of the playback position into a bounded queue.
//
// Threads: the owner's thread calls initialize(), the setters and shutdown(); playback control
// may come from any thread; presentAt(), frontFrame() and focusedClipFrame() are for the GUI thread,
// takeFrame() for the export or thumbnail thread. The signals are emitted on the frame-cache
// thread: connect them queued. m_cache holds everything the thread shares (see framecache); the
// thread keeps its own share of it, so shutdown() frees nothing the thread still uses even when
// its wait times out.
class mediaprocessor : public QObject
{
    Q_OBJECT

public:
    enum AudioMode { NoAudio = 0, ExportAudio = 1, PreviewAudio = 2 };
    using MillisecondSource = std::function<qint64()>;

    static constexpr int ShutdownTimeoutMs = 5000;
    static constexpr int RestartTimeoutMs = 500;
    // 30 frames per second.
    static constexpr double DefaultFramePeriod = 1e7 / 30;

    explicit mediaprocessor(QObject *parent = nullptr, AudioMode audioMode = NoAudio);
    ~mediaprocessor() override;

    // Starts (or restarts) the frame-cache thread over the composer. queueLimit: frames composed
    // ahead at most.
    void initialize(const std::shared_ptr<IFrameComposer> &composer, const QSize &frameSize, int queueLimit,
                    bool exporting);
    // The same over a render context, which the thread then composes with; the preview also gets a
    // photo cache whose sharper pictures make the thread compose the current position again.
    void initialize(const std::shared_ptr<rendercontext> &context, const QSize &frameSize, int queueLimit,
                    bool exporting);
    // ticks: 10^7 / frame rate, fractions kept; the composed positions are computed from it.
    void setFramePeriod(double ticks);
    void setFrameSize(const QSize &size);
    void setDocument(Document *document);
    void setMode(ZEPCore::Mode mode, const QString &focusClipUuid);
    void setClock(const std::shared_ptr<tavmedia::Clock> &clock);
    // The time base of the pause after a render-now; tests give their own. Before initialize().
    void setMillisecondSource(MillisecondSource now);
    // Called on the frame-cache thread after each pass of its loop, for watchers that wait for a
    // state of the queue (tools and tests); keep it short.
    void setPassObserver(std::function<void()> observer);
    void shutdown();

    // Export and thumbnails: a seek that leaves the clock alone.
    void seekQuietly(qint64 position);
    void invalidate();
    void freeze();
    void unfreeze();
    bool isFrozen() const;

    // GUI thread: presents the queued frame due at the time.
    void presentAt(qint64 time);
    // presentAt() at the clock's time while the clock runs. Always true.
    bool presentByClock();
    // The picture to paint, held under the frame lock until releaseFrontFrame(); may be null.
    std::shared_ptr<QImage> frontFrame();
    void releaseFrontFrame();
    // The queued frame for the time, or null: nothing is handed out while a third of the queue
    // limit or fewer frames wait. The image wraps the buffer until the next frame is taken.
    std::shared_ptr<QImage> takeFrame(qint64 time);
    bool isAtEnd() const;

    int cacheDepth() const;
    Document *document() const;
    audioprocessor *audioProcessor() const { return m_audio.get(); }
    tavmedia::Clock *clock() const { return m_clock.get(); }
    qint64 presentedPosition() const;

    // The crop editor's picture of the focused clip at the requested size.
    QPixmap focusedClipFrame(const QSize &requestedSize);
    // Asks every reverse store to stop; the end is announced by longtermOperationEvent.
    void cancelLongtermOperation();
    void clearSourceRecords();
    int sourceRecordCount() const;

    // What the queue holds now, for watchers and tests.
    int queuedFrames() const;
    qint64 firstQueuedPosition() const;
    int bufferCount() const;
    // The frame buffers allocated since the thread was made, and how many its pool keeps at most.
    int bufferAllocations() const;
    int bufferBound() const;
    int starvedPresents() const;
    bool isRunning() const { return m_thread.isRunning(); }

signals:
    void hasNewFrame();
    void longtermOperationEvent(ZEPCore::LongtermOperationType type, int arg);
    void cacheStateChanged(ZEPCore::CacheState newstate);
    // The thread served a freeze(): it composes nothing more and has handed the GPU back. Once for
    // each freeze() that was not thawed first.
    void frozen();

public slots:
    void setCurrentPosition(qlonglong timestamp);
    void resetCache();
    void play();
    void pause();
    void beginScrubbing();
    void endScrubbing(qlonglong timestamp);

private:
    void stopThread(int timeoutMs);

    std::shared_ptr<audioprocessor> m_audio;
    std::shared_ptr<tavmedia::Clock> m_clock;
    std::shared_ptr<framecache> m_cache;
    std::shared_ptr<photocache> m_photoCache;
    EngineThread m_thread;
    MillisecondSource m_now;
    std::function<void()> m_passObserver;
    double m_framePeriod = DefaultFramePeriod;
};
