// The FFmpeg audio reader on files of every codec the editor meets, made by the test with the ffmpeg
// program, checked sample by sample against what the ffmpeg program decodes from the same files.

#include "engine/audio/createaudioreader.h"
#include "engine/audio/ffreaderaudio.h"
#include "tests/support/mediafiles.h"
#include "tests/support/rawaudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t TicksPerSecond = 10000000;

// Two different tones, so that a channel swap or a misplaced seek shows.
const QStringList Source{"-f", "lavfi", "-i",
                         "aevalsrc=exprs=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*(300+400*t)*t):s=44100:d=1.5"};

struct Codec
{
    const char *name;
    const char *file;
    QStringList encode;
    int sampleRate;
    float tolerance; // the integer formats differ by the 32767 / 32768 scale only
};

class AudioReader : public ::testing::TestWithParam<Codec>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(GetParam().file);
        ASSERT_TRUE(kvtest::runFfmpeg(Source + GetParam().encode + QStringList{m_path}));
        m_reference = kvtest::ffmpegFloatSamples({"-i", m_path});
        ASSERT_FALSE(m_reference.isEmpty());
    }

    // Reads until the end in blocks of blockFrames frames.
    static std::vector<float> readAll(IAudioReader &reader, int blockFrames)
    {
        std::vector<float> samples;
        std::vector<float> block(static_cast<std::size_t>(blockFrames) * reader.format().channels);
        for (int guard = 0; guard < 100000; ++guard) {
            int frames = 0;
            const int result = reader.read(blockFrames, block.data(), block.size() * sizeof(float), &frames);
            EXPECT_GE(result, 0);
            samples.insert(samples.end(), block.begin(), block.begin() + frames * reader.format().channels);
            if (result != 0)
                break;
        }
        return samples;
    }

    QTemporaryDir m_dir;
    QString m_path;
    QVector<float> m_reference;
};

TEST_P(AudioReader, DeliversTheWholeFileAsFloatFrames)
{
    const std::unique_ptr<IAudioReader> reader = createAudioReader(m_path);
    ASSERT_TRUE(reader);
    const audioformat format = reader->format();
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.channelLayout, 3);
    EXPECT_EQ(format.bitsPerSample, 32);
    EXPECT_EQ(format.blockAlign, 8);
    EXPECT_EQ(format.sampleType, audioformat::FloatSamples);
    EXPECT_EQ(format.sampleRate, GetParam().sampleRate);
    EXPECT_NEAR(reader->durationTicks(), 15000000, 600000);

    const std::vector<float> samples = readAll(*reader, 1000);
    EXPECT_TRUE(reader->isEndOfStream());
    ASSERT_EQ(int(samples.size()), m_reference.size());
    const QVector<float> read = QVector<float>(samples.begin(), samples.end());
    EXPECT_LE(kvtest::maxAbsDifference(read, 0, m_reference, 0, m_reference.size()), GetParam().tolerance);
}

TEST_P(AudioReader, SeeksToTheSampleFrameOfThePosition)
{
    const std::unique_ptr<IAudioReader> reader = createAudioReader(m_path);
    ASSERT_TRUE(reader);
    const int rate = reader->format().sampleRate;
    // Below 0.1 s the container lands at 0; further in it lands 0.1 s early and decodes forward.
    for (const std::int64_t position : {std::int64_t(0), std::int64_t(500000), std::int64_t(7000000),
                                        std::int64_t(2000000)}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(reader->seek(position), 0);
        std::vector<float> block(2048 * 2);
        int frames = 0;
        int total = 0;
        while (total < 2048) {
            ASSERT_GE(reader->read(2048 - total, block.data() + total * 2, (2048 - total) * 8, &frames), 0);
            total += frames;
        }
        const QVector<float> read(block.begin(), block.end());
        const int first = int(position * rate / TicksPerSecond) * 2;
        EXPECT_LE(kvtest::maxAbsDifference(read, 0, m_reference, first, 4096), GetParam().tolerance * 10);
    }
}

TEST_P(AudioReader, APendingSeekRunsAtTheNextReadAndANewReaderStartsAtTheBeginning)
{
    const std::unique_ptr<IAudioReader> reader = createAudioReader(m_path);
    ASSERT_TRUE(reader);
    std::vector<float> block(256 * 2);
    int frames = 0;
    ASSERT_GE(reader->read(256, block.data(), block.size() * 4, &frames), 0);
    ASSERT_GT(frames, 0);
    EXPECT_LE(kvtest::maxAbsDifference(QVector<float>(block.begin(), block.begin() + frames * 2), 0, m_reference, 0,
                                       frames * 2),
              GetParam().tolerance);

    reader->setSeekPosition(10000000);
    const int rate = reader->format().sampleRate;
    ASSERT_GE(reader->read(256, block.data(), block.size() * 4, &frames), 0);
    ASSERT_GT(frames, 0);
    EXPECT_LE(kvtest::maxAbsDifference(QVector<float>(block.begin(), block.begin() + frames * 2), 0, m_reference,
                                       rate * 2, frames * 2),
              GetParam().tolerance * 10);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, AudioReader,
    ::testing::Values(Codec{"AacInMp4", "aac.m4a", {"-c:a", "aac"}, 44100, 1e-5f},
                      Codec{"AacAdts", "aac.aac", {"-c:a", "aac", "-f", "adts"}, 44100, 1e-5f},
                      Codec{"Mp3", "tone.mp3", {"-c:a", "libmp3lame"}, 44100, 1e-5f},
                      Codec{"Opus", "tone.opus", {"-c:a", "libopus"}, 48000, 1e-5f},
                      Codec{"Vorbis", "tone.ogg", {"-c:a", "libvorbis"}, 44100, 1e-5f},
                      Codec{"Flac", "tone.flac", {"-c:a", "flac"}, 44100, 1e-4f},
                      Codec{"Ac3", "tone.ac3", {"-c:a", "ac3", "-ar", "48000"}, 48000, 1e-5f},
                      Codec{"PcmWav", "tone.wav", {"-c:a", "pcm_s16le"}, 44100, 1e-4f}),
    [](const ::testing::TestParamInfo<Codec> &info) { return std::string(info.param.name); });

// Ten and sixteen channels: wider sample frames than any fixed scratch size would assume.
class AudioReaderChannels : public ::testing::TestWithParam<int>
{
};

TEST_P(AudioReaderChannels, NeverWritesPastTheCapacityAndKeepsItsPlaceWhenNothingFits)
{
    const int channels = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("wide.wav");
    QStringList values;
    for (int k = 0; k < channels; ++k)
        values << QString::number((k + 1) * 0.05, 'f', 2);
    ASSERT_TRUE(kvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "aevalsrc=exprs=" + values.join('|') + ":s=48000:d=0.2", "-c:a", "pcm_f32le", path}));
    const std::unique_ptr<IAudioReader> reader = createAudioReader(path);
    ASSERT_TRUE(reader);
    const audioformat format = reader->format();
    ASSERT_EQ(format.channels, channels);
    EXPECT_EQ(format.blockAlign, channels * 4);
    // A WAVE file without a speaker mask means the first speakers in mask order.
    EXPECT_EQ(format.channelLayout, (1 << channels) - 1);

    constexpr std::uint8_t Guard = 0xA5;
    std::vector<std::uint8_t> memory(4096, Guard);
    int frames = -1;
    // Less than one sample frame fits: nothing is written and nothing is lost.
    ASSERT_EQ(reader->read(1024, memory.data(), format.blockAlign - 1, &frames), 0);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(memory[0], Guard);
    // Two and a half frames fit: two are written, the byte after them is untouched.
    const std::size_t capacity = format.blockAlign * 5 / 2;
    ASSERT_EQ(reader->read(1024, memory.data(), capacity, &frames), 0);
    ASSERT_EQ(frames, 2);
    for (std::size_t i = std::size_t(format.blockAlign) * 2; i < memory.size(); ++i)
        ASSERT_EQ(memory[i], Guard) << i;
    float first[16];
    std::memcpy(first, memory.data(), sizeof(float) * channels);
    for (int k = 0; k < channels; ++k)
        EXPECT_NEAR(first[k], (k + 1) * 0.05, 1e-6) << k;
}

INSTANTIATE_TEST_SUITE_P(Wide, AudioReaderChannels, ::testing::Values(10, 16));

TEST(AudioReaderFailures, FilesWithoutDecodableSoundGiveNoReader)
{
    QTemporaryDir dir;
    const QString video = dir.filePath("picture.mp4");
    ASSERT_TRUE(kvtest::runFfmpeg({"-f", "lavfi", "-i", "color=size=320x180:duration=0.2", "-c:v", "mpeg4", video}));
    const QString text = dir.filePath("notes.mp3");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a sound at all");
    file.close();
    EXPECT_FALSE(createAudioReader(video));
    EXPECT_FALSE(createAudioReader(text));
    EXPECT_FALSE(createAudioReader(dir.filePath("missing.wav")));

    ffreaderaudio reader;
    EXPECT_LT(reader.open(video), 0);
    EXPECT_FALSE(reader.hasAudio());
    EXPECT_FALSE(reader.isOpened());
    int frames = -1;
    float block[8];
    EXPECT_LT(reader.read(2, block, sizeof block, &frames), 0);
    EXPECT_EQ(frames, 0);
}

} // namespace
