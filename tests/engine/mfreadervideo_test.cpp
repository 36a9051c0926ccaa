// The video reader on files the ffmpeg program makes here: every frame it delivers is compared byte
// for byte with what `ffmpeg -ss T -i file -frames:v 1` decodes (the first frame at or after T), in
// the decoder's own pixel format, so the check is exact. A request for media time t must give the
// frame whose display interval holds t; asking ffmpeg for the midpoint between that frame and the
// one before gives the same frame, whatever the rounding of the time stamps.
//
// Jobs are held back deterministically by occupying every thread of Qt's global pool until the
// test lets them go; nothing here sleeps or retries.

#include "engine/compose/frameconverter.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/import/mediainputfile.h"
#include "engine/poolhandover.h"
#include "tests/support/glcontext.h"
#include "tests/support/mediafiles.h"
#include "tests/support/videoframes.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRunnable>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

using kvtest::runFfmpeg;

namespace {

constexpr int ReaderWaitMs = 20000; // a hung job, not a slow one
constexpr std::int64_t ReaderTicksPerSecond = 10000000;

std::int64_t ticks(double seconds)
{
    return std::llround(seconds * ReaderTicksPerSecond);
}

QString readerFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

// 2 s of the moving test pattern, 25 frames per second, a key frame every 12 frames. A clip is made
// once a process: cases that ask for the same source, encoding and container share it (they only read
// it; the one case that cuts its clip short asks for a clip no other case asks for).
QString makeReaderClip(const QString &name, const QStringList &encoding,
                       const QString &source = QStringLiteral("testsrc2=size=320x180:rate=25:duration=2"))
{
    static QHash<QString, QString> made;
    const QStringList arguments = QStringList{"-f", "lavfi", "-i", source} + encoding;
    const QString key = arguments.join(QLatin1Char('\n')) + QLatin1Char('\n') + QFileInfo(name).suffix();
    if (made.contains(key))
        return made.value(key);
    const QString path = readerFolder() + name;
    if (!runFfmpeg(arguments + QStringList{path}))
        return QString();
    made.insert(key, path);
    return path;
}

// Holds every thread of Qt's global pool until release(), so that a decode job started meanwhile
// waits in the queue while counting as running.
class ReaderPoolGate
{
public:
    ReaderPoolGate()
        : m_gate(WinEvent::create(WinEvent::Reset::Manual))
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i) {
            // Handed over as the product hands its jobs over, so that the thread checker sees what
            // the holding jobs were given; the count of started ones is told under a std::mutex.
            const auto handOver = PoolHandOver::starting();
            pool->start(QRunnable::create([gate = m_gate, started = m_started] {
                PoolHandOver::arrived();
                started->arrive();
                gate->wait(-1);
            }));
        }
        m_holding = m_started->waitFor(m_count, std::chrono::milliseconds(ReaderWaitMs));
    }
    ~ReaderPoolGate() { release(); }
    void release() { m_gate->set(); }
    // Every thread of the pool is held.
    bool isHolding() const { return m_holding; }

private:
    struct Started
    {
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;

        void arrive()
        {
            {
                std::lock_guard<std::mutex> guard(lock);
                ++count;
            }
            changed.notify_all();
        }
        bool waitFor(int expected, std::chrono::milliseconds bound)
        {
            std::unique_lock<std::mutex> guard(lock);
            return changed.wait_for(guard, bound, [&] { return count >= expected; });
        }
    };

    std::shared_ptr<WinEvent> m_gate;
    // Shared with the holding jobs, which may still be finishing after the gate is gone.
    std::shared_ptr<Started> m_started = std::make_shared<Started>();
    int m_count = 0;
    bool m_holding = false;
};

class VideoReader : public ::testing::Test
{
protected:
    // Asks for a new position and waits for the job's event; true when it was set. A job that was
    // finishing may take the request over (the answer is then 1), and still sets this event.
    static bool requestAndWait(mfreadervideo &reader, std::int64_t position)
    {
        const auto done = WinEvent::create();
        reader.requestFrame(position, done, true);
        return done->wait(ReaderWaitMs);
    }

    // The frame the reader holds against the reference frame number `index` of the file.
    static void expectFrame(mfreadervideo &reader, const QVector<QByteArray> &reference, int index)
    {
        VideoSample sample;
        ASSERT_EQ(reader.currentSample(sample), S_OK);
        ASSERT_LT(index, reference.size());
        EXPECT_TRUE(kvtest::packedFrame(sample.get()) == reference[index]) << "frame " << index;
    }

    // The frame the reader holds against `ffmpeg -ss` at the midpoint between frame `index` and
    // the one before, which gives that frame.
    static void expectSoughtFrame(mfreadervideo &reader, const QString &path, const kvtest::ProbedFrames &probed,
                                  int index)
    {
        VideoSample sample;
        ASSERT_EQ(reader.currentSample(sample), S_OK);
        const QVector<double> &times = probed.timesSeconds;
        const double ask = index == 0 ? 0.0 : (times[index - 1] + times[index]) / 2 - probed.startSeconds;
        const QByteArray expected = kvtest::ffmpegFrameAt(path, ask, kvtest::pixelFormatName(sample.get()));
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(kvtest::packedFrame(sample.get()) == expected) << "frame " << index;
    }

    static QVector<QByteArray> referenceFrames(const QString &path, const char *pixelFormat = "yuv420p")
    {
        return kvtest::ffmpegFrames(path, pixelFormat, 320, 180);
    }
};

struct CodecCase
{
    const char *name;
    const char *file;
    QStringList encoding;
    const char *pixelFormat; // what the decoder delivers
};

void PrintTo(const CodecCase &c, std::ostream *os)
{
    *os << c.name;
}

const CodecCase codecCases[] = {
    {"h264", "h264.mp4", {"-c:v", "libx264", "-g", "12", "-bf", "2", "-pix_fmt", "yuv420p"}, "yuv420p"},
    {"hevc",
     "hevc.mp4",
     {"-c:v", "libx265", "-x265-params", "keyint=12:min-keyint=12:log-level=error", "-pix_fmt", "yuv420p"},
     "yuv420p"},
    {"vp8", "vp8.webm", {"-c:v", "libvpx", "-g", "12", "-b:v", "400k"}, "yuv420p"},
    {"vp9",
     "vp9.webm",
     {"-c:v", "libvpx-vp9", "-g", "12", "-b:v", "400k", "-deadline", "realtime", "-cpu-used", "8"},
     "yuv420p"},
    {"mpeg2", "mpeg2.mkv", {"-c:v", "mpeg2video", "-g", "12", "-bf", "2"}, "yuv420p"},
    {"mjpeg", "mjpeg.avi", {"-c:v", "mjpeg", "-pix_fmt", "yuvj422p"}, "yuvj422p"},
    // Phone footage: frames whose lengths grow from 2 ms to about 0.2 s.
    {"variable_rate",
     "vfr.mkv",
     {"-vf", "settb=1/1000,setpts=N*N*2", "-enc_time_base", "1/1000", "-fps_mode", "passthrough", "-c:v", "libx264",
      "-g", "12", "-pix_fmt", "yuv420p"},
     "yuv420p"},
};

class ReaderCodec : public VideoReader, public ::testing::WithParamInterface<CodecCase>
{
};

TEST_P(ReaderCodec, DeliversTheFrameWhoseIntervalHoldsTheTime)
{
    const CodecCase &c = GetParam();
    const QString path = makeReaderClip(c.file, c.encoding);
    ASSERT_FALSE(path.isEmpty());
    const kvtest::ProbedFrames probed = kvtest::probeVideoFrames(path);
    const QVector<double> &times = probed.timesSeconds;
    ASSERT_GE(times.size(), 40);
    const QVector<QByteArray> reference = referenceFrames(path, c.pixelFormat);
    ASSERT_EQ(reference.size(), times.size());

    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK) << reader.errorText().toStdString();
    EXPECT_TRUE(reader.canDecode());
    EXPECT_TRUE(reader.errorText().isEmpty()) << reader.errorText().toStdString();
    EXPECT_EQ(reader.nativeSize(), QSize(320, 180));
    EXPECT_EQ(reader.decodedSize(), QSize(320, 180));
    EXPECT_NEAR(double(reader.firstFrameTime()), times.first() * ReaderTicksPerSecond, 10.0);
    EXPECT_GE(reader.duration(), ticks(times.last() - times.first()) / 10000 * 10000);
    EXPECT_LE(reader.duration(), ticks(times.last() - times.first() + 0.25));

    // Forward steps, a jump back (a seek), a jump forward within reach of walking, the last frame.
    const int last = times.size() - 1;
    for (int index : {0, 1, 2, 30, 31, 7, 20, last}) {
        const double length = index < last ? times[index + 1] - times[index] : 0.02;
        // Just inside the interval, and in its middle: both belong to the same frame.
        for (double into : {0.0001, length / 2}) {
            const std::int64_t position = ticks(times[index] - times.first() + into);
            ASSERT_TRUE(requestAndWait(reader, position)) << index;
            EXPECT_EQ(reader.deliveredPosition(), position);
            expectFrame(reader, reference, index);
        }
    }
    EXPECT_FALSE(reader.isJobRunning());
    // A seek back, beside the ffmpeg program's own seek.
    ASSERT_TRUE(requestAndWait(reader, ticks(times[7] - times.first())));
    expectSoughtFrame(reader, path, probed, 7);
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderCodec, ::testing::ValuesIn(codecCases),
                         [](const ::testing::TestParamInfo<CodecCase> &info) { return std::string(info.param.name); });

TEST_F(VideoReader, RunningJobFollowsAMovingRequestAndRepeatsStartNothing)
{
    const QString path = makeReaderClip("moving.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.isEmpty());
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);

    const auto done = WinEvent::create();
    const std::int64_t second = ticks(1.5);
    {
        ReaderPoolGate gate;
        ASSERT_TRUE(gate.isHolding());
        EXPECT_EQ(reader.requestFrame(ticks(0.2), done, true), 0);
        EXPECT_TRUE(reader.isJobRunning());
        // The queued job counts as running: it takes the new position over.
        EXPECT_EQ(reader.requestFrame(second, done, true), 1);
        EXPECT_EQ(reader.requestFrame(second, done, true), 1);
    }
    ASSERT_TRUE(done->wait(ReaderWaitMs));
    EXPECT_EQ(reader.deliveredPosition(), second);
    expectFrame(reader, reference, 37); // 1.48 s to 1.52 s

    // The same position again: no job, no event.
    EXPECT_EQ(reader.requestFrame(second, done, true), 1);
    EXPECT_FALSE(reader.isJobRunning());
    EXPECT_FALSE(done->wait(0));
}

// A request that comes while the job is finishing the previous one (its frame is delivered, its
// asker not yet told) is the job's to answer: the new asker's event is set only once the new frame
// is there, never by the job that answered the old position. The test asks as soon as the old
// position is delivered, which lands in that window in a good share of the pairs.
TEST_F(VideoReader, ARequestWhileTheJobFinishesIsAnsweredBeforeItsEventIsSet)
{
    const QString path = makeReaderClip("handover.webm", {"-c:v", "libvpx", "-g", "12", "-b:v", "400k"});
    ASSERT_FALSE(path.isEmpty());
    const kvtest::ProbedFrames probed = kvtest::probeVideoFrames(path);
    const QVector<double> &times = probed.timesSeconds;
    ASSERT_GE(times.size(), 48);
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);

    // Far apart both ways, so that each answer takes a seek or a long walk.
    const std::pair<int, int> pairs[] = {{40, 3}, {5, 44}, {47, 10}, {12, 33}, {35, 2}};
    for (int round = 0; round < 40; ++round) {
        for (const auto &[first, second] : pairs) {
            // Positions never asked before, so that no request counts as a repeat.
            const auto at = [&](int index) { return ticks(times[index] - times.first() + 0.0001 + round * 1e-6); };
            const std::int64_t old = at(first);
            const std::int64_t wanted = at(second);
            reader.requestFrame(old, WinEvent::create(), true);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ReaderWaitMs);
            while (reader.deliveredPosition() != old && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_EQ(reader.deliveredPosition(), old) << "a hung job";
            const auto done = WinEvent::create();
            reader.requestFrame(wanted, done, true);
            ASSERT_TRUE(done->wait(ReaderWaitMs));
            ASSERT_EQ(reader.deliveredPosition(), wanted) << "round " << round << ", frame " << second;
            expectFrame(reader, reference, second);
        }
    }
}

// A request before media time 0 (a reversed clip asks there at its end) is answered by the first
// frame; the walk towards the next request starts from there, not from what the reader had read
// ahead before it went back.
TEST_F(VideoReader, ARequestBeforeTheStartLeavesNothingBehindForTheNextOne)
{
    const QString path = makeReaderClip("before.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.isEmpty());
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    ASSERT_TRUE(requestAndWait(reader, ticks(1.5)));
    expectFrame(reader, reference, 37);
    ASSERT_TRUE(requestAndWait(reader, -ticks(0.5)));
    expectFrame(reader, reference, 0);
    for (int index : {12, 13, 30}) {
        ASSERT_TRUE(requestAndWait(reader, ticks(index * 0.04 + 0.02)));
        expectFrame(reader, reference, index);
    }
}

// The current frame tells which request it answers: the frame found at the end of the stream answers
// every later time too, and while a new request is on its way nothing but the delivered one. A
// reader handed over from a clip that read to the end must not answer a new clip's earlier time.
TEST_F(VideoReader, TheCurrentFrameTellsWhichPositionsItAnswers)
{
    const QString path = makeReaderClip("answers.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.isEmpty());
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    ASSERT_TRUE(requestAndWait(reader, ticks(1.99)));
    VideoSample sample;
    std::int64_t delivered = 0;
    bool atEnd = false;
    ASSERT_EQ(reader.currentSample(sample, &delivered, &atEnd), S_OK);
    EXPECT_EQ(delivered, ticks(1.99));
    EXPECT_TRUE(atEnd);
    expectFrame(reader, reference, reference.size() - 1);

    // A request for the start, its job still waiting for a thread: the frame is still the one of
    // 1.99 s and says so.
    ReaderPoolGate gate;
    ASSERT_TRUE(gate.isHolding());
    const auto done = WinEvent::create();
    EXPECT_EQ(reader.requestFrame(0, done, true), 0);
    ASSERT_EQ(reader.currentSample(sample, &delivered, &atEnd), S_OK);
    EXPECT_EQ(delivered, ticks(1.99));
    gate.release();
    ASSERT_TRUE(done->wait(ReaderWaitMs));
    ASSERT_EQ(reader.currentSample(sample, &delivered, &atEnd), S_OK);
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(atEnd);
    expectFrame(reader, reference, 0);
}

// Media times are worked out from timeline times rounded to whole ticks: a time a few ticks short
// of a frame's start belongs to that frame, one well inside the frame before still to that one.
TEST_F(VideoReader, ATimeATickOfRoundingShortOfAFrameIsThatFrame)
{
    const QString path = makeReaderClip("thirty.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"},
                                        QStringLiteral("testsrc2=size=320x180:rate=30:duration=1"));
    ASSERT_FALSE(path.isEmpty());
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    // Frame k starts at k / 30 s, that is at 333333.33 k ticks.
    for (int index : {1, 2, 7, 29}) {
        const std::int64_t start = std::llround(index * 1e7 / 30);
        ASSERT_TRUE(requestAndWait(reader, start - 3));
        expectFrame(reader, reference, index);
        ASSERT_TRUE(requestAndWait(reader, start - 1000));
        expectFrame(reader, reference, index - 1);
    }
}

TEST_F(VideoReader, EndOfStreamSetsTheEventAndKeepsTheLastFrame)
{
    const QString path = makeReaderClip("end.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    const QVector<QByteArray> reference = referenceFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    ASSERT_TRUE(requestAndWait(reader, ticks(5)));
    EXPECT_TRUE(reader.endOfStream());
    EXPECT_EQ(reader.deliveredPosition(), ticks(5));
    expectFrame(reader, reference, reference.size() - 1);

    // Sequential reading stops at the end as well.
    VideoSample sample;
    EXPECT_EQ(reader.readNextSample(sample), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_FALSE(sample);
}

TEST_F(VideoReader, SequentialReadsWalkEveryFrameInOrder)
{
    const QString path = makeReaderClip("walk.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    const kvtest::ProbedFrames probed = kvtest::probeVideoFrames(path);
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    reader.seek(reader.firstFrameTime());
    QVector<double> seen;
    VideoSample sample;
    std::int64_t timeStamp = 0;
    std::uint32_t streamIndex = 99;
    // The importer's and the reverse producer's reads, with and without the stream index.
    while (SUCCEEDED(seen.size() % 2 ? reader.readSampleLocked(sample, timeStamp)
                                     : reader.readSample(streamIndex, timeStamp, sample)) &&
           sample)
        seen.append(double(timeStamp) / ReaderTicksPerSecond);
    EXPECT_EQ(streamIndex, 0u);
    EXPECT_TRUE(reader.lastReadFlags() & mfreadervideo::ReadEndOfStream);
    ASSERT_EQ(seen.size(), probed.timesSeconds.size());
    for (int i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], probed.timesSeconds[i], 1e-6);
}

// The opening decodes the first picture to learn its time; a clip's first requests, at the media's
// start, walk on from it: the file is not opened a second time and its first pictures are not
// decoded again, and every answer is still the ffmpeg program's picture. A first request further
// on is sought as before.
TEST_F(VideoReader, FirstRequestsAtTheStartWalkOnFromThePictureTheOpeningDecoded)
{
    const QString path = makeReaderClip("walk.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    const kvtest::ProbedFrames probed = kvtest::probeVideoFrames(path);
    const QVector<double> &times = probed.timesSeconds;
    const QVector<QByteArray> reference = referenceFrames(path);
    ASSERT_GE(times.size(), 40);
    ASSERT_EQ(reference.size(), times.size());

    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    const long long opensBefore = MediaInputFile::opens();
    for (int index : {0, 1, 2, 5}) {
        ASSERT_TRUE(requestAndWait(reader, ticks(times[index] - times.first()))) << index;
        expectFrame(reader, reference, index);
    }
    EXPECT_EQ(MediaInputFile::opens() - opensBefore, 0);

    mfreadervideo later(path);
    ASSERT_EQ(later.open(), S_OK);
    ASSERT_TRUE(requestAndWait(later, ticks(times[30] - times.first())));
    expectSoughtFrame(later, path, probed, 30);
}

TEST_F(VideoReader, ReadsRotationFromTheDisplayMatrixAndKeepsTheStoredSize)
{
    // A phone's portrait clip: stored landscape, tagged to be turned a quarter clockwise.
    const QString plain = makeReaderClip("plain.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString path = readerFolder() + "rotated.mp4";
    ASSERT_TRUE(runFfmpeg({"-i", plain, "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    // The turn ffmpeg applies for display: the display matrix's angle is counted the other way.
    const int counterClockwise = QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_streams"}))
                                     .object()
                                     .value("streams")
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("side_data_list")
                                     .toArray()
                                     .at(0)
                                     .toObject()
                                     .value("rotation")
                                     .toInt();
    ASSERT_NE(counterClockwise, 0);
    EXPECT_EQ(reader.rotation(), std::uint32_t((360 - counterClockwise) % 360));
    EXPECT_EQ(reader.nativeSize(), QSize(320, 180));
    EXPECT_EQ(reader.decodedSize(), QSize(320, 180));
}

TEST_F(VideoReader, SizeLimitScalesFramesDownKeepingTheirShape)
{
    const QString path = makeReaderClip("limit.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    mfreadervideo limited(path, nullptr, 100);
    ASSERT_EQ(limited.open(), S_OK);
    EXPECT_EQ(limited.nativeSize(), QSize(320, 180));
    EXPECT_EQ(limited.decodedSize(), QSize(100, 56));
    ASSERT_TRUE(requestAndWait(limited, ticks(0.5)));
    VideoSample sample;
    ASSERT_EQ(limited.currentSample(sample), S_OK);
    EXPECT_EQ(QSize(sample->width, sample->height), QSize(100, 56));

    // A limit the picture fits leaves it alone.
    mfreadervideo roomy(path, nullptr, 900);
    ASSERT_EQ(roomy.open(), S_OK);
    EXPECT_EQ(roomy.decodedSize(), QSize(320, 180));
}

// Frame `index` of the file scaled by the ffmpeg program (bilinear, as the engine scales) to
// size, as BGRA (the clip has no alpha, so straight and premultiplied agree).
QImage ffmpegScaledFrame(const QString &path, int index, const QSize &size)
{
    QProcess process;
    process.start(
        QStringLiteral("ffmpeg"),
        {"-hide_banner", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:v:0", "-vf",
         QStringLiteral("select=eq(n\\,%1),scale=%2:%3:flags=bilinear").arg(index).arg(size.width()).arg(size.height()),
         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QImage();
    const QByteArray pixels = process.readAllStandardOutput();
    if (pixels.size() != size.width() * size.height() * 4)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < size.height(); ++row)
        std::memcpy(image.scanLine(row), pixels.constData() + row * size.width() * 4, size_t(size.width()) * 4);
    return image;
}

QImage imageOf(const AVFrame *frame)
{
    return QImage(frame->data[0], frame->width, frame->height, frame->linesize[0], QImage::Format_ARGB32_Premultiplied)
        .copy();
}

// A requester that names the size it draws into gets the frame converted, fitted into that size,
// as ffmpeg scales the same frame; without one, the decoder's own frame.
TEST_F(VideoReader, FramesComeConvertedAtTheSizeTheyAreDrawn)
{
    const QString path = makeReaderClip("drawn.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"},
                                        QStringLiteral("testsrc2=size=640x360:rate=25:duration=2"));
    ASSERT_FALSE(path.isEmpty());
    struct Case
    {
        QSize bound;
        QSize delivered;
    };
    const Case cases[] = {
        {QSize(320, 180), QSize(320, 180)},   // a quarter of the picture
        {QSize(480, 480), QSize(480, 270)},   // fitted, keeping the shape
        {QSize(1280, 800), QSize(1280, 720)}, // enlarged as the bridge would draw it
    };
    for (const Case &c : cases) {
        mfreadervideo reader(path);
        ASSERT_EQ(reader.open(), S_OK);
        reader.setDrawBound(c.bound);
        // Frame 31 lies in the third group of pictures: a seek and a walk; then the frame after
        // it, converted while the request was on its way.
        for (const int index : {31, 32}) {
            const std::int64_t position = ticks((index + 0.5) / 25);
            ASSERT_TRUE(requestAndWait(reader, position));
            EXPECT_EQ(reader.deliveredPosition(), position);
            VideoSample sample;
            ASSERT_EQ(reader.currentSample(sample), S_OK);
            ASSERT_TRUE(frameconverter::isConverted(sample.get())) << c.bound.width();
            EXPECT_EQ(QSize(sample->width, sample->height), c.delivered) << c.bound.width();
            const QImage expected = ffmpegScaledFrame(path, index, c.delivered);
            ASSERT_FALSE(expected.isNull());
            EXPECT_LE(kvtest::maxChannelDifference(imageOf(sample.get()), expected), 3)
                << c.bound.width() << " frame " << index;
        }
    }

    mfreadervideo undrawn(path);
    ASSERT_EQ(undrawn.open(), S_OK);
    ASSERT_TRUE(requestAndWait(undrawn, ticks(0.5)));
    VideoSample decoded;
    ASSERT_EQ(undrawn.currentSample(decoded), S_OK);
    EXPECT_EQ(decoded->format, AV_PIX_FMT_YUV420P);
}

// Frames asked for one after the other come converted ahead; each is the frame asked for (the
// same pixels as converting the plain reader's frame), repeats and a change of the drawn size
// included.
TEST_F(VideoReader, FramesConvertedAheadAreTheFramesAskedFor)
{
    const QString path = makeReaderClip("ahead.mp4", {"-c:v", "libx264", "-g", "25", "-pix_fmt", "yuv420p"},
                                        QStringLiteral("testsrc2=size=320x240:rate=25:duration=2"));
    ASSERT_FALSE(path.isEmpty());
    mfreadervideo drawn(path);
    mfreadervideo plain(path);
    ASSERT_EQ(drawn.open(), S_OK);
    ASSERT_EQ(plain.open(), S_OK);
    frameconverter converter;
    // Frame by frame, a frame asked twice, a frame skipped, the size changed midway, a step back.
    const int order[] = {0, 1, 2, 3, 3, 4, 6, 7, 8, 9, 10, 30, 31, 32, 20, 21};
    int step = 0;
    int previous = -1;
    for (const int index : order) {
        const QSize bound = step++ < 8 ? QSize(160, 120) : QSize(200, 200);
        drawn.setDrawBound(bound);
        const std::int64_t position = ticks((index + 0.5) / 25);
        // Asking for the position asked last starts nothing: the frame is there already.
        if (index != previous) {
            ASSERT_TRUE(requestAndWait(drawn, position));
            ASSERT_TRUE(requestAndWait(plain, position));
        }
        previous = index;
        ASSERT_EQ(drawn.deliveredPosition(), position);
        VideoSample converted;
        VideoSample decoded;
        ASSERT_EQ(drawn.currentSample(converted), S_OK);
        ASSERT_EQ(plain.currentSample(decoded), S_OK);
        ASSERT_TRUE(frameconverter::isConverted(converted.get())) << index;
        const QSize size = frameconverter::drawnSize(QSize(decoded->width, decoded->height), bound);
        ASSERT_EQ(QSize(converted->width, converted->height), size) << index;
        AVFrame *expected = converter.convert(decoded.get(), size);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(kvtest::maxChannelDifference(imageOf(converted.get()), imageOf(expected)), 0) << "frame " << index;
        av_frame_free(&expected);
    }
}

TEST_F(VideoReader, AttachedPicturesAreNeverTheVideo)
{
    const QString d = readerFolder();
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "color=red:size=64x64", "-frames:v", "1", d + "cover.png"}));
    const QString video = makeReaderClip("plain.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    // The cover comes first in the file.
    ASSERT_TRUE(runFfmpeg({"-i", d + "cover.png", "-i", video, "-map", "0", "-map", "1", "-c:v:0", "png", "-c:v:1",
                           "copy", "-disposition:v:0", "attached_pic", d + "covered.mp4"}));
    ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-i", d + "cover.png", "-map", "0", "-map", "1",
                           "-c:a", "libmp3lame", "-c:v", "png", "-disposition:v", "attached_pic", d + "song.mp3"}));

    mfreadervideo covered(d + "covered.mp4");
    ASSERT_EQ(covered.open(), S_OK) << covered.errorText().toStdString();
    EXPECT_EQ(covered.decodedSize(), QSize(320, 180));
    ASSERT_TRUE(requestAndWait(covered, ticks(1)));
    VideoSample sample;
    ASSERT_EQ(covered.currentSample(sample), S_OK);
    EXPECT_EQ(sample->width, 320);

    mfreadervideo song(d + "song.mp3");
    EXPECT_LT(song.open(), 0);
    EXPECT_TRUE(song.errorText().startsWith("open(...) FAILED! Info: stream selection. Message: "))
        << song.errorText().toStdString();
    EXPECT_FALSE(song.canDecode());
}

TEST_F(VideoReader, FailuresLeaveTheirTexts)
{
    const QString d = readerFolder();
    QFile text(d + "notes.txt");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Shopping list: bread, milk.\n");
    text.close();
    const QString vp8 = makeReaderClip("unknown.webm", {"-c:v", "libvpx", "-b:v", "200k"});
    ASSERT_TRUE(kvtest::writePatchedCopy(vp8, d + "unknown.mkv", "V_VP8", "V_VPX"));

    struct Failure
    {
        QString path;
        const char *textStart;
        bool hasDecoder;
    };
    const Failure failures[] = {
        {d + "missing.mp4", "createReader(...) FAILED! Info: create reader from file. Message: ", false},
        {d + "notes.txt", "createReader(...) FAILED! Info: create reader from file. Message: ", false},
        {d + "unknown.mkv", "open(...) FAILED! Info: no decoder. Message: ", false},
    };
    for (const Failure &failure : failures) {
        mfreadervideo reader(failure.path);
        EXPECT_LT(reader.open(), 0);
        EXPECT_TRUE(reader.opened());
        EXPECT_TRUE(reader.errorText().startsWith(failure.textStart)) << reader.errorText().toStdString();
        EXPECT_EQ(reader.hasDecoder(), failure.hasDecoder);
        EXPECT_FALSE(reader.canDecode());
        VideoSample sample;
        EXPECT_EQ(reader.currentSample(sample), E_FAIL);

        // A job on a reader that cannot open still tells its waiter, and the next request tries again.
        EXPECT_TRUE(requestAndWait(reader, 0)) << failure.path.toStdString();
        EXPECT_FALSE(reader.isJobRunning());
        EXPECT_EQ(reader.deliveredPosition(), std::numeric_limits<std::int64_t>::min());
        EXPECT_TRUE(requestAndWait(reader, 0));
        EXPECT_TRUE(reader.errorText().startsWith(failure.textStart));
    }
    mfreadervideo missing(d + "missing.mp4");
    EXPECT_EQ(missing.open(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Where the file's media data starts (the "mdat" box of an MP4 whose index comes first).
qint64 mediaDataOffset(const QByteArray &file)
{
    qint64 offset = 0;
    while (offset + 8 <= file.size()) {
        const auto *box = reinterpret_cast<const uchar *>(file.constData() + offset);
        const qint64 size = (qint64(box[0]) << 24) | (box[1] << 16) | (box[2] << 8) | box[3];
        if (file.mid(int(offset) + 4, 4) == "mdat")
            return offset;
        if (size < 8)
            return -1;
        offset += size;
    }
    return -1;
}

TEST_F(VideoReader, JobThatFindsNoFrameReportsAndLetsTheSamePositionBeAskedAgain)
{
    // Noisy frames, so that the demuxer's buffer cannot hold the end of the file.
    const QString path = makeReaderClip("mend.mp4", {"-vf", "noise=alls=60:allf=t", "-c:v", "libx264", "-g", "12",
                                                     "-crf", "12", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    const qint64 dataStart = mediaDataOffset(whole);
    ASSERT_GT(dataStart, 0);
    ASSERT_GT(whole.size() - dataStart, 400000);

    mfreadervideo reader(path);
    ASSERT_EQ(reader.open(), S_OK);
    // The media data goes away under the open reader: seeks work, reads find nothing.
    ASSERT_TRUE(QFile::resize(path, dataStart + 8));
    const std::int64_t position = ticks(1.9);
    ASSERT_TRUE(requestAndWait(reader, position));
    EXPECT_EQ(reader.errorText(), "cannot decode");
    EXPECT_NE(reader.deliveredPosition(), position);
    EXPECT_FALSE(reader.isJobRunning());

    // The same position starts a new job, which succeeds once the data is back.
    ASSERT_TRUE(requestAndWait(reader, position));
    EXPECT_EQ(reader.errorText(), "cannot decode");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(whole), whole.size());
    file.close();
    ASSERT_TRUE(requestAndWait(reader, position));
    EXPECT_EQ(reader.deliveredPosition(), position);
    expectFrame(reader, referenceFrames(path), 47); // 1.88 s to 1.92 s
}

TEST_F(VideoReader, AJobOutlivesItsReaderOnItsOwnShare)
{
    const QString path = makeReaderClip("outlive.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const auto done = WinEvent::create();
    {
        ReaderPoolGate gate;
        ASSERT_TRUE(gate.isHolding());
        auto reader = std::make_unique<mfreadervideo>(path);
        ASSERT_EQ(reader->open(), S_OK);
        EXPECT_EQ(reader->requestFrame(ticks(1), done, true), 0);
        // The owner gives up on the queued job: what the job uses stays alive with it.
        reader->close();
        EXPECT_TRUE(reader->path().isEmpty());
        reader.reset();
    }
    EXPECT_TRUE(done->wait(ReaderWaitMs));
}

// Decoder engine "11". The build machines have no VA-API render node: there this case stops at
// the skip below after the bridge failed to make the device, and the frames are decoded on the
// CPU exactly as the cases above check. On a machine with a working render node it decodes the
// same position on the hardware and on the CPU and compares the two pictures.
TEST_F(VideoReader, HardwareDecodingWhereARenderNodeWorks)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    mfvideohelper2 bridge(gl.device(), QSize(320, 180));
    AVBufferRef *device = nullptr;
    if (FAILED(bridge.dxgiDeviceManager(&device)))
        GTEST_SKIP() << "no working VA-API render node";
    const QString path = makeReaderClip("hw.mp4", {"-c:v", "libx264", "-g", "12", "-pix_fmt", "yuv420p"});
    mfreadervideo hardware(path, device, -1, false);
    mfreadervideo software(path, device, -1, true);
    av_buffer_unref(&device);
    EXPECT_FALSE(hardware.softwareDecoding());
    EXPECT_TRUE(software.softwareDecoding());
    ASSERT_EQ(hardware.open(), S_OK);
    ASSERT_EQ(software.open(), S_OK);
    ASSERT_TRUE(requestAndWait(hardware, ticks(1.3)));
    ASSERT_TRUE(requestAndWait(software, ticks(1.3)));
    if (!hardware.decodesInHardware())
        GTEST_SKIP() << "the render node does not decode H.264";
    VideoSample fromHardware;
    VideoSample fromSoftware;
    ASSERT_EQ(hardware.currentSample(fromHardware), S_OK);
    ASSERT_EQ(software.currentSample(fromSoftware), S_OK);
    EXPECT_LE(kvtest::maxChannelDifference(bridge.sampleToImage(fromHardware.get(), QSize(), true),
                                           bridge.sampleToImage(fromSoftware.get(), QSize(), true)),
              12);
}

} // namespace
