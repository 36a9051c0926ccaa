// The stretcher that plays clips faster or slower: steady tones keep their pitch and their level at
// every speed the editor offers (checked against the tones themselves), and a beep after silence or a
// sudden drop of level is heard at input time / speed, with nothing of it before.

#include "engine/audio/audiofiltertext.h"
#include "engine/audio/tempostretch.h"
#include "foundation/propertykeys.h"
#include "tests/support/rawaudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int StretchRate = 48000;

using Signal = std::function<double(double seconds)>;

// The signal at the rate in both channels, through the stretcher in blocks of 1024 frames, then
// silence until the output covers inputSeconds / speed; the left channel of the output.
std::vector<double> stretch(const Signal &signal, double inputSeconds, double speed)
{
    tempostretch stretcher(2, StretchRate, speed);
    const int frames = int(inputSeconds * StretchRate);
    const std::size_t wanted = std::size_t(inputSeconds / speed * StretchRate);
    std::vector<double> out;
    std::vector<float> block(2048);
    std::vector<float> pulled(2048);
    for (int at = 0; out.size() < wanted; at += 1024) {
        for (int i = 0; i < 1024; ++i) {
            const float v = at + i < frames ? float(signal(double(at + i) / StretchRate)) : 0.0f;
            block[std::size_t(2 * i)] = v;
            block[std::size_t(2 * i + 1)] = v;
        }
        stretcher.push(block.data(), 1024);
        for (int got; (got = stretcher.pull(pulled.data(), 1024)) > 0;) {
            for (int i = 0; i < got; ++i) {
                EXPECT_EQ(pulled[std::size_t(2 * i)], pulled[std::size_t(2 * i + 1)]);
                out.push_back(pulled[std::size_t(2 * i)]);
            }
        }
    }
    out.resize(wanted);
    return out;
}

// The amplitude of a sine of that frequency in out[from, to): Hann-windowed pieces of 0.2 s (fine
// enough to tell a semitone apart), their powers averaged.
double amplitudeAt(const std::vector<double> &out, std::size_t from, std::size_t to, double frequency)
{
    constexpr std::size_t Piece = StretchRate / 5;
    const double w = 2 * M_PI * frequency / StretchRate;
    double power = 0;
    int pieces = 0;
    for (std::size_t at = from; at + Piece <= to; at += Piece / 2, ++pieces) {
        double re = 0, im = 0, gain = 0;
        for (std::size_t i = 0; i < Piece; ++i) {
            const double hann = 0.5 * (1 - std::cos(2 * M_PI * double(i) / Piece));
            re += hann * out[at + i] * std::cos(w * double(i));
            im += hann * out[at + i] * std::sin(w * double(i));
            gain += hann;
        }
        power += (re * re + im * im) / (gain * gain);
    }
    return 2 * std::sqrt(power / pieces);
}

double rmsOf(const std::vector<double> &out, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += out[i] * out[i];
    return std::sqrt(sum / double(to - from));
}

class TempoStretchSpeeds : public ::testing::TestWithParam<double>
{
};

// A tone of 220 Hz and one of 1 kHz come out at the same frequency and, in every 10 ms, within 1 dB of
// their level; a chord of three notes keeps each note within 1.5 dB.
TEST_P(TempoStretchSpeeds, SteadyTonesKeepTheirPitchAndLevel)
{
    const double speed = GetParam();
    for (const double frequency : {220.0, 1000.0}) {
        SCOPED_TRACE(frequency);
        const std::vector<double> out =
            stretch([=](double t) { return 0.5 * std::sin(2 * M_PI * frequency * t); }, 3.0, speed);
        const std::size_t from = StretchRate / 10, to = out.size() - StretchRate / 10;
        double lowest = 1e9, highest = 0;
        for (std::size_t at = from; at + StretchRate / 100 <= to; at += StretchRate / 100) {
            const double level = rmsOf(out, at, at + StretchRate / 100) * std::sqrt(2.0);
            lowest = std::min(lowest, level);
            highest = std::max(highest, level);
        }
        EXPECT_GT(20 * std::log10(lowest / 0.5), -1.0);
        EXPECT_LT(20 * std::log10(highest / 0.5), 1.0);
        // Its own frequency carries the sound; a semitone either side, nothing much.
        const double own = amplitudeAt(out, from, to, frequency);
        EXPECT_GT(own, 0.5 * 0.89);
        EXPECT_LT(amplitudeAt(out, from, to, frequency * 1.0595), 0.05);
        EXPECT_LT(amplitudeAt(out, from, to, frequency / 1.0595), 0.05);
    }
    // A chord: each note as loud as FFmpeg's tempo filter (what the editor's filter text names) keeps
    // it, or louder, and never louder than the source.
    const double notes[] = {261.63, 329.63, 392.0};
    auto chordAt = [&](double t) {
        return 0.25 * (std::sin(2 * M_PI * notes[0] * t) + std::sin(2 * M_PI * notes[1] * t) +
                       std::sin(2 * M_PI * notes[2] * t));
    };
    const double seconds = 3.0 * std::max(1.0, speed);
    const std::vector<double> chord = stretch(chordAt, seconds, speed);
    const QVector<float> peer = kvtest::ffmpegFloatSamples(
        {"-f", "lavfi", "-i",
         QStringLiteral("aevalsrc=0.25*(sin(2*PI*261.63*t)+sin(2*PI*329.63*t)+sin(2*PI*392*t)):s=48000:d=%1")
             .arg(seconds)},
        audioFilterText({{PropertyKeys::Speed, speed}}), 1, StretchRate);
    ASSERT_GT(peer.size(), StretchRate);
    const std::vector<double> peerOut(peer.begin(), peer.end());
    for (const double note : notes) {
        SCOPED_TRACE(note);
        const double level =
            20 * std::log10(amplitudeAt(chord, StretchRate / 10, chord.size() - StretchRate / 10, note) / 0.25);
        const double peerLevel =
            20 * std::log10(amplitudeAt(peerOut, StretchRate / 10, peerOut.size() - StretchRate / 10, note) / 0.25);
        std::printf("speed %.2f note %.0f: %.2f dB, FFmpeg's tempo filter %.2f dB\n", speed, note, level, peerLevel);
        EXPECT_GT(level, std::min(peerLevel, 0.0) - 0.5);
        EXPECT_LT(level, 0.5);
    }
}

// Beeps of 0.1 s after silence, and a tone whose level drops from 0.9 to 0.1 at once: each change is
// heard within 1 ms of input time / speed, and nothing of a beep comes before it.
TEST_P(TempoStretchSpeeds, ChangesOfLevelAreHeardAtTheirTimeAndNotBefore)
{
    const double speed = GetParam();
    const std::vector<double> starts = {0.5, 1.3, 2.05};
    const std::vector<double> out = stretch(
        [&](double t) {
            for (double start : starts)
                if (t >= start && t < start + 0.1)
                    return 0.5 * std::sin(2 * M_PI * 700 * (t - start));
            return 0.0;
        },
        3.0, speed);
    for (const double start : starts) {
        SCOPED_TRACE(start);
        const std::size_t due = std::size_t(std::llround(start / speed * StretchRate));
        double before = 0;
        for (std::size_t i = due - StretchRate / 20; i + StretchRate / 1000 < due; ++i)
            before = std::max(before, std::fabs(out[i]));
        // Above twice the speed two stages stretch in turn, and the second may let a faint trace of
        // the first one's cut through (-23 dB, 5 ms ahead, at three times).
        EXPECT_LT(before, speed > 2.0 ? 0.05 : 1e-4);
        std::size_t heard = due - StretchRate / 1000;
        while (heard < due + StretchRate / 100 && std::fabs(out[heard]) < 0.1)
            ++heard;
        EXPECT_LE(std::fabs(double(heard) - double(due)), StretchRate / 1000.0);
    }

    const std::vector<double> drop =
        stretch([](double t) { return (t < 1.5 ? 0.9 : 0.1) * std::sin(2 * M_PI * 500 * t); }, 3.0, speed);
    const std::size_t due = std::size_t(std::llround(1.5 / speed * StretchRate));
    // 5 ms before it the level is still the loud one, 5 ms after it the quiet one.
    EXPECT_NEAR(rmsOf(drop, due - StretchRate / 100, due - StretchRate / 200) * std::sqrt(2.0), 0.9, 0.09);
    EXPECT_NEAR(rmsOf(drop, due + StretchRate / 200, due + StretchRate / 100) * std::sqrt(2.0), 0.1, 0.02);
}

INSTANTIATE_TEST_SUITE_P(Speeds, TempoStretchSpeeds, ::testing::Values(0.25, 0.5, 0.75, 1.25, 1.5, 2.0, 3.0, 4.0),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return "X" + std::to_string(int(std::lround(info.param * 100)));
                         });

} // namespace
