// The "webm" and "mp3" writer on real encoders: the files are read back with ffprobe, their VP8
// frame headers parsed, and decoded by the ffmpeg program.

#include "engine/export/ffmpegencoder.h"
#include "tests/engine/exportmedia.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

using namespace exporttest;

namespace {

constexpr int FrameRate = 30;
constexpr qint64 FfmpegTicksPerSecond = 10000000;

struct Feed
{
    bool opened = false;
    bool allWritesSucceeded = true;
    bool finished = false;
    // The path before and after the commit that follows a good finish.
    bool existedBeforeCommit = false;
    bool committed = false;
    qint64 audioSamples = 0;
    int audioFrameSize = 0;
};

// Drives the writer the way the export does: a frame at t whenever the audio time A has passed
// it, else one codec frame of audio; positions in 100-ns ticks, frames handed in whole milliseconds.
Feed feed(ffmpegencoder &encoder, int frames, qint64 audioSamplesWanted)
{
    Feed result;
    result.opened = encoder.open();
    if (!result.opened)
        return result;
    result.audioFrameSize = encoder.audioFrameSize();
    const qint64 period = FfmpegTicksPerSecond / FrameRate;
    qint64 videoTicks = 0;
    int frameIndex = 0;
    const int width = encoder.width();
    const int height = encoder.height();
    for (;;) {
        const qint64 audioTicks = result.audioSamples * FfmpegTicksPerSecond / 48000;
        const bool audioLeft = result.audioFrameSize > 0 && result.audioSamples < audioSamplesWanted;
        const bool videoLeft = frameIndex < frames;
        if (!audioLeft && !videoLeft)
            break;
        bool ok = true;
        if (videoLeft && (audioTicks > videoTicks || !audioLeft)) {
            ok = encoder.writeVideoFrame(movingPicture(width, height, frameIndex), videoTicks / 10000);
            videoTicks += period;
            ++frameIndex;
        } else {
            const QVector<int16_t> pcm = stereoPcm(result.audioSamples, result.audioFrameSize);
            const auto *bytes = reinterpret_cast<const uint8_t *>(pcm.constData());
            ok = encoder.writeAudioFrame(&bytes, result.audioFrameSize);
            result.audioSamples += result.audioFrameSize;
        }
        result.allWritesSucceeded = result.allWritesSucceeded && ok;
    }
    result.finished = encoder.finish();
    result.existedBeforeCommit = QFileInfo::exists(encoder.path());
    result.committed = result.finished && encoder.commit();
    return result;
}

QJsonObject streamOfType(const QJsonArray &streams, const QString &type)
{
    for (const QJsonValue &stream : streams) {
        if (stream.toObject().value("codec_type").toString() == type)
            return stream.toObject();
    }
    return {};
}

void expectStrictlyRisingFromZero(const QVector<int64_t> &pts)
{
    ASSERT_FALSE(pts.isEmpty());
    EXPECT_EQ(pts.first(), 0);
    for (int i = 1; i < pts.size(); ++i)
        EXPECT_GT(pts[i], pts[i - 1]) << "frame " << i;
}

class ExportFfmpeg : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ExportFfmpeg, WebmHoldsVp8AndOpusWithEveryFrame)
{
    const QString file = path("out.webm");
    ffmpegencoder encoder;
    encoder.setPath(file);
    encoder.setWidth(321);
    encoder.setHeight(181);
    EXPECT_EQ(encoder.width(), 320);
    EXPECT_EQ(encoder.height(), 180);
    encoder.setFrameRate(FrameRate);
    encoder.setMode(ffmpegencoder::VideoAndAudio);
    encoder.setSampleRate(48000);
    encoder.setInputSampleFormat(1);
    encoder.setQuality(2);
    const int frames = 45;
    const Feed fed = feed(encoder, frames, 48000 * frames / FrameRate);
    ASSERT_TRUE(fed.opened);
    EXPECT_TRUE(fed.allWritesSucceeded);
    EXPECT_TRUE(fed.finished);
    EXPECT_EQ(encoder.width(), 640); // the defaults are back after finishing
    // The name is taken by the commit alone, and only the named file is left.
    EXPECT_FALSE(fed.existedBeforeCommit);
    ASSERT_TRUE(fed.committed);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.webm"});

    const QJsonArray streams = probeStreams(file);
    const QJsonObject video = streamOfType(streams, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "vp8");
    EXPECT_EQ(video.value("width").toInt(), 320);
    EXPECT_EQ(video.value("height").toInt(), 180);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "30/1");
    EXPECT_EQ(video.value("color_space").toString(), "bt709");
    EXPECT_EQ(video.value("color_range").toString(), "tv");
    EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), frames);
    const QJsonObject audio = streamOfType(streams, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "opus");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);

    const QVector<int64_t> videoPts = framePts(file, "video");
    EXPECT_EQ(videoPts.size(), frames);
    expectStrictlyRisingFromZero(videoPts);
    // Opus packets start with the encoder's priming (312 samples, 7 ms in WebM's millisecond
    // timestamps), which the stream's codec delay drops again: the first sound plays at 0.
    const QVector<int64_t> audioPts = packetPts(file, "audio");
    ASSERT_FALSE(audioPts.isEmpty());
    EXPECT_EQ(audioPts.first(), -7);
    EXPECT_TRUE(std::is_sorted(audioPts.begin(), audioPts.end()));
    EXPECT_EQ(std::adjacent_find(audioPts.begin(), audioPts.end()), audioPts.end());
    // The last audio frames were drained, not dropped.
    EXPECT_GE(decodedAudioSamples(file), fed.audioSamples - fed.audioFrameSize);
    EXPECT_TRUE(decodesCleanly(file));
}

TEST_F(ExportFfmpeg, Vp8QuantiserStaysWithinTheQualitysBounds)
{
    struct Case
    {
        int quality;
        int lowestIndex;  // the encoder's index for the quality's qmin
        int highestIndex; // and for its qmax
    };
    // libvpx maps the 0..63 quantiser scale onto its 0..127 index: 10 -> 12, 63 -> 127, 40 -> 59.
    const Case cases[] = {{0, 12, 127}, {3, 0, 59}};
    QVector<int> maxima;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quality);
        const QString file = path(QString("q%1.webm").arg(c.quality));
        ffmpegencoder encoder;
        encoder.setPath(file);
        encoder.setWidth(320);
        encoder.setHeight(180);
        encoder.setFrameRate(FrameRate);
        encoder.setMode(ffmpegencoder::VideoOnly);
        encoder.setQuality(c.quality);
        const Feed fed = feed(encoder, 20, 0);
        ASSERT_TRUE(fed.opened && fed.finished);
        const QVector<int> indices = vp8QuantiserIndices(file);
        ASSERT_EQ(indices.size(), 20);
        EXPECT_GE(*std::min_element(indices.begin(), indices.end()), c.lowestIndex);
        EXPECT_LE(*std::max_element(indices.begin(), indices.end()), c.highestIndex);
        maxima.append(*std::max_element(indices.begin(), indices.end()));
    }
    // Noise at the lowest rate needs coarser steps than the highest quality allows.
    EXPECT_GT(maxima[0], 59);
}

TEST_F(ExportFfmpeg, Mp3IsLame320kAt48k)
{
    const QString file = path("out.mp3");
    ffmpegencoder encoder;
    encoder.setPath(file);
    encoder.setMode(ffmpegencoder::AudioOnly);
    encoder.setSampleRate(48000);
    encoder.setInputSampleFormat(1);
    encoder.setQuality(2);
    const Feed fed = feed(encoder, 0, 48000);
    ASSERT_TRUE(fed.opened);
    EXPECT_EQ(fed.audioFrameSize, 1152);
    EXPECT_TRUE(fed.allWritesSucceeded);
    EXPECT_TRUE(fed.finished);
    EXPECT_FALSE(encoder.writeVideoFrame(movingPicture(16, 16, 0), 0));

    const QJsonArray streams = probeStreams(file);
    ASSERT_EQ(streams.size(), 1);
    const QJsonObject audio = streams.first().toObject();
    EXPECT_EQ(audio.value("codec_name").toString(), "mp3");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    EXPECT_EQ(audio.value("bit_rate").toString(), "320000");
    expectStrictlyRisingFromZero(packetPts(file, "audio"));
    EXPECT_EQ(decodedAudioSamples(file), fed.audioSamples);
    EXPECT_TRUE(decodesCleanly(file));
}

TEST_F(ExportFfmpeg, FullDiskFailsTheWritesAndTheFinish)
{
    struct Case
    {
        const char *name;
        ffmpegencoder::Mode mode;
        int frames;
        qint64 audioSamples;
    };
    // FFmpeg buffers 256 KiB before it writes: each case produces well over that.
    const Case cases[] = {{"full.webm", ffmpegencoder::VideoAndAudio, 60, 96000},
                          {"full.mp3", ffmpegencoder::AudioOnly, 0, 48000 * 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ffmpegencoder encoder;
        encoder.setPath(path(c.name));
        encoder.setWidth(640);
        encoder.setHeight(360);
        encoder.setFrameRate(FrameRate);
        encoder.setMode(c.mode);
        encoder.setQuality(3);
        Feed fed;
        {
            FileSizeLimit limit(16 * 1024);
            fed = feed(encoder, c.frames, c.audioSamples);
        }
        ASSERT_TRUE(fed.opened);
        EXPECT_FALSE(fed.allWritesSucceeded);
        EXPECT_FALSE(fed.finished);
        EXPECT_FALSE(fed.committed);
        EXPECT_EQ(encoder.fileError(), EFBIG);
    }
    // Nothing took the names, and the temporaries went with their writers.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportFfmpeg, OpenFailsForUnknownTypesAndMissingFolders)
{
    for (const QString &name : {QString("out.unknownext"), QString("missing/out.webm")}) {
        SCOPED_TRACE(name.toStdString());
        ffmpegencoder encoder;
        encoder.setPath(path(name));
        encoder.setMode(ffmpegencoder::VideoAndAudio);
        EXPECT_FALSE(encoder.open());
        EXPECT_EQ(encoder.fileError(), name.startsWith("missing") ? ENOENT : 0);
        EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_FALSE(encoder.writeVideoFrame(movingPicture(16, 16, 0), 0));
        EXPECT_FALSE(encoder.finish());
    }
}

} // namespace
