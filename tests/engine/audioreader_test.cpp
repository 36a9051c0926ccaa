// The FFmpeg audio reader on files of every codec the editor meets, made by the test with the ffmpeg
// program, checked sample by sample against what the ffmpeg program decodes from the same files.

#include "engine/audio/createaudioreader.h"
#include "engine/audio/ffreaderaudio.h"
#include "tests/support/mediafiles.h"
#include "tests/support/rawaudio.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t AudioTicksPerSecond = 10000000;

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

// Test names and CTest names show the codec, not the bytes of the record.
void PrintTo(const Codec &codec, std::ostream *out)
{
    *out << codec.name;
}

class AudioReader : public ::testing::TestWithParam<Codec>
{
protected:
    void SetUp() override
    {
        const MadeFile &made = madeFile(GetParam());
        ASSERT_FALSE(made.path.isEmpty()) << "the ffmpeg program did not make or decode " << GetParam().file;
        m_path = made.path;
        m_reference = made.reference;
    }

    struct MadeFile
    {
        QString path; // empty when the ffmpeg program could not make the file or decode it
        QVector<float> reference;
    };

    // The codec's file and the ffmpeg program's decode of it, made once a process: the cases only
    // read them.
    static const MadeFile &madeFile(const Codec &codec)
    {
        static QTemporaryDir dir;
        static std::map<std::string, MadeFile> made;
        const auto found = made.find(codec.name);
        if (found != made.end())
            return found->second;
        MadeFile file;
        const QString path = dir.filePath(codec.file);
        if (dir.isValid() && kvtest::runFfmpeg(Source + codec.encode + QStringList{path})) {
            file.reference = kvtest::ffmpegFloatSamples({"-i", path});
            if (!file.reference.isEmpty())
                file.path = path;
        }
        return made.emplace(codec.name, file).first->second;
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
    // A seek asked for at the end takes the reader back from it.
    reader->setSeekPosition(0);
    EXPECT_FALSE(reader->isEndOfStream());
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
    for (const std::int64_t position :
         {std::int64_t(0), std::int64_t(500000), std::int64_t(7000000), std::int64_t(2000000)}) {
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
        const int first = int(position * rate / AudioTicksPerSecond) * 2;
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

INSTANTIATE_TEST_SUITE_P(Codecs, AudioReader,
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

// Reads until the end in blocks of blockFrames frames; every read stays within its capacity.
std::vector<float> readToEnd(IAudioReader &reader, int blockFrames)
{
    std::vector<float> samples;
    const std::size_t channels = std::size_t(reader.format().channels);
    std::vector<float> block(std::size_t(blockFrames) * channels + 1);
    for (int guard = 0; guard < 100000; ++guard) {
        constexpr float Guard = -1234.5f;
        block.back() = Guard;
        int frames = 0;
        const int result = reader.read(blockFrames, block.data(), (block.size() - 1) * sizeof(float), &frames);
        EXPECT_GE(result, 0);
        EXPECT_LE(frames, blockFrames);
        EXPECT_EQ(block.back(), Guard);
        samples.insert(samples.end(), block.begin(), block.begin() + std::ptrdiff_t(frames * channels));
        if (result != 0)
            break;
    }
    return samples;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Streams whose frames change shape on the way, as files in the wild do: two files of the same codec
// one after the other, the second with fewer channels. The reader keeps the shape it opened with and
// remixes the later frames into it the way the ffmpeg program remixes the second file alone.
struct ShapeChange
{
    const char *name;
    QStringList first;  // ffmpeg arguments of the first part, from the lavfi input on
    QStringList second; // of the second part
    const char *suffix;
    int channels;      // what the file declares (its first part)
    int firstFrames;   // sample frames of the first part as decoded
    int skippedFrames; // of the second part left out of the comparison (the codec's overlap)
    float tolerance;
};

void PrintTo(const ShapeChange &change, std::ostream *out)
{
    *out << change.name;
}

class AudioReaderShapeChange : public ::testing::TestWithParam<ShapeChange>
{
};

TEST_P(AudioReaderShapeChange, ReadsEveryFrameByItsOwnChannelsAndRemixesItToTheOpenLayout)
{
    const ShapeChange &change = GetParam();
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.") + change.suffix);
    const QString second = dir.filePath(QStringLiteral("second.") + change.suffix);
    const QString joined = dir.filePath(QStringLiteral("joined.") + change.suffix);
    ASSERT_TRUE(kvtest::runFfmpeg(change.first + QStringList{first}));
    ASSERT_TRUE(kvtest::runFfmpeg(change.second + QStringList{second}));
    QFile out(joined);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(fileBytes(first) + fileBytes(second));
    out.close();

    const std::unique_ptr<IAudioReader> reader = createAudioReader(joined);
    ASSERT_TRUE(reader);
    const int channels = reader->format().channels;
    ASSERT_EQ(channels, change.channels);
    const std::vector<float> samples = readToEnd(*reader, 1000);
    EXPECT_TRUE(reader->isEndOfStream());

    // The second part as the ffmpeg program decodes it alone and spreads it over the same layout.
    const QVector<float> reference = kvtest::ffmpegFloatSamples({"-i", second}, QString(), channels);
    ASSERT_FALSE(reference.isEmpty());
    const int compared = reference.size() - change.skippedFrames * channels;
    ASSERT_GT(compared, 0);
    const QVector<float> read(samples.begin(), samples.end());
    EXPECT_EQ(read.size(), change.firstFrames * channels + reference.size());
    EXPECT_LE(kvtest::maxAbsDifference(read, (change.firstFrames + change.skippedFrames) * channels, reference,
                                       change.skippedFrames * channels, compared),
              change.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AudioReaderShapeChange,
    ::testing::Values(
        // MP3 frames each say stereo or mono; 40 frames of 1152 samples come first.
        ShapeChange{"Mp3StereoThenMono",
                    {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1", "-c:a",
                     "libmp3lame", "-write_xing", "0", "-id3v2_version", "0"},
                    {"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*880*t):s=44100:d=1", "-c:a", "libmp3lame",
                     "-write_xing", "0", "-id3v2_version", "0"},
                    "mp3",
                    2,
                    40 * 1152,
                    2 * 1152,
                    1e-4f},
        // A FLAC stream of eight channels whose later frames hold one: the header says eight.
        ShapeChange{"FlacEightChannelsThenMono",
                    {"-f", "lavfi", "-i", "aevalsrc=0.1|0.2|0.3|0.4|0.5|0.6|0.7|0.8:s=44100:d=0.3", "-c:a", "flac"},
                    {"-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*880*t):s=44100:d=0.5", "-c:a", "flac"},
                    "flac",
                    8,
                    13230,
                    0,
                    1e-6f}),
    [](const ::testing::TestParamInfo<ShapeChange> &info) { return std::string(info.param.name); });

// Media time 0 is the start of the container. A file whose sound starts after its picture keeps the
// offset: the reader gives silence up to the stream's first sample, then the stream as the ffmpeg
// program decodes it. Where the stream starts comes from ffprobe, as a player reads it.
struct LateSound
{
    const char *name;
    const char *file;
    QStringList encode;
    int stampFrames; // what the container's time stamps may be off by, in sample frames
};

void PrintTo(const LateSound &late, std::ostream *out)
{
    *out << late.name;
}

class AudioReaderMediaOrigin : public ::testing::TestWithParam<LateSound>
{
};

double startSeconds(const QJsonObject &object)
{
    return object.value("start_time").toString().toDouble();
}

TEST_P(AudioReaderMediaOrigin, SoundStartingAfterThePictureKeepsItsPlace)
{
    const LateSound &late = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(late.file);
    ASSERT_TRUE(kvtest::runFfmpeg(QStringList{"-f", "lavfi", "-i", "color=c=black:s=64x36:r=30:d=1.5"} + late.encode +
                                  QStringList{"-c:v", "libx264", path}));
    const QJsonObject probe =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_format", "-show_streams", "-select_streams", "a"}))
            .object();
    const double lead = startSeconds(probe.value("streams").toArray().at(0).toObject()) -
                        startSeconds(probe.value("format").toObject());
    ASSERT_GT(lead, 0.05);
    const QVector<float> stream = kvtest::ffmpegFloatSamples({"-i", path, "-map", "0:a"});
    ASSERT_FALSE(stream.isEmpty());

    const std::unique_ptr<IAudioReader> reader = createAudioReader(path);
    ASSERT_TRUE(reader);
    const int rate = reader->format().sampleRate;
    const int channels = reader->format().channels;
    const int leadFrames = int(std::lround(lead * rate));
    const std::vector<float> samples = readToEnd(*reader, 1000);
    const QVector<float> read(samples.begin(), samples.end());
    ASSERT_EQ(read.size(), leadFrames * channels + stream.size());
    EXPECT_EQ(kvtest::maxAbsDifference(read, 0, QVector<float>(leadFrames * channels, 0.0f), 0, leadFrames * channels),
              0.0f);
    EXPECT_LE(kvtest::maxAbsDifference(read, leadFrames * channels, stream, 0, stream.size()), 1e-5f);

    // A seek into the silence, and one into the sound. Inside the file the reader goes by the
    // container's time stamps, which Matroska keeps in whole milliseconds.
    for (const double seconds : {lead / 2, lead + 0.3}) {
        SCOPED_TRACE(seconds);
        ASSERT_EQ(reader->seek(std::int64_t(seconds * AudioTicksPerSecond)), 0);
        const std::vector<float> after = readToEnd(*reader, 1000);
        const int first = int(std::lround(seconds * rate));
        const QVector<float> rest(after.begin(), after.end());
        EXPECT_NEAR(rest.size(), read.size() - first * channels, late.stampFrames * channels);
        const int compared =
            std::min(rest.size(), read.size() - (first + late.stampFrames) * channels) - late.stampFrames * channels;
        int bestShift = 0;
        float best = std::numeric_limits<float>::max();
        for (int shift = -late.stampFrames; shift <= late.stampFrames; ++shift) {
            const float difference = kvtest::maxAbsDifference(rest, late.stampFrames * channels, read,
                                                              (first + late.stampFrames + shift) * channels, compared);
            if (difference < best) {
                best = difference;
                bestShift = shift;
            }
        }
        // A lossy decoder that starts inside the file settles to within a little of its decode from the
        // start; one sample frame off would differ by 0.03 here.
        EXPECT_LE(best, 1e-3f) << "off by " << bestShift << " sample frames";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioReaderMediaOrigin,
                         ::testing::Values(LateSound{"AacHalfASecondLateInMp4",
                                                     "late.mp4",
                                                     {"-itsoffset", "0.5", "-f", "lavfi", "-i",
                                                      "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1", "-c:a", "aac"},
                                                     0},
                                           LateSound{"AacEightyMillisecondsLateInMp4",
                                                     "late.mp4",
                                                     {"-itsoffset", "0.08", "-f", "lavfi", "-i",
                                                      "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=1", "-c:a", "aac"},
                                                     0},
                                           LateSound{"Mp3HalfASecondLateInMatroska",
                                                     "late.mkv",
                                                     {"-itsoffset", "0.5", "-f", "lavfi", "-i",
                                                      "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=1", "-c:a", "libmp3lame"},
                                                     44 / 2}),
                         [](const ::testing::TestParamInfo<LateSound> &info) { return std::string(info.param.name); });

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

// A sound that starts before the picture by less than one of its frames holds only its encoder's
// delay there: the 481 samples of FFmpeg's MPEG audio in a program stream, or in a WebM the Opus
// pre-skip by which the muxer moves the picture. Media time 0 is the picture's start, and the reader
// gives the sound as the ffmpeg program decodes it from that point on. Where the picture and the
// first sample heard lie comes from ffprobe's decode, as a player reads them.
struct EarlySound
{
    const char *name;
    const char *file;
    QStringList encode;
};

void PrintTo(const EarlySound &early, std::ostream *out)
{
    *out << early.name;
}

class AudioReaderEarlySound : public ::testing::TestWithParam<EarlySound>
{
};

double firstDecodedSeconds(const QString &path, const char *stream)
{
    const QJsonArray frames =
        QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-select_streams", stream, "-show_frames", "-read_intervals",
                                                           "%+#1", "-show_entries", "frame=pts_time"}))
            .object()
            .value("frames")
            .toArray();
    return frames.isEmpty() ? -1.0 : frames.first().toObject().value("pts_time").toString().toDouble();
}

TEST_P(AudioReaderEarlySound, TheEncodersDelayBeforeThePictureIsNotPlayed)
{
    const EarlySound &early = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(early.file);
    ASSERT_TRUE(kvtest::runFfmpeg(QStringList{"-f", "lavfi", "-i", "color=c=black:s=64x48:r=25:d=1", "-f", "lavfi",
                                              "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=1"} +
                                  early.encode + QStringList{path}));
    const double lead = firstDecodedSeconds(path, "v:0") - firstDecodedSeconds(path, "a:0");
    ASSERT_GT(lead, 0.001);
    ASSERT_LT(lead, 0.02);
    const QVector<float> stream = kvtest::ffmpegFloatSamples({"-i", path, "-map", "0:a"});
    ASSERT_FALSE(stream.isEmpty());

    const std::unique_ptr<IAudioReader> reader = createAudioReader(path);
    ASSERT_TRUE(reader);
    const int channels = reader->format().channels;
    const int skipped = int(std::lround(lead * reader->format().sampleRate)) * channels;
    const std::vector<float> samples = readToEnd(*reader, 1000);
    const QVector<float> read(samples.begin(), samples.end());
    ASSERT_EQ(read.size(), stream.size() - skipped);
    // Sixteen-bit samples converted apart may differ by a step (3e-5); one sample frame off would
    // differ by 0.03 here.
    EXPECT_LE(kvtest::maxAbsDifference(read, 0, stream, skipped, read.size()), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Files, AudioReaderEarlySound,
                         ::testing::Values(EarlySound{"Mp2InAProgramStream",
                                                      "camera.mpg",
                                                      {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpeg"}},
                                           EarlySound{"OpusInWebm",
                                                      "browser.webm",
                                                      {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                                       "-c:a", "libopus"}}),
                         [](const ::testing::TestParamInfo<EarlySound> &info) { return std::string(info.param.name); });
