// Frames per second of decoding a generated 1080p H.264 clip (5 s, 30 frames per second) on the
// CPU, with the decoder's threads chosen by FFmpeg as the video reader lets it: alone, with every
// frame converted to BGRA by swscale as the bridge does (no upload), and with every frame going
// through the decoded-video bridge into a 1080p texture (conversion and upload); beside the ffmpeg
// program decoding the same file to nothing (`ffmpeg -i clip -f null -`, timed as a whole process).
// The differences between the three in-process figures split the bridge's cost into the
// conversion and the upload. decodeConvertedAhead: every frame converted on the converter thread a
// reader keeps for a requester that names its drawing size (aheadconverter) while the next decodes,
// and the bridge only uploading it; bridge_ms: the bridge's time per frame on the decoding thread.
#include "engine/compose/aheadconverter.h"
#include "engine/compose/frameconverter.h"
#include "engine/compose/mfvideohelper2.h"
#include "platform/gpu/gpu.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <vector>

namespace {

constexpr int FrameCount = 150;

const QString &clipPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("clip1080.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=5", "-c:v",
                      "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", file});
        ffmpeg.waitForFinished(-1);
        return ffmpeg.exitCode() == 0 ? file : QString();
    }();
    return path;
}

// Decodes the whole clip, handing every frame to onFrame; returns the number of frames.
template<typename OnFrame> int decodeClip(const QString &path, OnFrame onFrame)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return 0;
    const AVCodec *decoder = nullptr;
    int frames = 0;
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
                           ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                           : -1;
    AVCodecContext *codec = stream >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
        // As the video reader decodes: FFmpeg picks the thread count, frame and slice threading.
        codec->thread_count = 0;
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (codec && avcodec_open2(codec, decoder, nullptr) >= 0) {
        bool more = true;
        while (more) {
            more = av_read_frame(format, packet) >= 0;
            if (more && packet->stream_index != stream) {
                av_packet_unref(packet);
                continue;
            }
            avcodec_send_packet(codec, more ? packet : nullptr);
            av_packet_unref(packet);
            while (avcodec_receive_frame(codec, frame) >= 0) {
                onFrame(frame);
                ++frames;
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return frames;
}

void decodeOnly(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    int frames = 0;
    for (auto _ : state)
        frames += decodeClip(clipPath(), [](AVFrame *) {});
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The bridge's conversion alone: the frame converter the bridge and the readers use (swscale to
// BGRA, bilinear, the frame's matrix and range, up to 4 slice threads) into memory.
void decodeAndConvert(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    frameconverter converter;
    std::vector<unsigned char> pixels;
    int frames = 0;
    bool converted = true;
    for (auto _ : state) {
        frames += decodeClip(clipPath(), [&](AVFrame *frame) {
            const QSize size(frame->width, frame->height);
            const int stride = size.width() * 4;
            pixels.resize(size_t(stride) * size_t(size.height()));
            converted = converted && SUCCEEDED(converter.convertInto(frame, size, size, pixels.data(), stride));
        });
    }
    if (!converted)
        state.SkipWithError("a frame did not convert");
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}

// The device the bridge draws with; null, with the case skipped, when the clip or the device is
// missing.
std::shared_ptr<gpu::Device> bridgeDevice(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return nullptr;
    }
    std::shared_ptr<gpu::Device> device = gpu::Device::create();
    if (!device)
        state.SkipWithError("no GL device");
    return device;
}

void decodeThroughBridge(benchmark::State &state)
{
    const std::shared_ptr<gpu::Device> device = bridgeDevice(state);
    if (!device)
        return;
    mfvideohelper2 bridge(device, QSize(1920, 1080));
    int frames = 0;
    bool failed = false;
    qint64 inBridge = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        frames += decodeClip(clipPath(), [&](AVFrame *frame) {
            const qint64 before = clock.nsecsElapsed();
            std::shared_ptr<gpu::Texture> view;
            QRect used;
            failed = failed || FAILED(bridge.copySampleToTexture(frame, QSize(), view, used));
            inBridge += clock.nsecsElapsed() - before;
        });
        device->finish();
    }
    if (failed)
        state.SkipWithError("the bridge failed");
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["bridge_ms"] = double(inBridge) / 1e6 / std::max(frames, 1);
}

void decodeConvertedAhead(benchmark::State &state)
{
    const std::shared_ptr<gpu::Device> device = bridgeDevice(state);
    if (!device)
        return;
    const QSize size(1920, 1080);
    mfvideohelper2 bridge(device, size);
    aheadconverter ahead;
    int frames = 0;
    bool failed = false;
    qint64 inBridge = 0;
    QElapsedTimer clock;
    clock.start();
    const auto upload = [&](const aheadconverter::Frame &decoded) {
        const aheadconverter::Frame converted = ahead.take(decoded, size);
        const qint64 before = clock.nsecsElapsed();
        std::shared_ptr<gpu::Texture> view;
        QRect used;
        failed = failed || !converted || FAILED(bridge.copySampleToTexture(converted.get(), QSize(), view, used));
        inBridge += clock.nsecsElapsed() - before;
    };
    for (auto _ : state) {
        aheadconverter::Frame waiting;
        frames += decodeClip(clipPath(), [&](AVFrame *frame) {
            const aheadconverter::Frame decoded(av_frame_clone(frame), [](AVFrame *owned) { av_frame_free(&owned); });
            // The frame before is converted by now, or nearly: upload it, then start this one.
            if (waiting)
                upload(waiting);
            ahead.start(decoded, size);
            waiting = decoded;
        });
        if (waiting)
            upload(waiting);
        device->finish();
    }
    if (failed)
        state.SkipWithError("the bridge failed");
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["bridge_ms"] = double(inBridge) / 1e6 / std::max(frames, 1);
}

// The ffmpeg program as a whole process (start-up included), timed by hand.
void ffmpegToNull(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", clipPath(), "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["fps"] =
        benchmark::Counter(double(FrameCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(decodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(decodeAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(decodeThroughBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(decodeConvertedAhead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(ffmpegToNull)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
