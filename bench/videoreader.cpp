// The video reader as the engine drives it: one decode job per requested frame on Qt's global pool,
// the composing thread waiting for the job's event and taking the frame.
//
// * readerSequential: every frame of a generated H.264 clip (30 frames per second, 5 s, libx264
//   veryfast) requested in order, at three sizes (480, 720 and 1080 lines).
// * readerThroughBridge: the same, with every frame converted into a texture by the decoded-video
//   bridge (colour conversion and upload) while the job decodes the next one, as the composing
//   thread does; readerInlineBridge converts after the wait, before asking for the next frame, to
//   show what the overlap saves.
// * ffmpegToNull: the ffmpeg program decoding the same file to nothing (`ffmpeg -i clip -f null -`,
//   a whole process, start-up included), in the same run.
// * randomSeeks: requests for random positions (seeded) of a long-GOP clip (one key frame per
//   10 s, 20 s long), each waited for: the seeks and the decoding from the key frame.
#include "engine/compose/mfreadervideo.h"
#include "engine/compose/mfvideohelper2.h"
#include "platform/gpu/gpu.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int FramesPerSecond = 30;
constexpr int ClipSeconds = 5;
constexpr int FrameCount = FramesPerSecond * ClipSeconds;
constexpr std::int64_t TicksPerFrame = 10000000 / FramesPerSecond;
constexpr int WaitMs = 60000;

QSize sizeOf(int lines)
{
    return QSize((lines * 16 / 9 + 1) / 2 * 2, lines);
}

// A clip of the moving test pattern at that height, made once per run; empty when ffmpeg failed.
QString clipPath(int lines, int keyFrameInterval, int seconds)
{
    static QTemporaryDir folder;
    static QHash<QString, QString> made;
    const QSize size = sizeOf(lines);
    const QString name = QStringLiteral("clip%1-g%2-%3s.mp4").arg(lines).arg(keyFrameInterval).arg(seconds);
    if (!made.contains(name)) {
        const QString file = folder.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(FramesPerSecond)
                                                    .arg(seconds),
                                                "-c:v", "libx264", "-preset", "veryfast", "-g",
                                                QString::number(keyFrameInterval), "-pix_fmt", "yuv420p", file});
        ffmpeg.waitForFinished(-1);
        made.insert(name, ffmpeg.exitCode() == 0 ? file : QString());
    }
    return made.value(name);
}

QString sequentialClip(int lines)
{
    return clipPath(lines, 250, ClipSeconds);
}

// Asks for frame `index` (its interval's middle) without waiting. A job that is finishing may
// take the request over instead of a new one starting: its event comes all the same.
bool request(mfreadervideo &reader, int index, const std::shared_ptr<WinEvent> &done)
{
    reader.requestFrame(index * TicksPerFrame + TicksPerFrame / 2, done, true);
    return true;
}

void readerSequential(benchmark::State &state)
{
    const QString path = sequentialClip(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    int frames = 0;
    for (auto _ : state) {
        mfreadervideo reader(path);
        if (FAILED(reader.open())) {
            state.SkipWithError("the reader cannot open the clip");
            return;
        }
        const auto done = WinEvent::create();
        for (int i = 0; i < FrameCount; ++i) {
            VideoSample sample;
            if (!request(reader, i, done) || !done->wait(WaitMs) || FAILED(reader.currentSample(sample))) {
                state.SkipWithError("a frame did not come");
                return;
            }
            ++frames;
        }
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// overlapped: ask for the next frame before converting this one.
void readerWithBridge(benchmark::State &state, bool overlapped)
{
    const int lines = int(state.range(0));
    const QString path = sequentialClip(lines);
    if (path.isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    auto device = gpu::Device::create();
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    mfvideohelper2 bridge(device, sizeOf(lines));
    int frames = 0;
    for (auto _ : state) {
        mfreadervideo reader(path);
        if (FAILED(reader.open())) {
            state.SkipWithError("the reader cannot open the clip");
            return;
        }
        const auto done = WinEvent::create();
        bool ok = request(reader, 0, done);
        for (int i = 0; ok && i < FrameCount; ++i) {
            VideoSample sample;
            ok = done->wait(WaitMs) && SUCCEEDED(reader.currentSample(sample));
            if (ok && overlapped && i + 1 < FrameCount)
                ok = request(reader, i + 1, done);
            std::shared_ptr<gpu::Texture> view;
            QRect used;
            ok = ok && SUCCEEDED(bridge.copySampleToTexture(sample.get(), QSize(), view, used));
            if (ok && !overlapped && i + 1 < FrameCount)
                ok = request(reader, i + 1, done);
            frames += ok ? 1 : 0;
        }
        device->finish();
        if (!ok) {
            state.SkipWithError("a frame did not come or did not convert");
            return;
        }
    }
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

void readerThroughBridge(benchmark::State &state)
{
    readerWithBridge(state, true);
}

void readerInlineBridge(benchmark::State &state)
{
    readerWithBridge(state, false);
}

// The ffmpeg program as a whole process (start-up included), timed by hand.
void ffmpegToNull(benchmark::State &state)
{
    const QString path = sequentialClip(int(state.range(0)));
    if (path.isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    double decodingSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-benchmark", "-i", path, "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // "bench: utime=...s stime=...s rtime=...s": the decoding alone, without the start-up.
        const QString report = QString::fromLatin1(ffmpeg.readAllStandardOutput() + ffmpeg.readAllStandardError());
        const int at = report.indexOf(QLatin1String("rtime="));
        if (at >= 0)
            decodingSeconds += report.mid(at + 6).section(QLatin1Char('s'), 0, 0).toDouble();
    }
    const double frames = double(FrameCount) * double(state.iterations());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    if (decodingSeconds > 0)
        state.counters["fps_without_startup"] = frames / decodingSeconds;
}

void randomSeeks(benchmark::State &state)
{
    constexpr int Seconds = 20;
    const QString path = clipPath(int(state.range(0)), FramesPerSecond * 10, Seconds);
    if (path.isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    mfreadervideo reader(path);
    if (FAILED(reader.open())) {
        state.SkipWithError("the reader cannot open the clip");
        return;
    }
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> frame(0, Seconds * FramesPerSecond - 1);
    const auto done = WinEvent::create();
    int seeks = 0;
    int previous = -1;
    for (auto _ : state) {
        VideoSample sample;
        const int index = frame(random);
        if (index == previous)
            continue; // the same frame twice in a row: nothing to do
        previous = index;
        reader.requestFrame(index * TicksPerFrame + TicksPerFrame / 2, done, true);
        if (!done->wait(WaitMs) || FAILED(reader.currentSample(sample))) {
            state.SkipWithError("a frame did not come");
            return;
        }
        ++seeks;
    }
    state.counters["seeks_per_s"] = benchmark::Counter(seeks, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(readerSequential)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readerThroughBridge)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(readerInlineBridge)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegToNull)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(randomSeeks)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
