// The video reader as the engine drives it: one decode job per requested frame on Qt's global pool,
// the composing thread waiting for the job's event and taking the frame.
//
// decodeSideBySide, at three sizes (480, 720 and 1080 lines) of a generated H.264 clip (30 frames
// per second, 5 s, libx264 veryfast), each iteration timing in turn:
// * reader: every frame requested in order and waited for;
// * bridge: the same with every frame converted into a texture by the decoded-video bridge (colour
//   conversion and upload) while the job decodes the next one, as the composing thread does;
// * inline: the conversion done before asking for the next frame, to show what the overlap saves;
// * converted: the reader told the size the frames are drawn at (setDrawBound), so that it delivers
//   them converted (the frame after the answer converted on the reader's own thread while the
//   next decodes) and the bridge only uploads them; the bridge's time on the composing thread is
//   counted apart for the bridge and converted ways (bridge_ms, converted_ms: per frame), and so
//   are the composing thread's wait for each frame (*_wait_ms) and the process's CPU per frame
//   (*_cpu_ms: decoder threads, jobs, converter and bridge together).
// * convonly: the reader converting as in `converted`, its frames not uploaded: the reader's own
//   cost of converting, apart from the bridge's upload.
// * ffmpeg: the ffmpeg program decoding the same file to nothing (`ffmpeg -i clip -f null -`), as a
//   whole process and by its own decoding time.
// * convertAlone: the ahead converter's conversion of decoded frames alone, wall and CPU time.
// * randomSeeks: requests for random positions (seeded) of a long-GOP clip (one key frame per
//   10 s, 20 s long), each waited for: the seeks and the decoding from the key frame.
#include "engine/compose/frameconverter.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/compose/mfvideohelper2.h"
#include "platform/gpu/gpu.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include <time.h>

extern "C" {
#include <libavutil/frame.h>
}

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

enum class Way { Reader, Bridge, Inline, Converted, ConvertedOnly };
constexpr int WayCount = 5;

struct Pass
{
    double seconds = -1;      // the whole pass, negative on failure
    double bridgeSeconds = 0; // of it, in the bridge on the composing thread
    double waitSeconds = 0;   // of it, the composing thread waiting for the requested frame
    double cpuSeconds = 0;    // the process's CPU time over the pass (every thread)
};

// CPU time of every thread of the process: on a loaded machine the wall time of a pass follows
// the share of cores it gets, the CPU it spends does not.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Decodes the whole clip through the reader, frame by frame as the composing thread asks for them;
// with a bridge every frame is made into a texture, after asking for the next frame when
// overlapped (as the composing thread does) or before.
Pass decodeThroughReader(const QString &path, mfvideohelper2 *bridge, Way way)
{
    const bool overlapped = way != Way::Inline;
    const QSize bound = bridge ? bridge->surfaceSize() : QSize();
    if (way == Way::Reader || way == Way::ConvertedOnly)
        bridge = nullptr;
    Pass pass;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    mfreadervideo reader(path);
    if (FAILED(reader.open()))
        return pass;
    if (way == Way::Converted || way == Way::ConvertedOnly)
        reader.setDrawBound(bound);
    qint64 inBridge = 0;
    qint64 waiting = 0;
    const auto done = WinEvent::create();
    bool ok = request(reader, 0, done);
    for (int i = 0; ok && i < FrameCount; ++i) {
        VideoSample sample;
        const qint64 asked = timer.nsecsElapsed();
        ok = done->wait(WaitMs);
        waiting += timer.nsecsElapsed() - asked;
        ok = ok && SUCCEEDED(reader.currentSample(sample));
        const bool more = i + 1 < FrameCount;
        if (ok && more && (overlapped || !bridge))
            ok = request(reader, i + 1, done);
        if (ok && bridge) {
            std::shared_ptr<gpu::Texture> view;
            QRect used;
            const qint64 before = timer.nsecsElapsed();
            ok = SUCCEEDED(bridge->copySampleToTexture(sample.get(), reader.nativeSize(), view, used));
            inBridge += timer.nsecsElapsed() - before;
            if (ok && more && !overlapped)
                ok = request(reader, i + 1, done);
        }
    }
    if (ok) {
        pass.seconds = double(timer.nsecsElapsed()) / 1e9;
        pass.bridgeSeconds = double(inBridge) / 1e9;
        pass.waitSeconds = double(waiting) / 1e9;
        pass.cpuSeconds = processCpuSeconds() - cpuBefore;
    }
    return pass;
}

// The ffmpeg program on the same file: the whole process, and its own decoding time without the
// start-up ("-benchmark": rtime). Negative on failure.
std::pair<double, double> decodeWithFfmpeg(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner", "-nostdin", "-nostats", "-v", "info", "-benchmark", "-i", path, "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return {-1, -1};
    const double whole = double(timer.nsecsElapsed()) / 1e9;
    const QString report = QString::fromLatin1(ffmpeg.readAllStandardOutput() + ffmpeg.readAllStandardError());
    const int at = report.indexOf(QLatin1String("rtime="));
    const double decoding = at >= 0 ? report.mid(at + 6).section(QLatin1Char('s'), 0, 0).toDouble() : -1;
    return {whole, decoding};
}

// The ways one after the other in every iteration, so that a change of the machine's load
// falls on all of them alike; frames per second of each and the ratios that matter.
void decodeSideBySide(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString path = sequentialClip(lines);
    auto device = gpu::Device::create();
    if (path.isEmpty() || !device) {
        state.SkipWithError("no clip or no GL device");
        return;
    }
    mfvideohelper2 bridge(device, sizeOf(lines));
    // Seconds of each way, and of them in the bridge on the composing thread.
    double seconds[WayCount] = {};
    double bridgeSeconds[WayCount] = {};
    double waitSeconds[WayCount] = {};
    double cpuSeconds[WayCount] = {};
    double ffmpegWhole = 0, ffmpegDecoding = 0;
    int iteration = 0;
    for (auto _ : state) {
        const auto [whole, decoding] = decodeWithFfmpeg(path);
        // The first pass after the ffmpeg process runs markedly slower on a loaded machine
        // whichever way it decodes; it is left out, and the order of the three ways turns with
        // every iteration so that none always runs first.
        decodeThroughReader(path, nullptr, Way::Reader);
        bool ok = whole >= 0;
        for (int step = 0; step < WayCount && ok; ++step) {
            const int way = (iteration + step) % WayCount;
            const Pass pass = decodeThroughReader(path, &bridge, Way(way));
            device->finish();
            ok = pass.seconds >= 0;
            seconds[way] += pass.seconds;
            bridgeSeconds[way] += pass.bridgeSeconds;
            waitSeconds[way] += pass.waitSeconds;
            cpuSeconds[way] += pass.cpuSeconds;
        }
        if (!ok) {
            state.SkipWithError("a frame did not come or did not convert, or ffmpeg failed");
            return;
        }
        ffmpegWhole += whole;
        ffmpegDecoding += decoding;
        ++iteration;
    }
    const double reader = seconds[0], overlapped = seconds[1], inLine = seconds[2], converted = seconds[3];
    const double frames = double(FrameCount) * double(state.iterations());
    state.counters["reader_fps"] = frames / reader;
    state.counters["bridge_fps"] = frames / overlapped;
    state.counters["inline_fps"] = frames / inLine;
    state.counters["converted_fps"] = frames / converted;
    state.counters["bridge_ms"] = bridgeSeconds[1] * 1000.0 / frames;
    state.counters["converted_ms"] = bridgeSeconds[3] * 1000.0 / frames;
    // The bridge's time on the composing thread beside a frame's time through the bare reader.
    state.counters["bridge_share"] = bridgeSeconds[1] / reader;
    state.counters["converted_share"] = bridgeSeconds[3] / reader;
    state.counters["converted_cost"] = converted / reader - 1.0;
    state.counters["ffmpeg_fps"] = frames / ffmpegWhole;
    if (ffmpegDecoding > 0)
        state.counters["ffmpeg_decode_fps"] = frames / ffmpegDecoding;
    state.counters["bridge_cost"] = overlapped / reader - 1.0;
    // Per frame: the composing thread's wait for the frame it asked for, and the CPU of the whole
    // process (decoder threads, job, converter, bridge), for the bare reader and the converted way.
    state.counters["reader_wait_ms"] = waitSeconds[0] * 1000.0 / frames;
    state.counters["converted_wait_ms"] = waitSeconds[3] * 1000.0 / frames;
    state.counters["reader_cpu_ms"] = cpuSeconds[0] * 1000.0 / frames;
    state.counters["bridge_cpu_ms"] = cpuSeconds[1] * 1000.0 / frames;
    state.counters["converted_cpu_ms"] = cpuSeconds[3] * 1000.0 / frames;
    // The reader converting without the bridge's upload: what the conversion costs the reader.
    state.counters["convonly_fps"] = frames / seconds[4];
    state.counters["convonly_cost"] = seconds[4] / reader - 1.0;
    state.counters["convonly_wait_ms"] = waitSeconds[4] * 1000.0 / frames;
    state.counters["convonly_cpu_ms"] = cpuSeconds[4] * 1000.0 / frames;
    state.counters["inline_cost"] = inLine / reader - 1.0;
}

// The ahead converter's work alone: frames of the clip decoded beforehand, each converted to BGRA at
// its own size by a frameconverter (swscale's slice threads as the reader's converter has them);
// wall and CPU time per conversion, beside the decoder's CPU per frame in decodeSideBySide.
void convertAlone(benchmark::State &state)
{
    constexpr int Frames = 8;
    const int lines = int(state.range(0));
    const QString path = sequentialClip(lines);
    mfreadervideo reader(path);
    if (path.isEmpty() || FAILED(reader.open())) {
        state.SkipWithError("no clip or the reader cannot open it");
        return;
    }
    std::vector<VideoSample> frames;
    while (int(frames.size()) < Frames) {
        VideoSample sample;
        if (FAILED(reader.readNextSample(sample)) || !sample)
            break;
        frames.push_back(sample);
    }
    if (frames.empty()) {
        state.SkipWithError("no frame decoded");
        return;
    }
    frameconverter converter;
    const QSize size(frames.front()->width, frames.front()->height);
    std::int64_t conversions = 0;
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        AVFrame *made = converter.convert(frames[std::size_t(conversions) % frames.size()].get(), size);
        if (!made) {
            state.SkipWithError("the conversion failed");
            return;
        }
        av_frame_free(&made);
        ++conversions;
    }
    state.counters["cpu_ms"] =
        (processCpuSeconds() - cpuBefore) * 1000.0 / double(std::max<std::int64_t>(conversions, 1));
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

BENCHMARK(decodeSideBySide)->Arg(480)->Arg(720)->Arg(1080)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(convertAlone)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(randomSeeks)->Arg(480)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
