// Frames per second of the frame composition: the composition test document
// (tests/support/composedocument.h: a photo with a zoom, a filter and a title, a dissolve into a
// video, a colour clip with a picture-in-picture box) composed frame by frame at 30 frames per
// second of the timeline, each frame waited for its decoded video and read back into memory as the
// media processor does, at the preview size and at 1080p. Beside it, the ffmpeg program composing
// a comparable edit of the same media (zoompan, hue=s=0 and drawtext on the photo, xfade into the
// video, overlay of a box on a colour) into the null muxer.
//
// llvmpipe's threads are set per process with LP_NUM_THREADS, the ffmpeg program's with -threads
// and -filter_threads from KV_BENCH_THREADS; bench/compose.sh runs both with 2 and with 8.

#include "engine/compose/rendercontext.h"
#include "engine/compose/videoprocessor.h"
#include "engine/playbackscene.h"
#include "engine/winevent.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gputexture.h"
#include "render/rendertarget.h"
#include "tests/support/composedocument.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Material
{
    QTemporaryDir folder;
    std::unique_ptr<kvtest::ComposeDocument> media;
};

Material &material()
{
    static Material shared;
    if (!shared.media)
        shared.media = std::make_unique<kvtest::ComposeDocument>(shared.folder.path());
    return shared;
}

std::shared_ptr<gpu::Device> device()
{
    static std::shared_ptr<gpu::Device> shared = [] {
        std::shared_ptr<gpu::Device> made = gpu::Device::create();
        if (made)
            made->makeCurrent();
        return made;
    }();
    return shared;
}

// Composes the frames of [fromMs, toMs) at 30 frames per second of the timeline, over and over,
// each frame's video waited for and the frame read back.
void composeFrames(benchmark::State &state, const QSize &size, qint64 fromMs, qint64 toMs)
{
    Material &m = material();
    if (!m.media->isValid() || !device())
        return state.SkipWithError("no media or no OpenGL device");
    rendercontext context(device(), size, rendercontext::Encoding);
    const std::shared_ptr<WinEvent> wake = WinEvent::create();
    context.setWakeEvent(wake);
    playbackscene scene;
    scene.setDocument(&m.media->document());
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    // One frame: the decoded video waited for, composed, read back.
    const auto composeAt = [&](qint64 position) {
        scene.setPosition(Time(position));
        scene.rebuild();
        videoprocessor::prepare(scene, context);
        while (!videoprocessor::framesReady(scene, context, true)) {
            if (!wake->wait(5000))
                return false;
        }
        rendertarget *frame = nullptr;
        const HRESULT hr = videoprocessor::render(scene, context, &frame);
        if (!frame)
            return false;
        frame->texture()->readPixels(picture.rect(), picture.bits(), int(picture.bytesPerLine()));
        frame->release();
        return SUCCEEDED(hr);
    };
    // Untimed: shaders compiled, fonts loaded and the reader opened by a first pass.
    for (const qint64 ms : {200, 500, 875, 1250, 2200}) {
        if (!composeAt(ms * 10000))
            return state.SkipWithError("composition failed");
    }
    const qint64 frameTicks = 333333;
    qint64 position = fromMs * 10000;
    for (auto _ : state) {
        if (!composeAt(position))
            return state.SkipWithError("composition failed");
        position += frameTicks;
        if (position >= toMs * 10000)
            position = fromMs * 10000;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ComposeDocument(benchmark::State &state)
{
    composeFrames(state, QSize(int(state.range(0)), int(state.range(1))), 0, kvtest::ComposeDocument::DurationMs);
}
// One pass over the document at 30 frames per second.
BENCHMARK(BM_ComposeDocument)
    ->Args({960, 540})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kvtest::ComposeDocument::DurationMs * 30 / 1000)
    ->UseRealTime();

// What a title costs a frame: the zoomed, greyed photo with its title (the first 0.4 s) beside the
// same photo without it (0.4 s to 0.74 s, before the dissolve); the third argument says which.
void BM_ComposePhoto(benchmark::State &state)
{
    const bool titled = state.range(2) != 0;
    state.SetLabel(titled ? "with title" : "without title");
    const qint64 from = titled ? 0 : kvtest::ComposeDocument::TitleEndMs;
    const qint64 to = titled ? kvtest::ComposeDocument::TitleEndMs : kvtest::ComposeDocument::VideoStartMs - 10;
    composeFrames(state, QSize(int(state.range(0)), int(state.range(1))), from, to);
}
BENCHMARK(BM_ComposePhoto)
    ->Args({960, 540, 1})
    ->Args({960, 540, 0})
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(36)
    ->UseRealTime();

// The ffmpeg program on the same media: the photo zoomed, greyed and titled for 1 s, a 0.25 s
// dissolve into the video, then a box over a colour for 0.75 s; 75 frames at 30 per second.
void BM_FfmpegComparableEdit(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    Material &m = material();
    if (!m.media->isValid())
        return state.SkipWithError("no media");
    const QString threads = qEnvironmentVariable("KV_BENCH_THREADS", QStringLiteral("8"));
    const QString s = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    const QString graph = QStringLiteral("[0:v]scale=%1,zoompan=z='1+0.1*on/30':d=1:s=%1:fps=30,hue=s=0,"
                                         "drawtext=text='Privet':fontsize=%2:fontcolor=white:x=(w-tw)/2:y=(h-th)/2,"
                                         "trim=duration=1,setpts=PTS-STARTPTS,format=yuv420p[a];"
                                         "[1:v]scale=%1,fps=30,format=yuv420p[b];"
                                         "[a][b]xfade=transition=fade:duration=0.25:offset=0.75[ab];"
                                         "color=c=0x3c3c8c:s=%1:r=30:d=0.75,format=yuv420p[c];"
                                         "color=c=0xfab428:s=%3x%3:r=30:d=0.75,format=yuv420p[p];"
                                         "[c][p]overlay=x=W*0.7-w/2:y=H*0.3-h/2[cp];"
                                         "[ab][cp]concat=n=2:v=1[out]")
                              .arg(s)
                              .arg(size.height() / 8)
                              .arg(int(size.height() * 0.3));
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-threads"),
                                threads,
                                QStringLiteral("-filter_threads"),
                                threads,
                                QStringLiteral("-loop"),
                                QStringLiteral("1"),
                                QStringLiteral("-t"),
                                QStringLiteral("1"),
                                QStringLiteral("-i"),
                                m.media->photoPath(),
                                QStringLiteral("-i"),
                                m.media->videoPath(),
                                QStringLiteral("-filter_complex"),
                                graph,
                                QStringLiteral("-map"),
                                QStringLiteral("[out]"),
                                QStringLiteral("-f"),
                                QStringLiteral("null"),
                                QStringLiteral("-")};
    const int frames = int(kvtest::ComposeDocument::DurationMs * 30 / 1000);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
        ffmpeg.waitForFinished(-1);
        if (ffmpeg.exitCode() != 0)
            return state.SkipWithError(ffmpeg.readAllStandardError().constData());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / frames);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegComparableEdit)
    ->Args({960, 540})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

} // namespace
