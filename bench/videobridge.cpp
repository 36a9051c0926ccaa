// Frames per second of decoding a generated 1080p H.264 clip (5 s, 30 frames per second) on the
// CPU, alone and with every frame going through the decoded-video bridge into a 1080p texture
// (colour conversion and upload), beside the ffmpeg program decoding the same file to nothing
// (`ffmpeg -i clip -f null -`, timed as a whole process). The bridge may add at most 20 percent.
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
    if (codec && avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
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

void decodeThroughBridge(benchmark::State &state)
{
    if (clipPath().isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clip");
        return;
    }
    auto device = gpu::Device::create();
    if (!device) {
        state.SkipWithError("no GL device");
        return;
    }
    mfvideohelper2 bridge(device, QSize(1920, 1080));
    int frames = 0;
    bool failed = false;
    for (auto _ : state) {
        frames += decodeClip(clipPath(), [&](AVFrame *frame) {
            std::shared_ptr<gpu::Texture> view;
            QRect used;
            failed = failed || FAILED(bridge.copySampleToTexture(frame, QSize(), view, used));
        });
        device->finish();
    }
    if (failed)
        state.SkipWithError("the bridge failed");
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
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
BENCHMARK(decodeThroughBridge)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(ffmpegToNull)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
