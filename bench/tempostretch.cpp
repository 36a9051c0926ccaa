// Times stretching sound to memory with the mixer's stretcher, for 1, 3 and 10 minutes of 48 kHz
// stereo at half and one and a half times the speed, beside the ffmpeg program running FFmpeg's tempo
// filter on the same samples into a pipe (as a whole process, start-up included).
#include "engine/audio/tempostretch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int Rate = 48000;
constexpr int Block = 1024;

// Minutes of a chord under seeded noise, with a beep every second: sustained sound, and changes of
// level for the stretcher to keep in place.
const std::vector<float> &sound(int minutes)
{
    // Each length is made once and kept for the process, so both benchmarks read the same samples;
    // the index is the minutes, 0 to 10.
    static std::vector<float> made[11];
    std::vector<float> &samples = made[minutes];
    if (samples.empty()) {
        std::mt19937 random(7u);
        std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
        const std::size_t frames = std::size_t(minutes) * 60 * Rate;
        samples.resize(frames * 2);
        for (std::size_t i = 0; i < frames; ++i) {
            const double t = double(i) / Rate;
            double v =
                0.15 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t) + std::sin(2 * M_PI * 330 * t));
            // The beep fills the first 0.05 s of each second, 2400 frames. Peaks stay within 0.45
            // + 0.3 + 0.02 = 0.77, under full scale.
            if (std::fmod(t, 1.0) < 0.05)
                v += 0.3 * std::sin(2 * M_PI * 1000 * t);
            samples[2 * i] = float(v) + noise(random);
            samples[2 * i + 1] = float(-v) + noise(random);
        }
    }
    return samples;
}

void stretchToMemory(benchmark::State &state)
{
    const int minutes = int(state.range(0));
    const double speed = double(state.range(1)) / 100.0;
    const std::vector<float> &input = sound(minutes);
    std::size_t produced = 0;
    for (auto _ : state) {
        tempostretch stretcher(2, Rate, speed);
        std::vector<float> output;
        // Room for the stretched length plus one block: a minute at half speed is 5,760,000 floats
        // in, 11,520,000 out. The reservation falls inside the timed loop.
        output.reserve(std::size_t(double(input.size()) / speed) + Block * 2);
        std::vector<float> pulled(Block * 2);
        for (std::size_t at = 0; at < input.size(); at += Block * 2) {
            // The position counts floats, two per frame, so the rest is halved. One minute is
            // 2,880,000 frames: 2812 full blocks, then one of 512.
            const int frames = int(std::min<std::size_t>(Block, (input.size() - at) / 2));
            stretcher.push(input.data() + at, frames);
            // Drained after every push until nothing more comes out; got counts frames, hence
            // twice as many floats.
            for (int got; (got = stretcher.pull(pulled.data(), Block)) > 0;)
                output.insert(output.end(), pulled.begin(), pulled.begin() + got * 2);
        }
        produced = output.size() / 2;
        benchmark::DoNotOptimize(output.data());
    }
    // Seconds of input handled per second of measured time: ten minutes in 2 s would show 300.
    state.counters["x_realtime"] =
        benchmark::Counter(minutes * 60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["out_s"] = double(produced) / Rate;
}

void ffmpegAtempo(benchmark::State &state)
{
    const int minutes = int(state.range(0));
    const double speed = double(state.range(1)) / 100.0;
    QTemporaryDir dir;
    const QString raw = dir.filePath("sound.f32");
    {
        const std::vector<float> &input = sound(minutes);
        // Leaving this scope closes the file, so the samples are flushed before ffmpeg opens it;
        // the writing stays outside the timing.
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char *>(input.data()), qint64(input.size() * sizeof(float))) !=
                qint64(input.size() * sizeof(float))) {
            state.SkipWithError("the sound could not be written");
            return;
        }
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-f", "f32le", "-ar", QString::number(Rate), "-ac", "2", "-i", raw, "-af",
                      QStringLiteral("atempo=%1").arg(speed, 0, 'f', 2), "-f", "f32le", "pipe:1"});
        bytes = 0;
        // Output still buffered after the exit is read too. Reading as it arrives also keeps a
        // full pipe from stalling the program.
        while (ffmpeg.state() != QProcess::NotRunning || ffmpeg.bytesAvailable() > 0) {
            ffmpeg.waitForReadyRead(1000);
            bytes += ffmpeg.readAllStandardOutput().size();
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(minutes * 60.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    // A frame is 8 bytes, so a second is 384,000; one minute at half speed should give about
    // 46,080,000 bytes, or 120 s.
    state.counters["out_s"] = double(bytes) / (2 * sizeof(float) * Rate);
}

} // namespace

BENCHMARK(stretchToMemory)
    ->ArgsProduct({{1, 3, 10}, {50, 150}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
// Manual time makes the rate use the span passed to SetIterationTime.
BENCHMARK(ffmpegAtempo)
    ->ArgsProduct({{1, 3, 10}, {50, 150}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
