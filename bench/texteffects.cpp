// Frames per second of each animated title preset drawn by the render context's title layer: a
// 30-character title at the preview size (960x540), through the text device context, the preset's
// shader pass where it has one, and the placement onto the frame, the GPU finishing every frame.
// The animation is walked through its whole length (a frame every 1/25 s over the preset's own
// duration), so the cheap and the costly moments (every glyph blurred, every glyph hidden) both
// count. Every preset must stay above 30 frames per second. The first frame (shader compilation,
// first allocations) is timed apart and reported as firstFrame_ms.
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gpudevice.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "titles/adventure.h"
#include "titles/barcode.h"
#include "titles/blurtext.h"
#include "titles/earthquake.h"
#include "titles/strobe.h"
#include "titles/summer.h"
#include "titles/vacation.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const char *const Presets[] = {adventure::PresetId, barcode::PresetId, blurtext::PresetId, earthquake::PresetId,
                               strobe::PresetId,    summer::PresetId,  vacation::PresetId};
const char *const Names[] = {"Adventure", "Barcode", "Blur", "Earthquake", "Strobe", "Summer", "Vacation"};

void animatedPreset(benchmark::State &state)
{
    const int index = int(state.range(0));
    state.SetLabel(Names[index]);
    std::shared_ptr<gpu::Device> device = gpu::Device::create();
    if (!device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    rendercontext context(device, QSize(960, 540));
    MediaLibraryItem item;
    item.clipType = Enums::TextClip;
    item.uuid = QString::fromLatin1(Presets[index]);
    DocClip::PropertyHash properties;
    properties.insert(PropertyKeys::Html, QStringLiteral("Summer days by the sea, 2025!!"));
    properties.insert(PropertyKeys::TextPreset, QString::fromLatin1(Presets[index]));
    properties.insert(PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(8000)));
    const DocClipPtr clip =
        DocClipPtr::create(Enums::TextClip, QStringLiteral("{6a1d1a7e-0000-4000-8000-0000000000f1}"), item, Time(),
                           Time::fromMsecs(8000), QStringLiteral("{6a1d1a7e-0000-4000-8000-000000000001}"), properties);

    rendertarget *acquired = nullptr;
    if (FAILED(context.engine()->targetPool()->acquire(&acquired))) {
        state.SkipWithError("no frame target");
        return;
    }
    rendertargetptr frame(acquired);
    qint64 frameNumber = 0;
    const auto drawNext = [&] {
        const Time frameTime = Time::fromMsecs((frameNumber++ * 40) % 7000);
        rendertarget *drawn = frame.get();
        const bool drawnOk = SUCCEEDED(context.drawTextLayer(clip, frameTime, &drawn));
        device->finish();
        return drawnOk;
    };
    // The first frame compiles the preset's shaders and allocates its pictures: reported apart, so
    // that the frames per second are the steady state the preview runs at.
    const auto start = std::chrono::steady_clock::now();
    if (!drawNext()) {
        state.SkipWithError("drawing failed");
        return;
    }
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    for (auto _ : state) {
        if (!drawNext()) {
            state.SkipWithError("drawing failed");
            break;
        }
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["firstFrame_ms"] = first.count();
}

} // namespace

BENCHMARK(animatedPreset)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseRealTime();
