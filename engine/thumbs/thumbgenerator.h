#pragma once
// The small pictures of the user interface: one thumbnail per request for video, audio and photo
// items (keyed by a uuid the caller chooses), a strip of frames of one video for animated tile
// previews, and an animated thumbnail of a whole project.
//
// Per-item jobs run on the given pool (the engine root's), strip jobs one at a time on an own
// single-thread pool, project jobs on Qt's global pool. Results are kept here and announced with
// imageReady or failed, exactly once per request, from pool threads.
//
// Frames are converted to pictures on the CPU inside the jobs (thumbsampleconverter): a GL context
// is current on one thread only, and the jobs run on many. The device is only there for the video
// bridge, which gives the hardware decoding device (decoder engine 11); a generator made with a
// device source asks it for one when the first such job needs it, so a run that never decodes
// thumbnails on the GPU never makes (nor destroys) a GL context for them.
//
// Threads. The public operations run on the generator's thread (the GUI thread), except
// releaseFrameStrip, isIdle and releaseGpuResources, which the export calls from its own thread,
// and waitUntilIdle. Locks, never two at once: m_requestLock (pending requests), m_imageLock
// (finished images), m_bridgeLock (video bridge and hardware device), m_stripLock (strip fields and
// maps), m_projectLock (project fields and frames), m_jobsLock (jobs waiting in a pool and the
// count of live jobs), m_finisherLock (the image finisher). The timers belong to the generator's thread. The running
// counters, decoder settings and the stopping flag are atomics.
//
// Lifetime: every job is counted from the moment it is queued until it has touched the generator
// for the last time; the destructor takes queued jobs back out of their pools, tells running ones
// to stop at their next check, and waits for the count to reach zero, so no job outlives what it
// uses.

#include "engine/thumbs/thumbsampleconverter.h"
#include "engine/winevent.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVector>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>

class Document;
class IDocumentFrameSource;
class QRunnable;
class mfreadervideo;
class mfvideohelper2;
struct AVBufferRef;

namespace gpu {
class Device;
}

class ThumbGenerator : public QObject
{
    Q_OBJECT
    friend class thumbjob;
    friend class thumbtask;

public:
    static constexpr int StripSegments = 6;
    static constexpr int FramesPerSegment = 12;
    // Strip and project frames are this far apart: 15 a second.
    static constexpr std::int64_t FrameStepTicks = 666666;
    static constexpr int ProjectFrameCount = StripSegments * FramesPerSegment;
    static constexpr int ReleaseDelayMs = 5000;
    static constexpr int ThumbnailSizeLimit = 600;
    static constexpr int StripSizeLimit = 900;
    // How long the project job waits for one frame the composer has not made yet before it goes on
    // without it; at the project's end, where the composer may have nothing more to give, less.
    static constexpr int DocumentFrameWaitMs = 2000;
    static constexpr int DocumentFrameWaitAtEndMs = 1600;
    // How long a release waits for a job holding the frames before it gives up until the next one.
    static constexpr int ReleaseLockWaitMs = 1000;
    // Covers larger than this are not decoded.
    static constexpr std::int64_t MaxCoverBytes = 16 * 1024 * 1024;

    // Makes the device of the video bridge; null when none can be made.
    using DeviceSource = std::function<std::shared_ptr<gpu::Device>()>;

    // pool: where per-item jobs run (not owned); without one the generator makes its own.
    ThumbGenerator(const std::shared_ptr<gpu::Device> &device, QThreadPool *pool, QObject *parent = nullptr);
    // The bridge's device comes from deviceSource, called once, on the first job that needs it.
    ThumbGenerator(DeviceSource deviceSource, QThreadPool *pool, QObject *parent = nullptr);
    // No device: every job decodes on the CPU.
    ThumbGenerator(std::nullptr_t, QThreadPool *pool, QObject *parent = nullptr)
        : ThumbGenerator(DeviceSource(), pool, parent)
    {
    }
    ~ThumbGenerator() override;

    // Decoder engine 9 (CPU) or 11 (VA-API); read when a job starts.
    void setRenderEngine(int engine) { m_renderEngine = engine; }
    int renderEngine() const { return m_renderEngine; }
    void setSoftDecoding(bool soft) { m_softDecoding = soft; }
    bool softDecoding() const { return m_softDecoding; }

    // Per-item thumbnails. Each queues one job and is answered by one imageReady or failed. Requests
    // are not compared with earlier ones: callers ask isQueued first.
    bool requestVideoThumbnail(const QString &path, std::int64_t position, const QString &uuid, const QSize &size,
                               int aspectMode);
    bool requestAudioThumbnail(const QString &path, const QString &uuid, const QSize &size, int aspectMode);
    bool requestPhotoThumbnail(const QString &path, const QString &uuid, const QSize &size, int aspectMode);
    bool isQueued(const QString &uuid) const;
    QImage image(const QString &uuid) const;
    // A last step every finished per-item picture takes on its job's thread, with its request's uuid,
    // before it is stored and announced: the user interface registers one that puts pictures in the
    // form its screen keeps them in, so that taking one in costs the GUI thread no conversion. Empty:
    // stored as made.
    using ImageFinisher = std::function<QImage(const QString &uuid, QImage image)>;
    void setImageFinisher(ImageFinisher finisher);
    // Forgets the finished image and the request. A queued or running job is not stopped: it still
    // stores its image and signals.
    void cancel(const QString &uuid);

    // Frame strip of one video.
    void loadFrameStrip(const QString &path);
    QImage nextStripFrame();
    void releaseFrameStrip();
    bool isStripLoaded() const;
    // The positions (ticks) that segment holds frames for, ascending.
    QVector<std::int64_t> stripPositions(int segment) const;

    // Animated project thumbnail. The frames come from a composer the factory makes on the job's
    // thread for the document at the box size with the decoder engine; without a factory a
    // project gets no frames.
    using DocumentFrameSourceFactory =
        std::function<std::unique_ptr<IDocumentFrameSource>(Document *document, const QSize &box, int renderEngine)>;
    void setDocumentFrameSourceFactory(DocumentFrameSourceFactory factory);
    void requestDocumentThumbnail(Document *document);
    QImage nextDocumentFrame();
    void releaseDocumentThumbnail();
    int documentFramesRendered() const { return m_projectFramesRendered; }
    // The distance between the starts of two segments of a project of that duration (ticks).
    static std::int64_t documentSegmentStep(std::int64_t durationTicks);
    // The size project frames are rendered at: 540 on the shorter side of the box.
    static QSize documentBoxSize(double aspectRatio);

    // How long after a release the frames are freed (ReleaseDelayMs unless a test shortens it).
    void setReleaseDelayMs(int delayMs);
    // The project job's wait for one frame, and at the project's end (DocumentFrameWaitMs and
    // DocumentFrameWaitAtEndMs unless a test changes them). Before the request.
    void setDocumentFrameWaitMs(int waitMs, int atEndMs);

    // No thumbnail or strip job is running.
    bool isIdle() const { return m_jobsRunning == 0; }
    // Drops what the video bridge keeps for its sizes; made again on demand. Only while idle.
    void releaseGpuResources();
    // Waits until no job of any kind is queued or running; false when timeoutMs passed first.
    bool waitUntilIdle(int timeoutMs);
    // Waits until isIdle(), on the jobs' own ends; false when timeoutMs passed first.
    bool waitUntilNoJobRuns(int timeoutMs);

    // Pictures from frames and photos, as the jobs make them.
    static QImage rotateImage(const QImage &image, int degrees, Qt::TransformationMode mode);
    static QImage photoThumbnail(const QString &path, const QSize &size, Qt::AspectRatioMode mode);
    // The last cover picture of the file of at most maxBytes, decoded as JPEG or else PNG.
    static QImage audioCoverArt(const QString &path, std::int64_t maxBytes = MaxCoverBytes);

signals:
    void imageReady(QString uuid);
    void failed(QString uuid);

private:
    // The strip's segment plan for a video of that duration: the start of each segment, or -1 for
    // a segment that is skipped because it would run past the end.
    static std::array<std::int64_t, StripSegments> stripSegmentStarts(std::int64_t durationTicks);

    bool queueItemJob(const QString &path, std::int64_t position, const QString &uuid, const QSize &size,
                      int aspectMode, int kind);
    void queue(QThreadPool *pool, QRunnable *job, int priority);
    void jobTaken(QRunnable *job);
    void jobDone();
    // A running job has stopped its work (the count isIdle reads).
    void jobStoppedRunning();
    bool stopping() const { return m_stopping; }

    void storeImage(const QString &uuid, QImage image);
    void reportFailure(const QString &uuid);
    AVBufferRef *deviceManager();
    // The bridge, made from the device source on first use; m_bridgeLock held.
    mfvideohelper2 *videoBridge();
    std::unique_ptr<mfreadervideo> openReader(const QString &path, AVBufferRef *manager, int sizeLimit, bool &soft);

    void frameStripJob(const QString &path);
    enum class StripRun { Completed, Stopped, RetrySoftware };
    StripRun decodeStrip(mfreadervideo &reader, const QString &path, bool soft, QSet<std::int64_t> &done);
    bool stripPathIs(const QString &path) const;
    void releaseStripFrames();

    void documentThumbnailJob();
    void renderDocumentFrames(IDocumentFrameSource &source, const QString &uuid, std::int64_t position,
                              std::int64_t duration);
    QImage waitForDocumentFrame(IDocumentFrameSource &source, std::int64_t position);
    void releaseDocumentFrames();
    void startReleaseTimer(QTimer &timer);

    // Project thumbnail (m_projectLock).
    int m_projectCursor = 0;
    bool m_projectCycling = false;
    std::atomic<int> m_projectFramesRendered{0};
    std::atomic<int> m_projectJobsRunning{0};
    Document *m_projectDocument = nullptr;
    QString m_projectUuid;
    QString m_projectStoragePath;
    double m_projectAspectRatio = 0;
    std::int64_t m_projectDurationTicks = 0;
    DocumentFrameSourceFactory m_frameSourceFactory;
    // The locks are the standard library's, whose ordering ThreadSanitizer sees (Qt's, when
    // contended, lock inside libQt5Core, out of its sight). The two released by a timer are timed.
    mutable std::timed_mutex m_projectLock;
    std::int64_t m_projectResumePosition = 0;
    QVector<QImage> m_projectFrames;

    std::atomic<int> m_renderEngine{9};
    std::atomic<bool> m_softDecoding{false};
    QThreadPool m_stripPool;
    QTimer m_projectReleaseTimer;
    QTimer m_stripReleaseTimer;

    // Frame strip (m_stripLock).
    std::array<QMap<std::int64_t, QImage>, StripSegments> m_stripMaps;
    int m_stripSegment = 0;
    int m_stripIndex = 0;
    mutable std::timed_mutex m_stripLock;
    QString m_stripPath;
    bool m_stripLoaded = false;
    QString m_requestedStripPath; // generator's thread only

    std::atomic<int> m_jobsRunning{0}; // lowered through jobStoppedRunning, which wakes the waiters
    std::atomic<bool> m_stopping{false};
    // Set with m_stopping, so that a job waiting for a frame learns of the stop at once.
    const std::shared_ptr<WinEvent> m_stopEvent = WinEvent::create(WinEvent::Reset::Manual);
    std::atomic<int> m_documentFrameWaitMs{DocumentFrameWaitMs};
    std::atomic<int> m_documentFrameWaitAtEndMs{DocumentFrameWaitAtEndMs};

    // Jobs waiting in a pool, and jobs queued or running (m_jobsLock).
    std::mutex m_jobsLock;
    std::condition_variable m_jobsFinished;
    QHash<QRunnable *, QThreadPool *> m_queuedJobs;
    int m_liveJobs = 0;

    mutable std::shared_mutex m_imageLock;
    std::mutex m_finisherLock;
    std::shared_ptr<const ImageFinisher> m_finisher;
    std::mutex m_bridgeLock;
    mutable std::mutex m_requestLock;
    QHash<QString, QString> m_pendingRequests;
    QHash<QString, QImage> m_images;
    std::unique_ptr<mfvideohelper2> m_videoBridge;
    std::shared_ptr<gpu::Device> m_device;
    DeviceSource m_deviceSource; // emptied once asked
    QThreadPool *m_jobPool = nullptr;
    std::unique_ptr<QThreadPool> m_ownJobPool;
};
