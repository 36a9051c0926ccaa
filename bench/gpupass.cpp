// One frame's round trip through the GPU at 1080p: upload a picture, one shader pass, read it
// back, as the preview does for every composed frame; beside a plain memcpy of the same bytes,
// which bounds what any path through memory can do on this machine. The first round trip of a
// fresh engine (shader compilation, texture and framebuffer allocation) is timed on its own, and the
// steady state only after one round trip has warmed everything up; the upload and the read-back are
// also timed alone, each against the memcpy.
//
// The draws alone: the placement of a 1080p BGRA picture into a 1080p frame as the export places a
// decoded frame (scale 1.005 from the bleed, read bottom-up, border sampler), beside the plain copy
// that is the least a draw can do. llvmpipe shades on threads of its own, so the counter
// "cpu_ms" is the whole process's CPU time per draw (getrusage), which stays comparable when the
// machine is loaded, where the wall time does not.

#include "platform/gpu/gpu.h"
#include "render/dxeffect.h"
#include "render/dxengine.h"
#include "render/render.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const QSize frameSize(1920, 1080);

QImage testFrame()
{
    QImage frame(frameSize, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = qRgba(x & 0xff, y & 0xff, (x + y) & 0xff, 0xff);
    }
    return frame;
}

void setFramesPerSecond(benchmark::State &state)
{
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * frameSize.width() * frameSize.height() * 4);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct RoundTrip
{
    std::shared_ptr<gpu::Device> device;
    std::unique_ptr<dxengine> engine;
    rendertargetptr upload;
    rendertargetptr output;
    std::unique_ptr<dxeffect> copy;
    QImage frame = testFrame();
    QImage result = QImage(frameSize, QImage::Format_ARGB32_Premultiplied);

    bool open()
    {
        device = gpu::Device::create();
        engine = device ? dxengine::create(device, frameSize) : nullptr;
        if (!engine)
            return false;
        rendertarget *uploadTarget = nullptr;
        rendertarget *outputTarget = nullptr;
        engine->targetPool()->acquire(&uploadTarget, rendertarget::Dynamic);
        engine->targetPool()->acquire(&outputTarget, rendertarget::RenderTarget);
        upload.reset(uploadTarget);
        output.reset(outputTarget);
        copy = std::make_unique<dxeffect>(QStringLiteral("copy"), QStringLiteral("BF42DF943DCD47DEA33B6DA0A0C00B8C"));
        return true;
    }

    void uploadFrame()
    {
        QRect covered;
        copyImageToTexture(device.get(), frame, upload->texture(), covered, true);
    }

    void pass()
    {
        gpu::Texture *inputs[] = {upload->shaderResourceView()};
        copy->apply(engine.get(), inputs, 1, output->renderTargetView(), true);
    }

    void readBack()
    {
        output->texture()->readPixels(result.rect(), result.bits(), int(result.bytesPerLine()));
        benchmark::DoNotOptimize(result.constBits());
    }

    void run()
    {
        uploadFrame();
        pass();
        readBack();
    }
};

// The bleed the export's placement draws with: the quad overhangs the frame by a quarter percent on
// each side.
constexpr double placementBleed = 0.0025;

template<typename Draw> void timeDraws(benchmark::State &state, RoundTrip &trip, Draw draw)
{
    trip.uploadFrame();
    draw();
    trip.device->finish();
    const double cpuBefore = processCpuSeconds();
    for (auto _ : state) {
        draw();
        trip.device->finish();
    }
    const double cpu = processCpuSeconds() - cpuBefore;
    state.counters["cpu_ms"] = benchmark::Counter(1000.0 * cpu / double(state.iterations()));
    setFramesPerSecond(state);
}

void PlacementDraw1080p(benchmark::State &state)
{
    RoundTrip trip;
    if (!trip.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    render placement;
    placement.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    placement.setSamplerMode(dxbaseengine::BorderSampler);
    placement.setFollowCropCentre(true);
    // A decoded frame is read bottom-up: mirrored vertically, as the clip layer places it.
    placement.setFlip(false, true);
    const QRectF whole(0, 0, frameSize.width(), frameSize.height());
    const QRectF destination(-placementBleed, -placementBleed, 1.0 + 2.0 * placementBleed, 1.0 + 2.0 * placementBleed);
    timeDraws(state, trip, [&] {
        placement.draw(trip.engine.get(), trip.upload->shaderResourceView(), trip.output->renderTargetView(), true,
                       whole, destination, 1.0);
    });
}

void CopyDraw1080p(benchmark::State &state)
{
    RoundTrip trip;
    if (!trip.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    timeDraws(state, trip, [&] { trip.pass(); });
}

void UploadPassReadback1080p(benchmark::State &state)
{
    RoundTrip trip;
    if (!trip.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    // The first round trip compiles the shader and allocates: not the steady state.
    trip.run();
    for (auto _ : state)
        trip.run();
    setFramesPerSecond(state);
    state.SetLabel(trip.device->renderer().toStdString());
}

void FirstRoundTrip1080p(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto trip = std::make_unique<RoundTrip>();
        const bool opened = trip->open();
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("no GL device");
            return;
        }
        trip->run();
        state.PauseTiming();
        trip.reset();
        state.ResumeTiming();
    }
    setFramesPerSecond(state);
}

void Upload1080p(benchmark::State &state)
{
    RoundTrip trip;
    if (!trip.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    trip.run();
    for (auto _ : state)
        trip.uploadFrame();
    setFramesPerSecond(state);
}

void Readback1080p(benchmark::State &state)
{
    RoundTrip trip;
    if (!trip.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    trip.run();
    for (auto _ : state)
        trip.readBack();
    setFramesPerSecond(state);
}

void Memcpy1080p(benchmark::State &state)
{
    const QImage frame = testFrame();
    std::vector<unsigned char> target(size_t(frame.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(target.data(), frame.constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    setFramesPerSecond(state);
}

} // namespace

BENCHMARK(UploadPassReadback1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FirstRoundTrip1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(Upload1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Readback1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlacementDraw1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopyDraw1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Memcpy1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
