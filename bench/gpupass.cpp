// One frame's round trip through the GPU at 1080p: upload a picture, one shader pass, read it
// back, as the preview does for every composed frame; beside a plain memcpy of the same bytes,
// which bounds what any path through memory can do on this machine.

#include "platform/gpu/gpu.h"
#include "render/dxeffect.h"
#include "render/dxengine.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"

#include <QImage>
#include <benchmark/benchmark.h>

#include <cstring>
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

void UploadPassReadback1080p(benchmark::State &state)
{
    auto device = gpu::Device::create();
    auto engine = device ? dxengine::create(device, frameSize) : nullptr;
    if (!engine) {
        state.SkipWithError("no GL device");
        return;
    }
    rendertarget *upload = nullptr;
    rendertarget *output = nullptr;
    engine->targetPool()->acquire(&upload, rendertarget::Dynamic);
    engine->targetPool()->acquire(&output, rendertarget::RenderTarget);
    rendertargetptr uploadHolder(upload);
    rendertargetptr outputHolder(output);
    dxeffect copy(QStringLiteral("copy"), QStringLiteral("BF42DF943DCD47DEA33B6DA0A0C00B8C"));
    const QImage frame = testFrame();
    QImage result(frameSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QRect covered;
        copyImageToTexture(device.get(), frame, upload->texture(), covered, true);
        gpu::Texture *inputs[] = {upload->shaderResourceView()};
        copy.apply(engine.get(), inputs, 1, output->renderTargetView(), true);
        output->texture()->readPixels(result.rect(), result.bits(), int(result.bytesPerLine()));
        benchmark::DoNotOptimize(result.constBits());
    }
    setFramesPerSecond(state);
    state.SetLabel(device->renderer().toStdString());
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
BENCHMARK(Memcpy1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
