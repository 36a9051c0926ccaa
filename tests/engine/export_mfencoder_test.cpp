// MP4 writing on real encoders: the files are read back with ffprobe and decoded by the ffmpeg
// program.

#include "engine/audio/audiosample.h"
#include "engine/export/mfencoder.h"
#include "tests/engine/exportmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace exporttest;

namespace {

constexpr int Width = 320;
constexpr int Height = 180;
constexpr int Mp4FrameRate = 30;
constexpr int AudioBufferSamples = 1024;
constexpr qint64 Mp4TicksPerSecond = 10000000;

struct WriteResult
{
    HRESULT begin = E_FAIL;
    HRESULT firstFailure = S_OK;
    HRESULT finalize = E_FAIL;
    // The output path before and after the commit that follows a good finalize.
    bool existedBeforeCommit = false;
    bool committed = false;
    qint64 audioSamples = 0;
};

// Feeds frames and audio in the export's order: a frame whenever the audio has got ahead of the
// video, else one audio buffer, until both cover `frames` frames.
WriteResult writeMp4(mfencoder &encoder, int frames, int videoBitRate = h264BitRate({Width, Height}, Mp4FrameRate, 2))
{
    WriteResult result;
    encoder.setFrameSize(Width, Height);
    encoder.setFrameRate(Mp4FrameRate);
    encoder.setVideoBitRate(videoBitRate);
    audioformat format; // the export's: 16-bit integer stereo at 48 kHz
    format.sampleType = audioformat::IntegerSamples;
    encoder.setAudioFormat(format);
    result.begin = encoder.beginWriting(true);
    if (FAILED(result.begin))
        return result;
    const qint64 period = Mp4TicksPerSecond / Mp4FrameRate;
    const qint64 endTicks = frames * period;
    qint64 videoTicks = 0;
    int frameIndex = 0;
    while (frameIndex < frames || result.audioSamples * Mp4TicksPerSecond / 48000 < endTicks) {
        const qint64 audioTicks = result.audioSamples * Mp4TicksPerSecond / 48000;
        HRESULT hr = S_OK;
        if ((audioTicks > videoTicks || audioTicks >= endTicks) && frameIndex < frames) {
            const QImage picture = movingPicture(Width, Height, frameIndex);
            hr = encoder.writeVideoFrame(videoTicks, period, picture.constBits());
            videoTicks += period;
            ++frameIndex;
        } else {
            const QVector<int16_t> pcm = stereoPcm(result.audioSamples, AudioBufferSamples);
            const std::size_t bytes = std::size_t(pcm.size()) * sizeof(int16_t);
            const audiosamplePtr sample =
                audiosample::create(audioTicks, AudioBufferSamples * Mp4TicksPerSecond / 48000, bytes);
            std::memcpy(sample->data(), pcm.constData(), bytes);
            sample->setLength(bytes);
            hr = encoder.writeAudioSample(*sample);
            result.audioSamples += AudioBufferSamples;
        }
        if (FAILED(hr) && SUCCEEDED(result.firstFailure))
            result.firstFailure = hr;
    }
    result.finalize = encoder.finalize();
    return result;
}

// As the export ends a good file: finalized, then given its name.
WriteResult writeMp4Named(mfencoder &encoder, const QString &path, int frames,
                          int videoBitRate = h264BitRate({Width, Height}, Mp4FrameRate, 2))
{
    WriteResult result = writeMp4(encoder, frames, videoBitRate);
    result.existedBeforeCommit = QFileInfo::exists(path);
    result.committed = SUCCEEDED(result.finalize) && encoder.commit();
    return result;
}

void writeMp4TestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readMp4TestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files of a folder, temporaries included.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QJsonObject mp4StreamOfType(const QJsonArray &streams, const QString &type)
{
    for (const QJsonValue &stream : streams) {
        if (stream.toObject().value("codec_type").toString() == type)
            return stream.toObject();
    }
    return {};
}

class ExportMp4 : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

TEST_F(ExportMp4, WritesHighProfileBt709AndAacWithTheIndexInFront)
{
    const QString file = path("out.mp4");
    mfencoder encoder(file);
    encoder.setUseHardware(false);
    const int frames = 45;
    const WriteResult written = writeMp4Named(encoder, file, frames);
    ASSERT_EQ(written.begin, S_OK);
    EXPECT_EQ(written.firstFailure, S_OK);
    ASSERT_EQ(written.finalize, S_OK);
    EXPECT_FALSE(encoder.hasBegun());
    // The name is taken by the commit alone, and only the named file is left.
    EXPECT_FALSE(written.existedBeforeCommit);
    ASSERT_TRUE(written.committed);
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{"out.mp4"});

    const QJsonArray streams = probeStreams(file);
    const QJsonObject video = mp4StreamOfType(streams, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("profile").toString(), "High");
    EXPECT_EQ(video.value("pix_fmt").toString(), "yuv420p");
    EXPECT_EQ(video.value("color_range").toString(), "tv");
    EXPECT_EQ(video.value("color_space").toString(), "bt709");
    EXPECT_EQ(video.value("color_transfer").toString(), "bt709");
    EXPECT_EQ(video.value("color_primaries").toString(), "bt709");
    EXPECT_EQ(video.value("width").toInt(), Width);
    EXPECT_EQ(video.value("height").toInt(), Height);
    EXPECT_EQ(video.value("r_frame_rate").toString(), "30/1");
    EXPECT_EQ(video.value("nb_read_frames").toString().toInt(), frames);

    const QJsonObject audio = mp4StreamOfType(streams, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    EXPECT_EQ(audio.value("profile").toString(), "LC");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    const int audioBitRate = audio.value("bit_rate").toString().toInt();
    EXPECT_GT(audioBitRate, 192000 * 8 / 10);
    EXPECT_LT(audioBitRate, 192000 * 12 / 10);

    // Every frame and every sample handed in comes back, the last ones included.
    const QVector<int64_t> pts = framePts(file, "video");
    ASSERT_EQ(pts.size(), frames);
    EXPECT_EQ(pts.first(), 0);
    for (int i = 1; i < pts.size(); ++i)
        EXPECT_GT(pts[i], pts[i - 1]) << "frame " << i;
    EXPECT_EQ(decodedAudioSamples(file), written.audioSamples);
    const QVector<int64_t> audioPts = framePts(file, "audio");
    ASSERT_FALSE(audioPts.isEmpty());
    EXPECT_EQ(audioPts.first(), 0);

    const QStringList boxes = topLevelBoxes(file);
    ASSERT_TRUE(boxes.contains("moov") && boxes.contains("mdat")) << boxes.join(',').toStdString();
    EXPECT_LT(boxes.indexOf("moov"), boxes.indexOf("mdat"));
    EXPECT_TRUE(decodesCleanly(file));
}

TEST_F(ExportMp4, HardwareOptionFallsBackToSoftwareWithoutAWorkingDevice)
{
    const QString file = path("hardware.mp4");
    mfencoder encoder(file);
    encoder.setUseHardware(true);
    const WriteResult written = writeMp4Named(encoder, file, 10);
    ASSERT_EQ(written.begin, S_OK);
    EXPECT_EQ(written.finalize, S_OK);
    // Either the render node encodes, or the writer says it could not and x264 took over.
    EXPECT_NE(encoder.usesHardwareEncoder(), encoder.hardwareFailed());
    EXPECT_EQ(mp4StreamOfType(probeStreams(file), "video").value("nb_read_frames").toString().toInt(), 10);
    EXPECT_TRUE(decodesCleanly(file));
    if (!encoder.usesHardwareEncoder())
        GTEST_SKIP() << "no working VA-API device here; the software path was checked";
}

TEST_F(ExportMp4, FullDiskFailsTheWritesAndTheFinalisationAndLeavesTheEarlierFile)
{
    const QString file = path("full.mp4");
    writeMp4TestFile(file, "an earlier export");
    {
        mfencoder encoder(file);
        encoder.setUseHardware(false);
        WriteResult written;
        {
            // FFmpeg buffers 256 KiB of output before it writes: a high rate gets past that quickly.
            FileSizeLimit limit(16 * 1024);
            written = writeMp4(encoder, 60, 8000000);
        }
        ASSERT_EQ(written.begin, S_OK);
        EXPECT_TRUE(FAILED(written.firstFailure));
        EXPECT_TRUE(FAILED(written.finalize));
        EXPECT_EQ(encoder.fileError(), EFBIG);
        EXPECT_FALSE(encoder.commit());
        EXPECT_EQ(filesIn(m_dir.path()).size(), 2); // the earlier file and the temporary
    }
    // The writer took its temporary with it; the earlier file is as it was.
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{"full.mp4"});
    EXPECT_EQ(readMp4TestFile(file), QByteArray("an earlier export"));
}

TEST_F(ExportMp4, BeginningFailsWhereTheFileCannotBeCreated)
{
    mfencoder encoder(path("missing/folder/out.mp4"));
    encoder.setUseHardware(false);
    encoder.setFrameSize(Width, Height);
    EXPECT_TRUE(FAILED(encoder.beginWriting(true)));
    EXPECT_EQ(encoder.fileError(), ENOENT);
    EXPECT_EQ(encoder.finalize(), S_FALSE);
    EXPECT_FALSE(encoder.commit());
    const uchar pixel[4] = {};
    EXPECT_TRUE(FAILED(encoder.writeVideoFrame(0, 0, pixel)));
}

} // namespace
