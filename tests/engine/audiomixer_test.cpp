// The mix of a project's sound, buffer by buffer, on projects and sound files the test writes: the
// sum of the clips against the ffmpeg program running each clip's filter text, loops, the fade-out at
// the end of the picture, ducking, the 16-bit output, a graph that gives nothing, and the chains
// filled ahead on the mixer's workers (a change, a seek, a clear or the end of the mixer meeting
// what they filled ahead).

#include "engine/audio/audiofiltertext.h"
#include "engine/audio/audiomixer.h"
#include "foundation/propertykeys.h"
#include "tests/support/audioproject.h"
#include "tests/support/rawaudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace PK = PropertyKeys;
using kvtest::seconds;

namespace {

constexpr int MixRate = 48000;
constexpr int Frames = audiomixer::FramesPerBuffer;
// 0.64 s is a whole number of buffers (30) and of 100-ns ticks: clips placed at its multiples start
// exactly at a buffer.
constexpr double MixStep = 0.64;

// Mixes count buffers from 0 and returns the float samples.
std::vector<float> mixBuffers(audiomixer &mixer, Document &document, int count)
{
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        const qint64 ticks = qint64(i) * Frames * Time::TicksPerSecond / MixRate;
        const audiosamplePtr sample = mixer.mix(&document, Time(ticks), QString(), false);
        EXPECT_TRUE(sample);
        if (!sample)
            return out;
        EXPECT_EQ(sample->sampleTime(), ticks);
        const float *data = reinterpret_cast<const float *>(sample->data());
        out.insert(out.end(), data, data + sample->length() / sizeof(float));
    }
    return out;
}

// Mixes count buffers from buffer `first` on; before each, `before` is called with its number.
std::vector<float> mixRange(audiomixer &mixer, Document &document, int first, int count,
                            const std::function<void(int)> &before = {})
{
    std::vector<float> out;
    for (int i = first; i < first + count; ++i) {
        if (before)
            before(i);
        const qint64 ticks = qint64(i) * Frames * Time::TicksPerSecond / MixRate;
        const audiosamplePtr sample = mixer.mix(&document, Time(ticks), QString(), false);
        EXPECT_TRUE(sample);
        if (!sample)
            return out;
        const float *data = reinterpret_cast<const float *>(sample->data());
        out.insert(out.end(), data, data + sample->length() / sizeof(float));
    }
    return out;
}

float softSum(float b, float s)
{
    if (b < 0 && s < 0)
        return b + s + b * s;
    if (b > 0 && s > 0)
        return b + s - b * s;
    return b + s;
}

double rms(const std::vector<float> &samples, double fromSeconds, double toSeconds)
{
    const std::size_t from = std::size_t(fromSeconds * MixRate) * 2;
    const std::size_t to = std::min(samples.size(), std::size_t(toSeconds * MixRate) * 2);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

kvtest::SampleFunction mixTone(double amplitude, double frequency)
{
    return [=](int channel, double t) { return float(amplitude * std::sin(2 * M_PI * frequency * (1 + channel) * t)); };
}

struct ReferenceClip
{
    QString uuid;
    QString path;
    double startSeconds;
    double leftTrimSeconds;
    QHash<QString, QVariant> textProperties; // what the filter text is made of
};

// Each clip through the ffmpeg program with its filter text, placed at its position, summed in the
// mixer's order (clip uuid order; no video clip here) with the soft sum.
std::vector<float> referenceMix(std::vector<ReferenceClip> clips, int buffers)
{
    std::sort(clips.begin(), clips.end(),
              [](const ReferenceClip &a, const ReferenceClip &b) { return a.uuid < b.uuid; });
    std::vector<float> mix(std::size_t(buffers) * Frames * 2, 0.0f);
    bool first = true;
    for (const ReferenceClip &clip : clips) {
        const QVector<float> sound =
            kvtest::ffmpegFloatSamples({"-ss", QString::number(clip.leftTrimSeconds, 'f', 3), "-i", clip.path},
                                       audioFilterText(clip.textProperties), 2, MixRate);
        EXPECT_FALSE(sound.isEmpty());
        std::vector<float> placed(mix.size(), 0.0f);
        const std::size_t at = std::size_t(std::llround(clip.startSeconds * MixRate)) * 2;
        for (int i = 0; i < sound.size() && at + i < placed.size(); ++i)
            placed[at + i] = sound[i];
        for (std::size_t i = 0; i < mix.size(); ++i)
            mix[i] = first ? placed[i] : softSum(mix[i], placed[i]);
        first = false;
    }
    return mix;
}

float maxDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    float largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return a.size() == b.size() ? largest : 1e9f;
}

TEST(AudioMixer, MixesClipsAsTheFfmpegProgramDoesWithTheSoftSum)
{
    constexpr int Buffers = 120; // 2.56 s, the end of the picture
    kvtest::AudioProject project(Buffers * Frames / double(MixRate));
    const QString a = project.dir() + "/a.wav", b = project.dir() + "/b.wav", c = project.dir() + "/c.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(a, 44100, 2, 3.0, mixTone(0.5, 330)));
    // B lasts 1.33 s. (The speed, which the mixer plays with a stretcher of its own rather than with the
    // filter text, is checked against the picture's times in AudioMixerSpeed.)
    ASSERT_TRUE(kvtest::writeFloatWav(b, 22050, 1, 4.0 / 3.0, mixTone(0.6, 440)));
    ASSERT_TRUE(kvtest::writeFloatWav(c, 48000, 2, 4.0, [](int k, double t) {
        return float(0.5 * std::sin(2 * M_PI * (200 + 150 * t) * t * (k + 1)));
    }));
    const QString track1 = project.addAudioTrack(), track2 = project.addAudioTrack(), track3 = project.addAudioTrack();
    const auto itemA = project.addItem(a, 3.0), itemB = project.addItem(b, 4.0 / 3.0), itemC = project.addItem(c, 4.0);
    const QString clipA =
        project.addClip(itemA, track1, 0.0, {{PK::Volume, 150}, {PK::FadeIn, QVariant::fromValue(seconds(0.5))}});
    const QString clipB = project.addClip(itemB, track2, MixStep, {{PK::FadeOut, QVariant::fromValue(seconds(0.3))}});
    const QString clipC = project.addClip(itemC, track3, 2 * MixStep,
                                          {{PK::Volume, 80}, {PK::LeftTrimSize, QVariant::fromValue(seconds(0.5))}});
    ASSERT_FALSE(clipA.isEmpty() || clipB.isEmpty() || clipC.isEmpty());

    audiomixer mixer(false);
    const std::vector<float> mixed = mixBuffers(mixer, project.document(), Buffers);
    EXPECT_EQ(mixer.chainCount(), 2); // B ended at 1.97 s
    const std::vector<float> reference =
        referenceMix({{clipA, a, 0.0, 0.0, {{PK::Volume, 150}, {PK::FadeIn, QVariant::fromValue(seconds(0.5))}}},
                      {clipB,
                       b,
                       MixStep,
                       0.0,
                       {{PK::FadeOut, QVariant::fromValue(seconds(0.3))},
                        {PK::ClipDuration, QVariant::fromValue(seconds(4.0 / 3.0))}}},
                      {clipC, c, 2 * MixStep, 0.5, {{PK::Volume, 80}}}},
                     Buffers);
    EXPECT_LE(maxDifference(mixed, reference), 2e-3f);
    EXPECT_GT(rms(mixed, 1.0, 1.9), 0.3);
}

TEST(AudioMixer, ALoopRestartsAtEveryMultipleOfItsDuration)
{
    constexpr int Buffers = 120; // four repetitions of 0.64 s
    kvtest::AudioProject project(Buffers * Frames / double(MixRate));
    const QString path = project.dir() + "/loop.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 44100, 2, MixStep, mixTone(0.5, 500)));
    const auto item = project.addItem(path, MixStep);
    const QString loop = project.addClip(item, project.addAudioTrack(), 0.32,
                                         {{PK::Loop, true},
                                          {PK::FadeIn, QVariant::fromValue(seconds(0.1))},
                                          {PK::FadeOut, QVariant::fromValue(seconds(0.1))}});
    audiomixer mixer(false);
    const std::vector<float> mixed = mixBuffers(mixer, project.document(), Buffers);
    const std::vector<float> reference = referenceMix({{loop,
                                                        path,
                                                        0.0,
                                                        0.0,
                                                        {{PK::FadeIn, QVariant::fromValue(seconds(0.1))},
                                                         {PK::FadeOut, QVariant::fromValue(seconds(0.1))},
                                                         {PK::ClipDuration, QVariant::fromValue(seconds(MixStep))}}}},
                                                      30);
    // Every repetition, counted from the start of the time line whatever the clip's place, is the
    // first one again, fades included.
    const std::size_t repetition = 30 * Frames * 2;
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const std::vector<float> part(mixed.begin() + k * repetition, mixed.begin() + (k + 1) * repetition);
        EXPECT_LE(maxDifference(part, reference), 2e-3f);
    }
}

TEST(AudioMixer, AFadeOutPastThePictureEndsWithThePicture)
{
    constexpr int Buffers = 150; // 3.2 s; the picture ends at 2.56 s
    kvtest::AudioProject project(2.56);
    const QString path = project.dir() + "/music.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 48000, 2, 3.0, mixTone(0.5, 300)));
    project.addClip(project.addItem(path, 3.0), project.addAudioTrack(), 2 * MixStep,
                    {{PK::Speed, 1.25}, {PK::FadeOut, QVariant::fromValue(seconds(1.0))}});
    audiomixer mixer(false);
    const std::vector<float> mixed = mixBuffers(mixer, project.document(), Buffers);
    // Full level before the fade, falling through it, near nothing just before the end of the picture
    // and nothing after it.
    EXPECT_NEAR(rms(mixed, 1.30, 1.50), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_GT(rms(mixed, 1.60, 1.70), rms(mixed, 2.10, 2.20));
    EXPECT_LT(rms(mixed, 2.54, 2.56), 0.01);
    EXPECT_LT(rms(mixed, 2.56, 3.20), 1e-4);
}

TEST(AudioMixer, DuckingLowersTheMusicUnderTheVideoAndEasesBackOverFiveHundredBuffers)
{
    kvtest::AudioProject project(12.0, MixStep);
    const QString voice = project.dir() + "/voice.wav", music = project.dir() + "/music.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(voice, 16000, 1, MixStep, mixTone(0.5, 200)));
    ASSERT_TRUE(kvtest::writeFloatWav(music, 16000, 1, 12.0, mixTone(0.3, 700)));
    const QString video = project.addClip(project.addItem(voice, MixStep, Enums::VideoClip), project.mainTrack(), 0.0,
                                          {{PK::SmartAudioFade, true}});
    ASSERT_FALSE(video.isEmpty());
    project.addClip(project.addItem(music, 12.0), project.addAudioTrack(), 0.0);

    audiomixer mixer(false);
    Document &document = project.document();
    std::vector<float> gains;
    int firstPlain = -1;
    for (int i = 0; i < 30 + audiomixer::DuckingHoldBuffers + 5; ++i) {
        const qint64 ticks = qint64(i) * Frames * Time::TicksPerSecond / MixRate;
        ASSERT_TRUE(mixer.mix(&document, Time(ticks), QString(), false));
        gains.push_back(mixer.duckGainDb());
        if (i < 30)
            EXPECT_TRUE(mixer.isDucking()) << i;
        else
            EXPECT_EQ(mixer.duckingHold(), std::max(0, audiomixer::DuckingHoldBuffers - (i - 30))) << i;
        if (firstPlain < 0 && i >= 30 && mixer.duckingHold() == 0)
            firstPlain = i;
    }
    // A 0.5 tone peaks at -6 dB: 2:1 above -35 dB gives -14.5 dB at the peaks; the slow release
    // holds the gain near it between them.
    EXPECT_LE(gains[29], -11.0);
    EXPECT_GE(gains[29], -14.6);
    // Then it eases back towards 0 dB through the hold, rising every buffer.
    for (int i = 31; i < 30 + audiomixer::DuckingHoldBuffers; ++i)
        ASSERT_GE(gains[i], gains[i - 1]) << i;
    EXPECT_GT(gains[30 + audiomixer::DuckingHoldBuffers - 1], -0.1);
    EXPECT_EQ(firstPlain, 30 + audiomixer::DuckingHoldBuffers);
}

TEST(AudioMixer, SixteenBitOutputIsTheFloatMixTruncated)
{
    kvtest::AudioProject project(2 * MixStep);
    const QString path = project.dir() + "/loud.wav";
    // Loud enough to be clamped at the peaks once the volume doubles it.
    ASSERT_TRUE(kvtest::writeFloatWav(path, 48000, 2, 2 * MixStep, mixTone(0.8, 250)));
    project.addClip(project.addItem(path, 2 * MixStep), project.addAudioTrack(), 0.0, {{PK::Volume, 200}});
    audiomixer floats(false), shorts(true);
    for (int i = 0; i < 20; ++i) {
        const Time at(qint64(i) * Frames * Time::TicksPerSecond / MixRate);
        const audiosamplePtr f = floats.mix(&project.document(), at, QString(), false);
        const audiosamplePtr s = shorts.mix(&project.document(), at, QString(), false);
        ASSERT_TRUE(f && s);
        ASSERT_EQ(s->length() * 2, f->length());
        EXPECT_EQ(s->sampleTime(), f->sampleTime());
        const float *fv = reinterpret_cast<const float *>(f->data());
        const std::int16_t *sv = reinterpret_cast<const std::int16_t *>(s->data());
        for (std::size_t n = 0; n < s->length() / 2; ++n)
            ASSERT_EQ(sv[n], std::int16_t(std::min(1.0f, std::max(-1.0f, fv[n])) * 32767.0f)) << n;
    }
}

// Twelve channels: a reader's sample frame wider than any fixed scratch size would assume.
TEST(AudioMixer, MixesAFileWithMoreChannelsThanEightDownToTheMixingLayout)
{
    kvtest::AudioProject project(2 * MixStep);
    const QString path = project.dir() + "/wide.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 48000, 12, 2 * MixStep, [](int k, double t) {
        return k < 2 ? float(0.4 * std::sin(2 * M_PI * 300 * t)) : 0.0f;
    }));
    project.addClip(project.addItem(path, 2 * MixStep), project.addAudioTrack(), 0.0);
    audiomixer mixer(false);
    const std::vector<float> mixed = mixBuffers(mixer, project.document(), 60);
    ASSERT_EQ(mixed.size(), std::size_t(60 * Frames * 2));
    // The front pair reaches the two sides.
    EXPECT_GT(rms(mixed, 0.1, 1.2), 0.1);
}

// A one-minute clip with a 1 kHz beep every 5 s of its media, at every speed the editor offers from a
// quarter to four times: each beep starts within a quarter of a frame (at 30 fps) of the time the
// picture shows its media time at, ClipPos + (media time - left trim) / speed, all through the clip
// and after a seek into its middle. The sound is mixed at a low rate, mono, to keep the work small.
class AudioMixerSpeed : public ::testing::TestWithParam<double>
{
protected:
    static constexpr int MixRate = 16000;
    static constexpr double MediaSeconds = 60.0;
    static constexpr double ClipStart = 0.3;
    static constexpr double LeftTrim = 1.0;
    static constexpr double QuarterFrame = 1.0 / 30.0 / 4.0;

    static float beeps(int, double t)
    {
        const double since = std::fmod(t - 2.5, 5.0);
        return t >= 2.5 && since < 0.2 ? float(0.5 * std::sin(2 * M_PI * 1000 * since)) : 0.0f;
    }

    // Mixes mono buffers from `from` for `seconds` of the time line; the samples by time line frame.
    static std::vector<float> mixFrom(audiomixer &mixer, Document &document, double from, double seconds)
    {
        std::vector<float> out;
        const qint64 first = std::llround(from * MixRate);
        for (qint64 frame = first; frame < first + qint64(seconds * MixRate); frame += Frames) {
            const audiosamplePtr sample =
                mixer.mix(&document, Time(frame * Time::TicksPerSecond / MixRate), QString(), false);
            EXPECT_TRUE(sample);
            if (!sample)
                break;
            const float *data = reinterpret_cast<const float *>(sample->data());
            out.insert(out.end(), data, data + Frames);
        }
        return out;
    }

    // The times (from the start of the samples) at which a beep starts: the first loud sample after
    // half a second of quiet.
    static std::vector<double> onsets(const std::vector<float> &samples)
    {
        std::vector<double> found;
        qint64 quietSince = -MixRate;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (std::fabs(samples[i]) <= 0.2f)
                continue;
            if (qint64(i) - quietSince > MixRate / 2)
                found.push_back(double(i) / MixRate);
            quietSince = qint64(i);
        }
        return found;
    }

    static double pictureTime(double media, double speed) { return ClipStart + (media - LeftTrim) / speed; }
};

TEST_P(AudioMixerSpeed, EveryBeepStartsWithinAQuarterFrameOfItsPicture)
{
    const double speed = GetParam();
    const double end = pictureTime(MediaSeconds, speed);
    kvtest::AudioProject project(end + 0.5);
    const QString path = project.dir() + "/beeps.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, MixRate, 1, MediaSeconds, &beeps));
    project.addClip(project.addItem(path, MediaSeconds), project.addAudioTrack(), ClipStart,
                    {{PK::Speed, speed}, {PK::LeftTrimSize, QVariant::fromValue(seconds(LeftTrim))}});

    audiomixer mixer(false);
    mixer.setFormat(audioformat::floatFormat(1, 4, MixRate));
    const std::vector<double> heard = onsets(mixFrom(mixer, project.document(), 0.0, end + 0.2));
    ASSERT_EQ(heard.size(), 12u);
    double worst = 0;
    for (int k = 0; k < 12; ++k) {
        const double expected = pictureTime(2.5 + 5.0 * k, speed);
        worst = std::max(worst, std::fabs(heard[k] - expected));
        EXPECT_NEAR(heard[k], expected, QuarterFrame) << "beep " << k;
    }
    std::printf("speed %.2f: worst %.1f ms\n", speed, worst * 1000);

    // Playing on from a place in the middle, as after a seek: the next beep is as punctual.
    const double expected = pictureTime(2.5 + 5.0 * 7, speed);
    const double from = expected - 0.37;
    mixer.seeked();
    const std::vector<double> afterSeek = onsets(mixFrom(mixer, project.document(), from, 1.0));
    ASSERT_FALSE(afterSeek.empty());
    EXPECT_NEAR(from + afterSeek.front(), expected, QuarterFrame);
}

INSTANTIATE_TEST_SUITE_P(Speeds, AudioMixerSpeed, ::testing::Values(0.25, 0.5, 0.75, 1.25, 1.5, 2.0, 3.0, 4.0),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "X" + std::to_string(int(std::lround(info.param * 100)));
                         });

QString neverYields(const QHash<QString, QVariant> &)
{
    return QStringLiteral("aselect=0");
}

TEST(AudioMixer, AGraphThatGivesNothingLeavesItsClipSilentAndTheMixGoesOn)
{
    kvtest::AudioProject project(2 * MixStep);
    const QString path = project.dir() + "/tone.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 48000, 2, 2 * MixStep, mixTone(0.5, 250)));
    project.addClip(project.addItem(path, 2 * MixStep), project.addAudioTrack(), 0.0);
    audiomixer mixer(false);
    mixer.setFilterTextFunction(&neverYields);
    const std::vector<float> mixed = mixBuffers(mixer, project.document(), 10);
    ASSERT_EQ(mixed.size(), std::size_t(10 * Frames * 2));
    EXPECT_EQ(rms(mixed, 0.0, 10.0), 0.0);
    EXPECT_EQ(mixer.chainCount(), 1);
}

// A sweep from 150 Hz up and a second one down, on the two channels: no stretch of it looks like
// another, so sound taken from the wrong place shows.
float sweep(int channel, double t)
{
    const double f = channel == 0 ? 150 + 400 * t : 900 - 250 * t;
    return float(0.45 * std::sin(2 * M_PI * f * t));
}

std::vector<float> buffersOf(const std::vector<float> &samples, int first, int count, int channels = 2)
{
    const std::size_t from = std::size_t(first) * Frames * channels;
    const std::size_t to = std::min(samples.size(), from + std::size_t(count) * Frames * channels);
    return from < to ? std::vector<float>(samples.begin() + from, samples.begin() + to) : std::vector<float>();
}

// The soft sum of two signals, sample by sample.
std::vector<float> softSumOf(const std::vector<float> &a, const std::vector<float> &b)
{
    std::vector<float> sum(std::min(a.size(), b.size()));
    for (std::size_t i = 0; i < sum.size(); ++i)
        sum[i] = softSum(a[i], b[i]);
    return sum;
}

// The ffmpeg program's decode of a file at the mixing rate in stereo through a clip's filter text,
// cut to count buffers from buffer `first` of the file.
std::vector<float> ffmpegBuffers(const QString &path, const QHash<QString, QVariant> &textProperties, int first,
                                 int count)
{
    const QVector<float> decoded =
        kvtest::ffmpegFloatSamples({"-i", path}, audioFilterText(textProperties), 2, MixRate);
    EXPECT_FALSE(decoded.isEmpty());
    return buffersOf(std::vector<float>(decoded.begin(), decoded.end()), first, count);
}

// A volume change on one of two chains in the middle of playing: the buffer mixed after it is the
// first at the new volume, and the sound goes on from where it was, however many buffers the
// workers had filled ahead at the old volume (none, or as many as they fill when left to finish).
TEST(AudioMixer, AVolumeChangeMidPlayIsHeardFromTheNextBufferWhateverWasFilledAhead)
{
    constexpr int Buffers = 90;
    constexpr int ChangeAt = 40;
    kvtest::AudioProject project(Buffers * Frames / double(MixRate));
    const QString swept = project.dir() + "/sweep.wav", tone = project.dir() + "/tone.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(swept, MixRate, 2, 2.5, &sweep));
    ASSERT_TRUE(kvtest::writeFloatWav(tone, MixRate, 2, 2.5, mixTone(0.3, 330)));
    const QString changed = project.addClip(project.addItem(swept, 2.5), project.addAudioTrack(), 0.0);
    project.addClip(project.addItem(tone, 2.5), project.addAudioTrack(), 0.0);
    ASSERT_FALSE(changed.isEmpty());

    std::vector<float> loud = ffmpegBuffers(swept, {}, 0, Buffers);
    const std::vector<float> soft = ffmpegBuffers(swept, {{PK::Volume, 50}}, 0, Buffers);
    ASSERT_EQ(loud.size(), soft.size());
    std::copy(soft.begin() + std::size_t(ChangeAt) * Frames * 2, soft.end(),
              loud.begin() + std::size_t(ChangeAt) * Frames * 2);
    const std::vector<float> reference = softSumOf(loud, ffmpegBuffers(tone, {}, 0, Buffers));

    for (const bool waitForTheWorkers : {false, true}) {
        SCOPED_TRACE(waitForTheWorkers ? "filled ahead" : "as it comes");
        project.document().clip(changed)->setProperty(PK::Volume, 100);
        audiomixer mixer(false);
        const std::vector<float> mixed = mixRange(mixer, project.document(), 0, Buffers, [&](int i) {
            if (waitForTheWorkers)
                mixer.waitForReadAhead();
            if (i == ChangeAt)
                project.document().clip(changed)->setProperty(PK::Volume, 50);
        });
        EXPECT_LE(maxDifference(buffersOf(mixed, 0, ChangeAt), buffersOf(reference, 0, ChangeAt)), 1e-5f);
        EXPECT_LE(maxDifference(buffersOf(mixed, ChangeAt, Buffers - ChangeAt),
                                buffersOf(reference, ChangeAt, Buffers - ChangeAt)),
                  1e-5f);
        EXPECT_EQ(mixer.readAheadWorkers(), 2);
    }
}

// Whether `later` from frame `at` on holds `earlier`'s sound from frame at + lag on, within tolerance,
// over `count` frames of stereo.
bool continues(const std::vector<float> &earlier, const std::vector<float> &later, std::size_t at, int lag, int count,
               float tolerance)
{
    const std::size_t from = (at + std::size_t(lag)) * 2;
    const std::size_t values = std::size_t(count) * 2;
    if (from + values > earlier.size() || at * 2 + values > later.size())
        return false;
    for (std::size_t i = 0; i < values; ++i) {
        if (std::fabs(later[at * 2 + i] - earlier[from + i]) > tolerance)
            return false;
    }
    return true;
}

// The smallest lag (0 up to a buffer) at which `later` continues `earlier` from `at` on; -1 for none.
int continuationLag(const std::vector<float> &earlier, const std::vector<float> &later, std::size_t at, int count,
                    float tolerance)
{
    for (int lag = 0; lag <= Frames; ++lag) {
        if (continues(earlier, later, at, lag, count, tolerance))
            return lag;
    }
    return -1;
}

// The same through the stretcher (speed 1.5): the new graph starts with the stretched sound that
// would have come next had nothing been filled ahead. Before the change the mix is the clip's at the
// old volume; from it on, the clip's at the new volume from the start, less what the old graph held
// and was dropped with it (the graph is rebuilt, as it always was: less than a buffer). Whether the
// workers had filled ahead or not, the two mixes are the same to the bit; sound taken from where the
// workers had got to would lag by buffers.
TEST(AudioMixer, AStretchedClipGoesOnFromItsPlaceThroughAVolumeChangeWhateverWasFilledAhead)
{
    constexpr int Buffers = 90;
    constexpr int ChangeAt = 37;
    kvtest::AudioProject project(Buffers * Frames / double(MixRate));
    const QString swept = project.dir() + "/sweep.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(swept, MixRate, 1, 4.0, &sweep));
    const QString clip = project.addClip(project.addItem(swept, 4.0), project.addAudioTrack(), 0.0, {{PK::Speed, 1.5}});
    ASSERT_FALSE(clip.isEmpty());
    const auto mixAt = [&](int volume) {
        project.document().clip(clip)->setProperty(PK::Volume, volume);
        audiomixer mixer(false);
        return mixRange(mixer, project.document(), 0, Buffers);
    };
    const std::vector<float> atFull = mixAt(100), atHalf = mixAt(50);
    ASSERT_GT(rms(atFull, 0.1, 1.8), 0.2);

    std::vector<std::vector<float>> runs;
    for (const bool waitForTheWorkers : {false, true}) {
        SCOPED_TRACE(waitForTheWorkers ? "filled ahead" : "as it comes");
        project.document().clip(clip)->setProperty(PK::Volume, 100);
        audiomixer mixer(false);
        runs.push_back(mixRange(mixer, project.document(), 0, Buffers, [&](int i) {
            if (waitForTheWorkers)
                mixer.waitForReadAhead();
            if (i == ChangeAt)
                project.document().clip(clip)->setProperty(PK::Volume, 50);
        }));
        const std::vector<float> &mixed = runs.back();
        EXPECT_LE(maxDifference(buffersOf(mixed, 0, ChangeAt), buffersOf(atFull, 0, ChangeAt)), 1e-6f);
        const std::size_t at = std::size_t(ChangeAt) * Frames;
        const int lag = continuationLag(atHalf, mixed, at, 2 * Frames, 1e-6f);
        EXPECT_GE(lag, 0);
        EXPECT_LT(lag, Frames);
        // And so on to the end (the last buffer, short of the lag, left out).
        EXPECT_TRUE(continues(atHalf, mixed, at, lag, (Buffers - ChangeAt - 1) * Frames, 1e-6f));
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    EXPECT_EQ(std::memcmp(runs[0].data(), runs[1].data(), runs[0].size() * sizeof(float)), 0);
}

// A seek into the middle after the workers filled ahead from the start: the first buffer after it
// holds the files' samples of its time, as the ffmpeg program decodes them.
TEST(AudioMixer, ASeekInTheMiddleLandsOnTheRightSamplesWhateverWasFilledAhead)
{
    constexpr int Buffers = 160;
    constexpr int SeekTo = 101;
    constexpr int After = 30;
    kvtest::AudioProject project(Buffers * Frames / double(MixRate));
    const QString swept = project.dir() + "/sweep.wav", tone = project.dir() + "/tone.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(swept, MixRate, 2, 4.0, &sweep));
    ASSERT_TRUE(kvtest::writeFloatWav(tone, MixRate, 2, 4.0, mixTone(0.3, 270)));
    project.addClip(project.addItem(swept, 4.0), project.addAudioTrack(), 0.0);
    project.addClip(project.addItem(tone, 4.0), project.addAudioTrack(), 0.0, {{PK::Volume, 80}});
    const std::vector<float> reference =
        softSumOf(ffmpegBuffers(swept, {}, SeekTo, After), ffmpegBuffers(tone, {{PK::Volume, 80}}, SeekTo, After));

    for (const int mixedBefore : {1, 12}) {
        SCOPED_TRACE(mixedBefore);
        audiomixer mixer(false);
        mixRange(mixer, project.document(), 0, mixedBefore);
        mixer.waitForReadAhead();
        mixer.seeked();
        const std::vector<float> mixed = mixRange(mixer, project.document(), SeekTo, After);
        EXPECT_LE(maxDifference(mixed, reference), 1e-5f);
        EXPECT_GT(rms(mixed, 0.0, 0.6), 0.2);
    }
}

// Clearing the chains, a new format and the end of the mixer while the workers fill: each stops and
// joins them, and a mix started again afterwards is the files' sound from its start.
TEST(AudioMixer, ClearingReformattingAndEndingWhileTheWorkersFillStopsThem)
{
    constexpr int Buffers = 20;
    kvtest::AudioProject project(3.0);
    const QString swept = project.dir() + "/sweep.wav", tone = project.dir() + "/tone.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(swept, MixRate, 2, 3.0, &sweep));
    ASSERT_TRUE(kvtest::writeFloatWav(tone, 44100, 1, 4.0, mixTone(0.3, 270)));
    project.addClip(project.addItem(swept, 3.0), project.addAudioTrack(), 0.0);
    // Stretched and resampled: the slowest chain to fill.
    const QString stretched =
        project.addClip(project.addItem(tone, 4.0), project.addAudioTrack(), 0.0, {{PK::Speed, 1.5}});

    auto mixer = std::make_unique<audiomixer>(false);
    const std::vector<float> first = mixRange(*mixer, project.document(), 0, Buffers);
    EXPECT_EQ(mixer->readAheadWorkers(), 2);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Two buffers mixed: the workers are filling when the chains go.
        mixRange(*mixer, project.document(), 0, 2);
        if (round == 1)
            mixer->setFormat(audioformat::floatFormat(2, 3, MixRate));
        else
            mixer->clearChains();
        EXPECT_EQ(mixer->readAheadWorkers(), 0);
        EXPECT_EQ(mixer->chainCount(), 0);
        mixer->seeked();
        const std::vector<float> again = mixRange(*mixer, project.document(), 0, Buffers);
        ASSERT_EQ(again.size(), first.size());
        EXPECT_EQ(std::memcmp(again.data(), first.data(), again.size() * sizeof(float)), 0);
    }
    // A clip deleted while its chain is filled ahead: the mix goes on with the other clip alone,
    // the sweep as the ffmpeg program decodes it.
    mixRange(*mixer, project.document(), Buffers, 2);
    project.document().deleteClip(stretched);
    mixer->seeked();
    EXPECT_LE(maxDifference(mixRange(*mixer, project.document(), 0, Buffers), ffmpegBuffers(swept, {}, 0, Buffers)),
              1e-5f);
    EXPECT_EQ(mixer->chainCount(), 1);
    mixer.reset(); // while the worker still fills the sweep ahead
}

} // namespace
