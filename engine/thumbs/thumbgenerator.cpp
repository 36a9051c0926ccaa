/*
 * Makes thumbnails on thread pools and keeps the finished pictures by uuid. A request is noted as
 * pending, counted and queued as a job; jobTaken() and jobDone() take that job off the books, and
 * storeImage() files the picture and emits imageReady(). Jobs, requests, pictures, the finisher
 * and the GPU bridge each have a lock of their own. The destructor stops the jobs and waits for
 * them before it frees the GPU objects they share. The photo and cover decoders use no shared
 * state and check a picture's size before reading it.
 */
#include "engine/thumbs/thumbgenerator.h"

#include "engine/compose/mfreadervideo.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/import/mediainputfile.h"
#include "engine/poolhandover.h"
#include "engine/thumbs/thumbjob.h"
#include "foundation/enums.h"
#include "foundation/mediafilecheck.h"
#include "foundation/picturebudget.h"
#include "foundation/processorcount.h"
#include "platform/gpu/gpu.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <chrono>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
}

namespace {

constexpr int BridgeSurfaceSide = 900;

// The cover picture in the given format (the content decides when it is another one), within the
// pixel budget.
QImage decodeCoverAs(const QByteArray &bytes, const char *format)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The size is checked before any pixels are decoded; a refused picture comes back as a null
    // image, the same as one that fails to decode.
    return decodablePictureSize(reader).isValid() ? reader.read() : QImage();
}

QImage decodeCover(const QByteArray &bytes)
{
    QImage image = decodeCoverAs(bytes, "JPG");
    if (image.isNull())
        image = decodeCoverAs(bytes, "PNG");
    return image;
}

} // namespace

ThumbGenerator::ThumbGenerator(const std::shared_ptr<gpu::Device> &device, QThreadPool *pool, QObject *parent)
    : ThumbGenerator(DeviceSource(), pool, parent)
{
    // The delegated constructor got an empty device source, so videoBridge() has nothing to make a
    // device from later: a null device here means no bridge for the life of the object.
    m_device = device;
    if (m_device)
        m_videoBridge = std::make_unique<mfvideohelper2>(m_device, QSize(BridgeSurfaceSide, BridgeSurfaceSide));
}

ThumbGenerator::ThumbGenerator(DeviceSource deviceSource, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , m_deviceSource(std::move(deviceSource))
    , m_jobPool(pool)
{
    if (!m_jobPool) {
        m_ownJobPool = std::make_unique<QThreadPool>();
        // Half the usable processors, but at least one thread: 8 give 4, and a single one gives
        // max(1, 0) = 1.
        m_ownJobPool->setMaxThreadCount(std::max(1, usableProcessorCount() / 2));
        m_jobPool = m_ownJobPool.get();
    }
    // With one thread, the jobs of this pool run one after another.
    m_stripPool.setMaxThreadCount(1);
    m_projectReleaseTimer.setSingleShot(true);
    m_projectReleaseTimer.setInterval(ReleaseDelayMs);
    m_stripReleaseTimer.setSingleShot(true);
    m_stripReleaseTimer.setInterval(ReleaseDelayMs);
    connect(&m_stripReleaseTimer, &QTimer::timeout, this, &ThumbGenerator::releaseStripFrames);
    connect(&m_projectReleaseTimer, &QTimer::timeout, this, &ThumbGenerator::releaseDocumentFrames);
}

ThumbGenerator::~ThumbGenerator()
{
    // Running jobs stop at their next check; queued ones are taken back and never run. Waiting
    // without a limit is safe because every job checks between frames, and the alternative, freeing
    // what a job still uses, is not.
    m_stopping = true;
    // Set after the flag, so that whoever wakes on the event already finds m_stopping true.
    m_stopEvent->set();
    {
        std::lock_guard<std::timed_mutex> lock(m_stripLock);
        m_stripPath.clear();
    }
    {
        std::lock_guard<std::timed_mutex> lock(m_projectLock);
        m_projectDocument = nullptr;
        m_projectUuid.clear();
    }
    QVector<QRunnable *> taken;
    {
        std::unique_lock<std::mutex> lock(m_jobsLock);
        for (auto it = m_queuedJobs.begin(); it != m_queuedJobs.end();) {
            // tryTake() succeeds only for a job that has not started. Such a job will never reach
            // jobDone(), so its share of the live count is given back here; otherwise the wait
            // below would never end.
            if (it.value()->tryTake(it.key())) {
                taken.append(it.key());
                --m_liveJobs;
                it = m_queuedJobs.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A successful tryTake() passes ownership to the caller, even for jobs that delete themselves.
    qDeleteAll(taken);
    waitUntilIdle(-1);
    // The live count tells only that the jobs have reported; waiting for the pool also lets its
    // threads get out of them.
    m_stripPool.waitForDone();
    if (m_ownJobPool)
        m_ownJobPool->waitForDone();
    releaseGpuResources();
    // The bridge was built on the device, so it goes first.
    m_videoBridge.reset();
    m_device.reset();
}

void ThumbGenerator::queue(QThreadPool *pool, QRunnable *job, int priority)
{
    {
        // The job is entered before it is started, because a pool thread may run it to its end
        // before start() returns. Counted afterwards, it could take m_liveJobs from 0 to -1, and
        // the wait for zero would miss it.
        std::unique_lock<std::mutex> lock(m_jobsLock);
        ++m_liveJobs;
        m_queuedJobs.insert(job, pool);
    }
    const auto handOver = PoolHandOver::starting();
    pool->start(job, priority);
}

void ThumbGenerator::jobTaken(QRunnable *job)
{
    // A running job may delete itself when it ends, so its pointer must leave the map first; the
    // destructor would otherwise offer a dead pointer to tryTake().
    std::unique_lock<std::mutex> lock(m_jobsLock);
    m_queuedJobs.remove(job);
}

void ThumbGenerator::jobDone()
{
    std::unique_lock<std::mutex> lock(m_jobsLock);
    // Notified under the lock, so the destructor waiting for zero cannot go on and free the
    // condition variable while this call still uses it.
    if (--m_liveJobs == 0)
        m_jobsFinished.notify_all();
}

void ThumbGenerator::jobStoppedRunning()
{
    {
        // Lowered under the lock a waiter checks under, so that no wake-up falls between its check
        // and its wait.
        std::unique_lock<std::mutex> lock(m_jobsLock);
        --m_jobsRunning;
    }
    m_jobsFinished.notify_all();
}

bool ThumbGenerator::waitUntilNoJobRuns(int timeoutMs)
{
    // Counts running jobs only, so it can return true while others are still queued. A timeout of
    // zero or less just checks the present state, and false means that time ran out.
    std::unique_lock<std::mutex> lock(m_jobsLock);
    return m_jobsFinished.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                   [this] { return m_jobsRunning == 0; });
}

bool ThumbGenerator::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_jobsLock);
    const auto idle = [this] { return m_liveJobs == 0; };
    // A negative timeout waits without a limit, unlike in waitUntilNoJobRuns(), where it counts as
    // zero. Both waits share one condition variable, and each checks its own counter on waking.
    if (timeoutMs < 0) {
        m_jobsFinished.wait(lock, idle);
        return true;
    }
    return m_jobsFinished.wait_for(lock, std::chrono::milliseconds(timeoutMs), idle);
}

// Per-item thumbnails ---------------------------------------------------------------------------

bool ThumbGenerator::queueItemJob(const QString &path, std::int64_t position, const QString &uuid, const QSize &size,
                                  int aspectMode, int kind)
{
    {
        // Noted before the job is queued, so that a job starting at once already finds its
        // request. The lock is released before queue() takes the job lock.
        std::lock_guard<std::mutex> lock(m_requestLock);
        m_pendingRequests.insert(uuid, path);
    }
    auto *job = new thumbjob(this, path, position, size, uuid, kind, aspectMode);
    job->setAutoDelete(true);
    queue(m_jobPool, job, 0);
    return true;
}

bool ThumbGenerator::requestVideoThumbnail(const QString &path, std::int64_t position, const QString &uuid,
                                           const QSize &size, int aspectMode)
{
    return queueItemJob(path, position, uuid, size, aspectMode, Enums::VideoClip);
}

bool ThumbGenerator::requestAudioThumbnail(const QString &path, const QString &uuid, const QSize &size, int aspectMode)
{
    // A cover picture has no place in time, so -1 is passed instead of a position.
    return queueItemJob(path, -1, uuid, size, aspectMode, Enums::AudioClip);
}

bool ThumbGenerator::requestPhotoThumbnail(const QString &path, const QString &uuid, const QSize &size, int aspectMode)
{
    return queueItemJob(path, -1, uuid, size, aspectMode, Enums::PhotoClip);
}

bool ThumbGenerator::isQueued(const QString &uuid) const
{
    std::lock_guard<std::mutex> lock(m_requestLock);
    return m_pendingRequests.contains(uuid);
}

QImage ThumbGenerator::image(const QString &uuid) const
{
    std::shared_lock<std::shared_mutex> lock(m_imageLock);
    return m_images.value(uuid);
}

void ThumbGenerator::cancel(const QString &uuid)
{
    {
        // The two locks are taken one after the other, never together. The job itself is not taken
        // out of its pool; only the stored picture and the pending entry go.
        std::unique_lock<std::shared_mutex> lock(m_imageLock);
        m_images.remove(uuid);
    }
    std::lock_guard<std::mutex> lock(m_requestLock);
    m_pendingRequests.remove(uuid);
}

void ThumbGenerator::setImageFinisher(ImageFinisher finisher)
{
    // Kept behind a shared pointer so that storeImage() can copy it cheaply and call it without
    // the lock. A finisher that is replaced lives on until the calls already using it return. An
    // empty one turns finishing off.
    auto shared = finisher ? std::make_shared<const ImageFinisher>(std::move(finisher)) : nullptr;
    std::lock_guard<std::mutex> lock(m_finisherLock);
    m_finisher = std::move(shared);
}

void ThumbGenerator::storeImage(const QString &uuid, QImage image)
{
    std::shared_ptr<const ImageFinisher> finisher;
    {
        std::lock_guard<std::mutex> lock(m_finisherLock);
        finisher = m_finisher;
    }
    // Runs on the caller's thread with no lock held, so a slow finisher does not block readers of
    // other pictures.
    if (finisher)
        image = (*finisher)(uuid, std::move(image));
    {
        std::unique_lock<std::shared_mutex> lock(m_imageLock);
        m_images.insert(uuid, std::move(image));
    }
    // Emitted once the picture is stored and the lock released, so a directly connected slot can
    // call image() without a deadlock.
    emit imageReady(uuid);
}

void ThumbGenerator::reportFailure(const QString &uuid)
{
    emit failed(uuid);
}

AVBufferRef *ThumbGenerator::deviceManager()
{
    if (m_renderEngine != 11)
        return nullptr;
    // The lock covers the making of the bridge as well as its use, since two pool threads may both
    // come here first. Without a bridge the manager stays null.
    std::lock_guard<std::mutex> lock(m_bridgeLock);
    AVBufferRef *manager = nullptr;
    if (mfvideohelper2 *bridge = videoBridge())
        bridge->dxgiDeviceManager(&manager);
    return manager;
}

mfvideohelper2 *ThumbGenerator::videoBridge()
{
    // The caller holds m_bridgeLock. The source is cleared before its result is looked at, so a
    // device that could not be made is not tried again and later calls return null straight away.
    if (!m_videoBridge && m_deviceSource) {
        m_device = m_deviceSource();
        m_deviceSource = nullptr;
        if (m_device) {
            m_videoBridge = std::make_unique<mfvideohelper2>(m_device, QSize(BridgeSurfaceSide, BridgeSurfaceSide));
            // Made on a pool thread, whose jobs come and go: the next job may run anywhere.
            if (m_device->isCurrent())
                m_device->doneCurrent();
        }
    }
    return m_videoBridge.get();
}

std::unique_ptr<mfreadervideo> ThumbGenerator::openReader(const QString &path, AVBufferRef *manager, int sizeLimit,
                                                          bool &soft)
{
    // At most two rounds. With soft false on entry, a failed open sets it to true and tries again;
    // a second failure returns null. With soft true on entry there is a single try. The caller
    // reads from soft which way the reader was opened.
    for (;;) {
        auto reader = std::make_unique<mfreadervideo>(path, manager, sizeLimit, soft);
        if (SUCCEEDED(reader->open()))
            return reader;
        reader->close();
        if (soft)
            return nullptr;
        soft = true;
    }
}

QImage ThumbGenerator::rotateImage(const QImage &image, int degrees, Qt::TransformationMode mode)
{
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    QTransform turn;
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees, Qt::ZAxis);
    turn.translate(-centre.x(), -centre.y());
    // transformed() makes up for the translation and returns the smallest image that holds the
    // turned picture, so 40 x 30 turned by 90 degrees comes out as 30 x 40.
    return image.transformed(turn, mode);
}

QImage ThumbGenerator::photoThumbnail(const QString &path, const QSize &size, Qt::AspectRatioMode mode)
{
    if (!MediaFileCheck::isRegularFile(path))
        return QImage();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The turn is applied by hand after scaling; with the reader's own transform on as well, the
    // picture would be turned twice.
    reader.setAutoTransform(false);
    // Mirrored orientations are left as they are.
    int turn = 0;
    if (reader.supportsOption(QImageIOHandler::ImageTransformation)) {
        switch (reader.transformation()) {
        case QImageIOHandler::TransformationRotate180:
            turn = 180;
            break;
        case QImageIOHandler::TransformationRotate90:
            turn = 90;
            break;
        case QImageIOHandler::TransformationRotate270:
            turn = 270;
            break;
        default:
            break;
        }
    }
    // A quarter turn swaps the picture's sides: it is decoded to fit the size turned, so that it fits
    // the size itself once it stands upright.
    const QSize box = turn == 90 || turn == 270 ? size.transposed() : size;
    // Formats that decode at a reduced size (JPEG) never hold the whole picture; the others hold it
    // at most at the pixel budget, which a picture over it or of a size told only by decoding is
    // refused for.
    const QSize original = decodablePictureSize(reader);
    // Past this point the original size is known, and it is also the size decoded when the
    // requested box is empty.
    if (!original.isValid())
        return QImage();
    // A long thin picture keeps at least a pixel across, or the reader would give no picture.
    reader.setScaledSize(box.isEmpty() ? original : original.scaled(box, mode).expandedTo(QSize(1, 1)));
    reader.setQuality(85);
    const QImage image = reader.read();
    if (image.isNull() || turn == 0)
        return image;
    // For example, a 4000 x 3000 photo with a quarter turn, asked to fit 160 x 90, is decoded
    // within 90 x 160 as 90 x 67 and turned here to 67 x 90.
    return rotateImage(image, turn, Qt::FastTransformation);
}

QImage ThumbGenerator::audioCoverArt(const QString &path, std::int64_t maxBytes)
{
    // Opened as every media file is: a local file only, never a playlist that reaches elsewhere.
    MediaInputFile file(QFileInfo(path).absoluteFilePath());
    const AVFormatContext *input = file.context();
    if (!input)
        return QImage();
    QImage image;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        // Only attached pictures of 1 to maxBytes bytes go on to the decoder; the limit itself is
        // still accepted.
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC) || stream->attached_pic.size <= 0 ||
            stream->attached_pic.size > maxBytes)
            continue;
        const QByteArray bytes(reinterpret_cast<const char *>(stream->attached_pic.data), stream->attached_pic.size);
        image = decodeCover(bytes);
    }
    return image;
}

void ThumbGenerator::releaseGpuResources()
{
    // Jobs may be using the surfaces, so nothing is released unless the generator is idle. The
    // bridge and its device stay for the next job.
    if (!isIdle())
        return;
    std::lock_guard<std::mutex> lock(m_bridgeLock);
    if (m_videoBridge)
        m_videoBridge->releaseSurfaces();
}

// Release timers ---------------------------------------------------------------------------------

void ThumbGenerator::setReleaseDelayMs(int delayMs)
{
    m_stripReleaseTimer.setInterval(delayMs);
    m_projectReleaseTimer.setInterval(delayMs);
}

void ThumbGenerator::setDocumentFrameWaitMs(int waitMs, int atEndMs)
{
    // Negative waits are taken as zero.
    m_documentFrameWaitMs = std::max(0, waitMs);
    m_documentFrameWaitAtEndMs = std::max(0, atEndMs);
}

// Starting a timer that already runs begins its delay anew, so the release comes only after a full
// delay without another call.
void ThumbGenerator::startReleaseTimer(QTimer &timer)
{
    // A timer starts only on its own thread; the export asks from its thread.
    if (QThread::currentThread() == thread())
        timer.start();
    else
        QMetaObject::invokeMethod(&timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}
