// The clip filter graph: the filter texts the mixer writes for a clip, and graphs built from them
// that convert and shape blocks of samples, checked against the ffmpeg program running the same text.

#include "engine/audio/audioeffect.h"
#include "engine/audio/audiofiltertext.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "tests/support/rawaudio.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <ostream>
#include <vector>

namespace {

using Properties = QHash<QString, QVariant>;

// One row of the text table. The name also becomes the test's suffix, so it must be unique and
// made only of characters GoogleTest accepts in test names.
struct TextCase
{
    const char *name;
    Properties properties;
    const char *text;
};

// Volume 100 writes no volume filter, so the rows built from this show the tempo steps alone.
Properties speed(double value)
{
    return {{PropertyKeys::Speed, value}, {PropertyKeys::Volume, 100}};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase. Failures then name the row.
void PrintTo(const TextCase &textCase, std::ostream *out)
{
    *out << textCase.name;
}

class AudioFilterText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(AudioFilterText, IsWrittenByteForByte)
{
    // Both sides are made std::string so that the contents are compared, not the addresses of two
    // character arrays.
    EXPECT_EQ(audioFilterText(GetParam().properties).toStdString(), std::string(GetParam().text));
}

// The tempo steps multiply up to the speed: 6 is 2.0 * sqrt(3) * sqrt(3), 10 is 2.0 * 2.0 *
// sqrt(2.5) * sqrt(2.5), and 0.25 is 0.5 twice. The order is fixed as volume, tempo, fades. A
// fade-out starts at clip duration less fade length, 4.25 - 1.50 = 2.75, and is held at 0.00 when
// the fade is the longer (2 - 3 s). Without a clip duration there is no such start, and no
// fade-out is written; a zero fade-in is left out too.
INSTANTIATE_TEST_SUITE_P(
    Clips, AudioFilterText,
    ::testing::Values(
        TextCase{"Plain", {{PropertyKeys::Volume, 100}, {PropertyKeys::Speed, 1.0}}, "asetpts=PTS/SR/TB"},
        TextCase{"Speed025", speed(0.25), "asetpts=PTS/SR/TB,atempo=sqrt(0.25),atempo=sqrt(0.25)"},
        TextCase{"Speed15", speed(1.5), "asetpts=PTS/SR/TB,atempo=1.50"},
        TextCase{"Speed3", speed(3), "asetpts=PTS/SR/TB,atempo=sqrt(3.00),atempo=sqrt(3.00)"},
        TextCase{"Speed6", speed(6), "asetpts=PTS/SR/TB,atempo=2.0,atempo=sqrt(3.00),atempo=sqrt(3.00)"},
        TextCase{"Speed10", speed(10), "asetpts=PTS/SR/TB,atempo=2.0,atempo=2.0,atempo=sqrt(2.50),atempo=sqrt(2.50)"},
        TextCase{"Volume150SpeedFadeIn",
                 {{PropertyKeys::Volume, 150},
                  {PropertyKeys::Speed, 3.0},
                  {PropertyKeys::FadeIn, QVariant::fromValue(Time::fromMsecs(1000))}},
                 "asetpts=PTS/SR/TB,volume=1.50,atempo=sqrt(3.00),atempo=sqrt(3.00),afade=t=in:st=0.0:d=1.00"},
        TextCase{"FadeOutEndsWithTheClip",
                 {{PropertyKeys::FadeOut, QVariant::fromValue(Time::fromMsecs(1500))},
                  {PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(4250))}},
                 "asetpts=PTS/SR/TB,afade=t=out:st=2.75:d=1.50"},
        TextCase{"FadeOutLongerThanTheClip",
                 {{PropertyKeys::FadeIn, QVariant::fromValue(Time::fromMsecs(250))},
                  {PropertyKeys::FadeOut, QVariant::fromValue(Time::fromMsecs(3000))},
                  {PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(2000))}},
                 "asetpts=PTS/SR/TB,afade=t=in:st=0.0:d=0.25,afade=t=out:st=0.00:d=3.00"},
        TextCase{"NoFadesWithoutLengthOrDuration",
                 {{PropertyKeys::FadeIn, QVariant::fromValue(Time())},
                  {PropertyKeys::FadeOut, QVariant::fromValue(Time::fromMsecs(1000))}},
                 "asetpts=PTS/SR/TB"}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

// A tone with a slow sweep, so that a shift in time or a wrong tempo shows.
std::vector<float> effectTone(int frames, int channels, int rate)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // Channels lie 110 Hz apart, so swapped or merged channels show as well. The pitch heard
        // is the derivative of the phase: channel 0 climbs from 220 Hz by 100 Hz each second.
        for (int k = 0; k < channels; ++k)
            samples[i * channels + k] = float(0.4 * std::sin(2 * M_PI * (220 + 110 * k + 50 * t) * t));
    }
    return samples;
}

// Pushes the whole block in pieces of blockFrames the way the mixer does, then zeros until nothing
// more comes, and collects every output frame.
std::vector<float> runGraph(audioeffect &graph, const std::vector<float> &input, int channels, int outputChannels,
                            int blockFrames, int tailBlocks)
{
    std::vector<float> output;
    // Sized by the output's channels, while the silence below is sized by the input's: the two
    // differ when the graph changes the layout. Pushes and pulls count frames, the vectors count
    // samples.
    std::vector<float> piece(static_cast<std::size_t>(blockFrames) * outputChannels);
    const int frames = int(input.size()) / channels;
    const std::vector<float> silence(static_cast<std::size_t>(blockFrames) * channels, 0.0f);
    auto drain = [&]() {
        // One push can give more than one piece. At 22050 to 48000 Hz, 1024 frames in make about
        // 2229 out, which takes three pulls.
        while (graph.available() > 0) {
            const int got = graph.pull(piece.data(), blockFrames);
            output.insert(output.end(), piece.begin(), piece.begin() + got * outputChannels);
        }
    };
    for (int at = 0; at < frames; at += blockFrames) {
        // The last piece may be short: 88200 frames in blocks of 1024 end with one of 136.
        graph.push(input.data() + at * channels, std::min(blockFrames, frames - at));
        drain();
    }
    // The zeros push out what the filters still hold back. With tailBlocks 0 that remainder stays
    // in the graph and is missing from the result.
    for (int i = 0; i < tailBlocks; ++i) {
        graph.push(silence.data(), blockFrames);
        drain();
    }
    return output;
}

// Restores the process locale at the end of the scope, also when an ASSERT returns early, so that
// later tests don't inherit the decimal comma. It doesn't set the Russian locale itself; the test
// does that after making this object.
struct RussianNumbers
{
    // A null locale only asks for the current one. The name is copied because a later setlocale
    // call may overwrite the string returned.
    RussianNumbers() { m_previous = std::setlocale(LC_ALL, nullptr); }
    ~RussianNumbers() { std::setlocale(LC_ALL, m_previous.c_str()); }
    std::string m_previous;
};

// Speed 1.5, volume 150 and both fades, built while the whole process runs under a Russian locale
// (decimal comma), against the ffmpeg program running the same text under the C locale.
TEST(AudioEffect, ConfiguresUnderARussianLocaleAndMatchesTheFfmpegProgram)
{
    constexpr int Rate = 44100;
    const std::vector<float> input = effectTone(Rate * 2, 2, Rate);
    QTemporaryDir dir;
    const QString raw = dir.filePath("tone.f32");
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char *>(input.data()), qint64(input.size() * sizeof(float)));
    // Closed before the program runs, so that the buffered samples are in the file when it is
    // read.
    file.close();

    // The clip duration is the length after the tempo change: 2000 ms / 1.5 is 1333 ms. The
    // fade-out therefore starts near 0.93 s of the output, not of the input.
    const Properties properties{{PropertyKeys::Volume, 150},
                                {PropertyKeys::Speed, 1.5},
                                {PropertyKeys::FadeIn, QVariant::fromValue(Time::fromMsecs(300))},
                                {PropertyKeys::FadeOut, QVariant::fromValue(Time::fromMsecs(400))},
                                {PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(1333))}};
    // The text and the reference are both made before the locale changes; only building and
    // running the graph happens under the decimal comma.
    const QString text = audioFilterText(properties);
    const QVector<float> reference = kvtest::ffmpegFloatSamples(
        {"-f", "f32le", "-ar", QString::number(Rate), "-ac", "2", "-i", raw}, text, 2, 48000);
    ASSERT_FALSE(reference.isEmpty());

    RussianNumbers restore;
    // setlocale returns null and changes nothing when the locale is not installed; going on would
    // then test the comma not at all.
    ASSERT_TRUE(std::setlocale(LC_ALL, "ru_RU.UTF-8")) << "scripts/setup.sh generates the locale";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    audioeffect graph;
    graph.setStartOffset(0);
    graph.setInputFormat(audioformat::floatFormat(2, 3, Rate));
    graph.setOutputFormat(audioformat::floatFormat(2, 3, 48000));
    // The formats are set before configure, which returns a negative number on failure.
    ASSERT_GE(graph.configure(text), 0) << text.toStdString();
    const std::vector<float> output = runGraph(graph, input, 2, 2, 1024, 0);

    // The tempo filter keeps a window of input back, which the program flushes at the end of its
    // input and the graph gives only when fed further: compare what both have.
    const int compared = std::min<int>(int(output.size()), reference.size());
    // Two seconds at speed 1.5 make 64000 stereo frames, 128000 samples. At least 90 % of them,
    // 115200, must be there, or a nearly empty output would pass the comparison.
    EXPECT_GT(compared, 48000 * 2 * 2 / 1.5 * 0.9);
    EXPECT_LE(kvtest::maxAbsDifference(QVector<float>(output.begin(), output.end()), 0, reference, 0, compared), 1e-4);
    // The volume of 150 % shows in the middle, between the fades.
    float loudest = 0;
    // Indexes are interleaved samples: 48000 to 76800 is 0.5 s to 0.8 s, after the fade-in ends at
    // 0.3 s and before the fade-out begins.
    for (int i = 48000 * 2 * 5 / 10; i < 48000 * 2 * 8 / 10; ++i)
        loudest = std::max(loudest, std::fabs(output[i]));
    // The tone's peak of 0.4 times 1.5.
    EXPECT_NEAR(loudest, 0.6, 0.02);
}

TEST(AudioEffect, ConvertsRateAndLayoutAndPassesThroughOtherwise)
{
    constexpr int Rate = 22050;
    const std::vector<float> mono = effectTone(Rate, 1, Rate);
    audioeffect graph;
    graph.setInputFormat(audioformat::floatFormat(1, 4, Rate));
    graph.setOutputFormat(audioformat::floatFormat(2, 3, 48000));
    ASSERT_GE(graph.configure("asetpts=PTS/SR/TB"), 0);
    // Four blocks of silence follow, so that the resampler gives up the end of the tone and the
    // full second can be asked for below.
    const std::vector<float> output = runGraph(graph, mono, 1, 2, 1024, 4);
    ASSERT_GE(output.size(), std::size_t(48000 * 2));
    // Resampled to 48000 frames a second, the mono channel spread equally to both sides.
    double energyIn = 0, energyOut = 0;
    for (float v : mono)
        energyIn += double(v) * v;
    for (int i = 0; i < 48000; ++i) {
        EXPECT_FLOAT_EQ(output[i * 2], output[i * 2 + 1]) << i;
        energyOut += double(output[i * 2]) * output[i * 2];
    }
    // Mean squares are compared, as the two rates give different frame counts for the same second.
    // An equal-power spread scales each side by 1/sqrt(2), which halves the square: a sine of 0.4
    // has 0.08, each side 0.04, with 0.0016 allowed either way.
    EXPECT_NEAR(energyOut / 48000, energyIn / Rate / 2, energyIn / Rate * 0.02);

    // With the same format on both sides the samples come out unchanged.
    audioeffect same;
    const audioformat stereo = audioformat::floatFormat(2, 3, 48000);
    same.setInputFormat(stereo);
    same.setOutputFormat(stereo);
    ASSERT_GE(same.configure("asetpts=PTS/SR/TB"), 0);
    const std::vector<float> input = effectTone(4096, 2, 48000);
    const std::vector<float> passed = runGraph(same, input, 2, 2, 1024, 0);
    // No tail is pushed, so equal sizes also show that the graph holds nothing back when there is
    // nothing to convert.
    ASSERT_EQ(passed.size(), input.size());
    EXPECT_EQ(std::memcmp(passed.data(), input.data(), input.size() * sizeof(float)), 0);
}

TEST(AudioEffect, PullGivesOnlyWhatIsHeld)
{
    audioeffect graph;
    const audioformat stereo = audioformat::floatFormat(2, 3, 48000);
    graph.setInputFormat(stereo);
    graph.setOutputFormat(stereo);
    ASSERT_GE(graph.configure("asetpts=PTS/SR/TB"), 0);
    // A value the tone never takes, so that a pull from an empty graph that wrote anything would
    // show in out[0].
    std::vector<float> out(4096 * 2, -7.0f);
    EXPECT_EQ(graph.available(), 0);
    EXPECT_EQ(graph.pull(out.data(), 4096), 0);
    EXPECT_EQ(out[0], -7.0f);

    const std::vector<float> input = effectTone(1000, 2, 48000);
    ASSERT_EQ(graph.push(input.data(), 1000), 1000);
    EXPECT_EQ(graph.available(), 1000);
    EXPECT_EQ(graph.pull(out.data(), 300), 300);
    EXPECT_EQ(graph.available(), 700);
    // 300 stereo frames are 600 floats, so this continues right behind the first pull. It asks for
    // more than is held and gets the remaining 1000 - 300.
    EXPECT_EQ(graph.pull(out.data() + 600, 4096), 700);
    EXPECT_EQ(graph.available(), 0);
    EXPECT_EQ(graph.pull(out.data(), 4096), 0);
    // Both pulls together give the 1000 frames, 2000 floats, bit for bit. The empty pull before
    // this must have left the buffer alone.
    EXPECT_EQ(std::memcmp(out.data(), input.data(), 2000 * sizeof(float)), 0);

    // A seek drops the block being taken.
    ASSERT_EQ(graph.push(input.data(), 1000), 1000);
    EXPECT_EQ(graph.pull(out.data(), 10), 10);
    // Called with 990 frames of a partly taken block left, the state in which leftovers could be
    // heard after a seek.
    graph.discardOutput();
    EXPECT_EQ(graph.available(), 0);
}

TEST(AudioEffect, RefusesIntegerWidthsItCannotCarryAndBadText)
{
    audioformat wide = audioformat::floatFormat(2, 3, 48000);
    wide.sampleType = audioformat::IntegerSamples;
    wide.bitsPerSample = 24;
    // Two channels of three bytes: the format agrees with itself, so it is the width that is
    // refused.
    wide.blockAlign = 6;
    audioeffect graph;
    graph.setInputFormat(wide);
    graph.setOutputFormat(audioformat::floatFormat(2, 3, 48000));
    EXPECT_LT(graph.configure("asetpts=PTS/SR/TB"), 0);
    EXPECT_FALSE(graph.isConfigured());
    const float block[2] = {};
    // After a failed configure a push reports an error as well, so a caller that missed the first
    // one still gets a negative count.
    EXPECT_LT(graph.push(block, 1), 0);

    audioeffect broken;
    broken.setInputFormat(audioformat::floatFormat(2, 3, 48000));
    broken.setOutputFormat(audioformat::floatFormat(2, 3, 48000));
    // The first filter is valid; one unknown name makes the whole text fail.
    EXPECT_LT(broken.configure("asetpts=PTS/SR/TB,nosuchfilter=1"), 0);

    // 16-bit integer input is converted to the float mix.
    audioformat pcm = audioformat::floatFormat(2, 3, 48000);
    pcm.sampleType = audioformat::IntegerSamples;
    pcm.bitsPerSample = 16;
    pcm.blockAlign = 4;
    audioeffect integer;
    integer.setInputFormat(pcm);
    integer.setOutputFormat(audioformat::floatFormat(2, 3, 48000));
    ASSERT_GE(integer.configure("asetpts=PTS/SR/TB"), 0);
    // Integer samples are divided by 32768: 16384 becomes exactly 0.5, while 32767 ends just short
    // of 1.0 (about 0.99997), hence the tolerance on that one.
    const std::int16_t samples[4] = {16384, -16384, 32767, 0};
    float out[4] = {};
    ASSERT_EQ(integer.push(samples, 2), 2);
    ASSERT_EQ(integer.pull(out, 2), 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], -0.5f);
    EXPECT_NEAR(out[2], 1.0f, 1e-4);
}

} // namespace
