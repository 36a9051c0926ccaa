// The thumbnail generator on media the ffmpeg program makes here: per-item thumbnails of videos,
// audio covers and photos, each answered by exactly one signal; the frame strip's segment plan and
// hand-out order; the release timers asked from another thread; and the generator going away while
// its jobs wait or run.
//
// Jobs are held back deterministically by occupying the pool's only thread until the test lets it
// go; every wait is on the generator's own job count, nothing sleeps.

#include "engine/core.h"
#include "engine/poolhandover.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/winevent.h"
#include "tests/support/glcontext.h"
#include "tests/support/mediafiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRunnable>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kvtest::runFfmpeg;

namespace {

constexpr int GeneratorWaitMs = 60000; // a hung job, not a slow one
constexpr std::int64_t GeneratorTicksPerSecond = 10000000;
constexpr std::int64_t GeneratorStep = ThumbGenerator::FrameStepTicks;

QString generatorFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

QString makeMedia(const QString &name, const QStringList &arguments)
{
    const QString path = generatorFolder() + name;
    if (!QFile::exists(path) && !runFfmpeg(arguments + QStringList{path}))
        return QString();
    return path;
}

// The moving test pattern, 320x180, a key frame every second.
QString makeGeneratorVideo(const QString &name, double seconds, int rate = 25, const QStringList &extra = {})
{
    return makeMedia(
        name, QStringList{"-f", "lavfi", "-i",
                          QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(rate).arg(seconds), "-c:v",
                          "libx264", "-preset", "ultrafast", "-g", QString::number(rate), "-pix_fmt", "yuv420p"} +
                  extra);
}

QString makeSolidVideo()
{
    return makeMedia("red.mp4", {"-f", "lavfi", "-i", "color=c=0xE01010:size=320x180:rate=25:duration=1", "-c:v",
                                 "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString makePhoto()
{
    const QString path = generatorFolder() + "photo.png";
    if (!QFile::exists(path)) {
        QImage image(640, 360, QImage::Format_RGB32);
        image.fill(QColor(20, 200, 40));
        if (!image.save(path))
            return QString();
    }
    return path;
}

// A small JPEG picture, followed by paddingBytes bytes after its end-of-image marker: a huge
// cover that would still decode.
QByteArray coverPicture(int paddingBytes)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", 95))
        return QByteArray();
    return bytes + QByteArray(paddingBytes, '\x5a');
}

QByteArray bigEndian32(quint32 value, int bitsPerByte)
{
    QByteArray bytes;
    for (int shift = 3 * bitsPerByte; shift >= 0; shift -= bitsPerByte)
        bytes.append(char((value >> shift) & ((1u << bitsPerByte) - 1)));
    return bytes;
}

// One second of sine tone as MP3, without tags, and a copy of it behind an ID3v2.3 tag holding
// the picture as its front cover (an APIC frame), written here so that a 20 MB cover costs no
// more than writing it.
QString makeSong(const QString &name, const QByteArray &cover)
{
    const QString bare = makeMedia("bare.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a",
                                                "libmp3lame", "-id3v2_version", "0", "-write_xing", "0"});
    if (cover.isEmpty() || bare.isEmpty())
        return bare;
    QFile audio(bare);
    if (!audio.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray frameBody =
        QByteArray(1, '\0') + "image/jpeg" + QByteArray(1, '\0') + QByteArray(1, '\3') + QByteArray(1, '\0') + cover;
    const QByteArray frame = "APIC" + bigEndian32(quint32(frameBody.size()), 8) + QByteArray(2, '\0') + frameBody;
    const QByteArray tag = "ID3" + QByteArray("\3\0\0", 3) + bigEndian32(quint32(frame.size()), 7) + frame;
    QFile file(generatorFolder() + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(tag + audio.readAll()) <= tag.size())
        return QString();
    return file.fileName();
}

// Holds the pool's threads until release(), so that jobs started meanwhile wait in its queue.
class GeneratorPoolGate
{
public:
    explicit GeneratorPoolGate(QThreadPool *pool)
        : m_gate(WinEvent::create(WinEvent::Reset::Manual))
    {
        for (int i = 0; i < pool->maxThreadCount(); ++i) {
            // The pool's threads outlive a case: the hand-over, not the thread's start, orders what
            // the job reads.
            const auto handOver = PoolHandOver::starting();
            pool->start(QRunnable::create([gate = m_gate, started = &m_started] {
                PoolHandOver::arrived();
                started->release();
                gate->wait(-1);
            }));
        }
        m_holding = m_started.tryAcquire(pool->maxThreadCount(), GeneratorWaitMs);
    }
    ~GeneratorPoolGate() { release(); }
    void release() { m_gate->set(); }
    bool isHolding() const { return m_holding; }

private:
    std::shared_ptr<WinEvent> m_gate;
    QSemaphore m_started;
    bool m_holding = false;
};

// Turns the event loop until the condition holds; false when it did not within GeneratorWaitMs.
template<typename Condition> bool processGeneratorEventsUntil(Condition condition)
{
    QDeadlineTimer deadline(GeneratorWaitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class Thumbnails : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        m_pool.setMaxThreadCount(1);
        m_generator = std::make_unique<ThumbGenerator>(m_gl.device(), &m_pool);
        m_ready = std::make_unique<QSignalSpy>(m_generator.get(), &ThumbGenerator::imageReady);
        m_failed = std::make_unique<QSignalSpy>(m_generator.get(), &ThumbGenerator::failed);
    }
    void TearDown() override
    {
        m_generator.reset();
        m_pool.waitForDone();
    }

    int signalsFor(const QString &uuid) const
    {
        int count = 0;
        for (const QSignalSpy *spy : {m_ready.get(), m_failed.get()}) {
            for (const QList<QVariant> &arguments : *spy)
                count += arguments.at(0).toString() == uuid ? 1 : 0;
        }
        return count;
    }
    bool failedFor(const QString &uuid) const
    {
        for (const QList<QVariant> &arguments : *m_failed) {
            if (arguments.at(0).toString() == uuid)
                return true;
        }
        return false;
    }

    kvtest::GlContext m_gl;
    QThreadPool m_pool;
    std::unique_ptr<ThumbGenerator> m_generator;
    std::unique_ptr<QSignalSpy> m_ready;
    std::unique_ptr<QSignalSpy> m_failed;
};

QRgb centrePixel(const QImage &image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

bool near(QRgb a, QColor b, int tolerance)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// ---------------------------------------------------------------------------------------------
// Per-item thumbnails

TEST_F(Thumbnails, EachRequestIsAnsweredOnceWithThePictureOrAFailure)
{
    const QString red = makeSolidVideo();
    const QString photo = makePhoto();
    const QString song = makeSong("song.mp3", coverPicture(0));
    const QString bare = makeSong("bare.mp3", QByteArray());
    const QString bigCover = makeSong("big.mp3", coverPicture(16 * 1000 * 1000)); // still below 16 MiB
    const QString hugeCover = makeSong("huge.mp3", coverPicture(20 * 1000 * 1000));
    const QString broken = generatorFolder() + "broken.mp4";
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
    file.close();
    for (const QString &path : {red, photo, song, bare, bigCover, hugeCover})
        ASSERT_FALSE(path.isEmpty());
    ASSERT_GT(QFileInfo(hugeCover).size(), 20 * 1000 * 1000);

    struct Case
    {
        const char *uuid;
        int kind;
        QString path;
        QSize expectedSize; // invalid: a failure
        QColor colour;
    };
    const Case cases[] = {
        {"{video}", 2, red, QSize(853, 480), QColor(0xE0, 0x10, 0x10)},
        {"{photo}", 32, photo, QSize(160, 90), QColor(20, 200, 40)},
        {"{cover}", 4, song, QSize(120, 90), QColor(30, 60, 220)},
        {"{big-cover}", 4, bigCover, QSize(120, 90), QColor(30, 60, 220)},
        {"{no-cover}", 4, bare, QSize(), QColor()},
        {"{huge-cover}", 4, hugeCover, QSize(), QColor()},
        {"{broken-video}", 2, broken, QSize(), QColor()},
        {"{missing-photo}", 32, generatorFolder() + "none.png", QSize(), QColor()},
    };
    for (const Case &c : cases) {
        const QString uuid = QString::fromLatin1(c.uuid);
        if (c.kind == 2)
            m_generator->requestVideoThumbnail(c.path, GeneratorTicksPerSecond / 2, uuid, QSize(160, 90),
                                               Qt::KeepAspectRatio);
        else if (c.kind == 4)
            m_generator->requestAudioThumbnail(c.path, uuid, QSize(160, 90), Qt::KeepAspectRatio);
        else
            m_generator->requestPhotoThumbnail(c.path, uuid, QSize(160, 90), Qt::KeepAspectRatio);
        EXPECT_TRUE(m_generator->isQueued(uuid));
    }
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));

    for (const Case &c : cases) {
        const QString uuid = QString::fromLatin1(c.uuid);
        SCOPED_TRACE(c.uuid);
        EXPECT_EQ(signalsFor(uuid), 1);
        const QImage image = m_generator->image(uuid);
        if (!c.expectedSize.isValid()) {
            EXPECT_TRUE(failedFor(uuid));
            EXPECT_TRUE(image.isNull());
            continue;
        }
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.expectedSize);
        EXPECT_TRUE(near(centrePixel(image), c.colour, 12)) << std::hex << centrePixel(image);
        m_generator->cancel(uuid);
        EXPECT_FALSE(m_generator->isQueued(uuid));
        EXPECT_TRUE(m_generator->image(uuid).isNull());
    }
}

TEST_F(Thumbnails, VideoThumbnailShowsTheFrameAtThePositionUpright)
{
    // The pattern's frame counter differs between 0.2 s and 1.6 s; the rotated file stands up.
    const QString clip = makeGeneratorVideo("pattern.mp4", 2);
    const QString turned = makeMedia("turned.mp4", {"-i", clip, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_FALSE(turned.isEmpty());
    m_generator->requestVideoThumbnail(clip, 2000000, "{early}", QSize(), Qt::KeepAspectRatio);
    m_generator->requestVideoThumbnail(clip, 16000000, "{late}", QSize(), Qt::KeepAspectRatio);
    m_generator->requestVideoThumbnail(turned, 2000000, "{turned}", QSize(), Qt::KeepAspectRatio);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    const QImage early = m_generator->image("{early}");
    const QImage late = m_generator->image("{late}");
    const QImage upright = m_generator->image("{turned}");
    ASSERT_FALSE(early.isNull());
    ASSERT_FALSE(late.isNull());
    ASSERT_FALSE(upright.isNull());
    EXPECT_NE(early, late);
    EXPECT_EQ(upright.size(), QSize(480, 853));
}

// A generator given a device source makes no GL device until a job decodes on the GPU (decoder
// engine 11), and then one, which it keeps: a run that only shows CPU-decoded thumbnails, or none,
// neither makes nor destroys a context for them. The pictures come either way.
TEST_F(Thumbnails, WithADeviceSourceTheDeviceIsMadeByTheFirstJobThatDecodesOnTheGpuAndOnlyOnce)
{
    const QString red = makeSolidVideo();
    ASSERT_FALSE(red.isEmpty());
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    gl.device()->doneCurrent(); // the jobs' threads take it over
    std::atomic<int> made{0};
    ThumbGenerator generator(
        [&] {
            ++made;
            return gl.device();
        },
        &m_pool);
    const auto thumbnail = [&](const QString &uuid) {
        generator.requestVideoThumbnail(red, GeneratorTicksPerSecond / 2, uuid, QSize(160, 90), Qt::KeepAspectRatio);
        EXPECT_TRUE(generator.waitUntilIdle(GeneratorWaitMs));
        const QImage image = generator.image(uuid);
        return !image.isNull() && near(centrePixel(image), QColor(0xE0, 0x10, 0x10), 12);
    };

    EXPECT_TRUE(thumbnail("{cpu-1}"));
    EXPECT_TRUE(generator.requestPhotoThumbnail(makePhoto(), "{photo}", QSize(160, 90), Qt::KeepAspectRatio));
    EXPECT_TRUE(generator.waitUntilIdle(GeneratorWaitMs));
    generator.loadFrameStrip(red);
    EXPECT_TRUE(generator.waitUntilIdle(GeneratorWaitMs));
    EXPECT_EQ(made.load(), 0);

    generator.setRenderEngine(11);
    EXPECT_TRUE(thumbnail("{gpu-1}"));
    EXPECT_EQ(made.load(), 1);
    EXPECT_TRUE(thumbnail("{gpu-2}"));
    EXPECT_EQ(made.load(), 1);
    // The job that made it let go of it: the device is free for this thread.
    EXPECT_TRUE(gl.device()->makeCurrent());
    gl.device()->doneCurrent();
}

TEST_F(Thumbnails, CancelOfAQueuedJobStillDeliversItsImage)
{
    const QString photo = makePhoto();
    ASSERT_FALSE(photo.isEmpty());
    GeneratorPoolGate gate(&m_pool);
    ASSERT_TRUE(gate.isHolding());
    m_generator->requestPhotoThumbnail(photo, "{queued}", QSize(64, 36), Qt::KeepAspectRatio);
    m_generator->cancel("{queued}");
    EXPECT_FALSE(m_generator->isQueued("{queued}"));
    EXPECT_EQ(m_ready->count(), 0);
    gate.release();
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_EQ(signalsFor("{queued}"), 1);
    EXPECT_EQ(m_generator->image("{queued}").size(), QSize(64, 36));
}

TEST_F(Thumbnails, AJobCountsAsRunningUntilItHasAnswered)
{
    const QString photo = makePhoto();
    ASSERT_FALSE(photo.isEmpty());
    bool idleWhileAnswering = true;
    QObject::connect(
        m_generator.get(), &ThumbGenerator::imageReady, m_generator.get(),
        [&](const QString &) { idleWhileAnswering = m_generator->isIdle(); }, Qt::DirectConnection);
    m_generator->requestPhotoThumbnail(photo, "{photo}", QSize(32, 18), Qt::KeepAspectRatio);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_FALSE(idleWhileAnswering);
    EXPECT_TRUE(m_generator->isIdle());
    m_generator->releaseGpuResources();
    // The bridge makes again what it dropped.
    m_generator->requestVideoThumbnail(makeSolidVideo(), 0, "{again}", QSize(), Qt::KeepAspectRatio);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_FALSE(m_generator->image("{again}").isNull());
}

// ---------------------------------------------------------------------------------------------
// Frame strip

struct StripCase
{
    const char *name;
    double seconds;
    // Frames are read forward from each segment's start, one at least a step after the other,
    // so a segment needs about 15 frames a second to fill.
    int rate;
    std::vector<std::int64_t> segmentStarts; // ticks; the rest of the six stay empty
};

void PrintTo(const StripCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameStrip : public Thumbnails, public ::testing::WithParamInterface<StripCase>
{
};

TEST_P(FrameStrip, SegmentsStartFivePercentInAndHoldTwelveFramesEach)
{
    const StripCase &c = GetParam();
    const QString video = makeGeneratorVideo(QStringLiteral("strip-%1.mp4").arg(c.name), c.seconds, c.rate);
    ASSERT_FALSE(video.isEmpty());
    m_generator->loadFrameStrip(video);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_TRUE(m_generator->isStripLoaded());
    for (int k = 0; k < ThumbGenerator::StripSegments; ++k) {
        SCOPED_TRACE(k);
        QVector<std::int64_t> expected;
        if (k < int(c.segmentStarts.size())) {
            for (int i = 0; i < ThumbGenerator::FramesPerSegment; ++i)
                expected.append(c.segmentStarts[k] + i * GeneratorStep);
        }
        EXPECT_EQ(m_generator->stripPositions(k), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Thumbnails, FrameStrip,
    ::testing::Values(StripCase{"oneMinute", 60, 15, {30000000, 130000000, 230000000, 330000000, 430000000, 530000000}},
                      StripCase{"fourSeconds", 4, 25, {2000000, 9999992, 17999984, 25999976}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Thumbnails, StripFramesAreHandedOutSegmentBySegmentOnceTheFirstHoldsFive)
{
    // One frame a second: a 4 s video gives segment 0 four frames, a 5 s one five.
    const QString four = makeGeneratorVideo("four-frames.mp4", 4, 1);
    const QString five = makeGeneratorVideo("five-frames.mp4", 5, 1);
    ASSERT_FALSE(four.isEmpty());
    ASSERT_FALSE(five.isEmpty());

    m_generator->loadFrameStrip(four);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_EQ(m_generator->stripPositions(0).size(), 4);
    EXPECT_TRUE(m_generator->nextStripFrame().isNull());

    m_generator->loadFrameStrip(five);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    ASSERT_EQ(m_generator->stripPositions(0).size(), 5);
    // Segment by segment, each frame once; an empty segment answers one null image.
    QImage first;
    for (int k = 0; k < ThumbGenerator::StripSegments; ++k) {
        SCOPED_TRACE(k);
        const int frames = m_generator->stripPositions(k).size();
        for (int i = 0; i < frames; ++i) {
            const QImage frame = m_generator->nextStripFrame();
            EXPECT_FALSE(frame.isNull());
            if (first.isNull())
                first = frame;
        }
        if (frames == 0) {
            EXPECT_TRUE(m_generator->nextStripFrame().isNull());
        }
    }
    EXPECT_EQ(m_generator->nextStripFrame(), first);
}

TEST_F(Thumbnails, ReleasingTheStripFromAnotherThreadEmptiesItOnTheGeneratorsThread)
{
    const QString video = makeGeneratorVideo("release.mp4", 4);
    ASSERT_FALSE(video.isEmpty());
    m_generator->setReleaseDelayMs(0);
    m_generator->loadFrameStrip(video);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    ASSERT_TRUE(m_generator->isStripLoaded());

    std::thread exportThread([this] {
        m_generator->releaseFrameStrip();
        m_generator->releaseGpuResources();
    });
    exportThread.join();
    EXPECT_TRUE(m_generator->isStripLoaded()); // nothing happens off the generator's thread
    ASSERT_TRUE(processGeneratorEventsUntil([this] { return !m_generator->isStripLoaded(); }));
    EXPECT_TRUE(m_generator->stripPositions(0).isEmpty());

    // The same video again decodes it all again.
    m_generator->loadFrameStrip(video);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    EXPECT_TRUE(m_generator->isStripLoaded());
    EXPECT_EQ(m_generator->stripPositions(0).size(), ThumbGenerator::FramesPerSegment);
}

TEST_F(Thumbnails, ASecondLoadBeforeTheReleaseKeepsTheStrip)
{
    const QString video = makeGeneratorVideo("kept.mp4", 4);
    ASSERT_FALSE(video.isEmpty());
    m_generator->setReleaseDelayMs(0);
    m_generator->loadFrameStrip(video);
    ASSERT_TRUE(m_generator->waitUntilIdle(GeneratorWaitMs));
    m_generator->releaseFrameStrip();
    m_generator->loadFrameStrip(video); // stops the timer; the strip is loaded, no job starts
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_generator->isIdle());
    EXPECT_TRUE(m_generator->isStripLoaded());
}

// ---------------------------------------------------------------------------------------------
// Going away

TEST_F(Thumbnails, DestroyingTheGeneratorTakesBackQueuedJobsAndWaitsForRunningOnes)
{
    const QString video = makeGeneratorVideo("goaway.mp4", 60, 5);
    ASSERT_FALSE(video.isEmpty());
    {
        GeneratorPoolGate gate(&m_pool);
        ASSERT_TRUE(gate.isHolding());
        for (int i = 0; i < 5; ++i)
            m_generator->requestVideoThumbnail(video, i * GeneratorTicksPerSecond, QStringLiteral("{%1}").arg(i),
                                               QSize(), Qt::KeepAspectRatio);
        m_generator->loadFrameStrip(video); // runs on the strip pool meanwhile
        m_ready.reset();
        m_failed.reset();
        m_generator.reset();
    }
    // The queued jobs never ran: the pool now only finishes the gate.
    EXPECT_TRUE(m_pool.waitForDone(GeneratorWaitMs));
}

TEST(EngineRootThumbnails, ShutdownEndsTheGeneratorsJobs)
{
    const QString video = makeGeneratorVideo("shutdown.mp4", 60, 5);
    ASSERT_FALSE(video.isEmpty());
    ThumbGenerator *generator = core::instance().thumbGenerator();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(core::instance().thumbGenerator(), generator);
    for (int i = 0; i < 20; ++i)
        generator->requestVideoThumbnail(video, i * GeneratorTicksPerSecond, QStringLiteral("{%1}").arg(i), QSize(),
                                         Qt::KeepAspectRatio);
    generator->loadFrameStrip(video);
    core::instance().shutdown();
    EXPECT_NE(core::instance().thumbGenerator(), nullptr); // made again on demand
    core::instance().shutdown();
}

} // namespace
