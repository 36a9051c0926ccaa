// Frames per second of a Qt-drawn title composed by the text processor at the preview size
// (960x540), through the render context as the media engine calls it, the GPU finishing every frame:
//
// - firstFrame: the title's picture is not known yet (as after an edit of its text): the text is
//   laid out and rasterised on the CPU, uploaded, and the preset's layer chains run;
// - cachedFrames: the following frames of the same title, served from the cached picture and the
//   render context's stored uploads: only GPU copies and the shader passes.
//
// A 30-character title standing still (3 s into a 10 s clip), for four presets: Classic (a few
// background passes), Wild (a glow, rasterised on the CPU), Stone (three layer pictures, children,
// a vignette) and Glass (a time-driven overlay).
#include "titles/textprocessor.h"
#include "document/docclip.h"
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gpudevice.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "titles/textpresetids.h"

#include <benchmark/benchmark.h>

namespace {

const char *const Presets[] = {TextPresetIds::Classic, TextPresetIds::Wild, TextPresetIds::Stone, TextPresetIds::Glass};
const char *const Names[] = {"Classic", "Wild", "Stone", "Glass"};
const QString ClipUuid = QStringLiteral("{7e47b0c5-0000-4000-8000-000000000001}");

DocClipPtr titleClip(const QString &preset)
{
    MediaLibraryItem item;
    item.clipType = Enums::TextClip;
    item.uuid = preset;
    DocClip::PropertyHash properties;
    properties.insert(PropertyKeys::Html, QStringLiteral("Summer days by the sea, 2025!!"));
    properties.insert(PropertyKeys::TextPreset, preset);
    properties.insert(PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(10000)));
    return DocClipPtr::create(Enums::TextClip, QStringLiteral("{7e47b0c5-0000-4000-8000-0000000000f1}"), item, Time(),
                              Time::fromMsecs(10000), ClipUuid, properties);
}

// One composed frame; false (and the benchmark stopped) when it could not be drawn.
bool drawFrame(benchmark::State &state, rendercontext &context, const DocClipPtr &clip)
{
    rendertarget *frame = nullptr;
    if (FAILED(context.engine()->targetPool()->acquire(&frame))) {
        state.SkipWithError("no frame target");
        return false;
    }
    const HRESULT hr = context.drawTextLayer(clip, Time::fromMsecs(3000), &frame);
    rendertargetptr drawn(frame);
    if (FAILED(hr)) {
        state.SkipWithError("drawing failed");
        return false;
    }
    context.engine()->device()->finish();
    return true;
}

void title(benchmark::State &state, bool cached)
{
    const int index = int(state.range(0));
    state.SetLabel(Names[index]);
    std::shared_ptr<gpu::Device> device = gpu::Device::create();
    if (!device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    rendercontext context(device, QSize(960, 540));
    const DocClipPtr clip = titleClip(QString::fromLatin1(Presets[index]));
    // The first frame loads the fonts, shaders and layer pictures once for the context's life.
    if (!drawFrame(state, context, clip))
        return;
    for (auto _ : state) {
        if (!cached) {
            state.PauseTiming();
            // Forget the title's picture and its stored upload, as a change of its text does.
            context.textProcessor()->setFrameSize(QSize(960, 540));
            context.pruneClipData({});
            state.ResumeTiming();
        }
        if (!drawFrame(state, context, clip))
            break;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void firstFrame(benchmark::State &state)
{
    title(state, false);
}

void cachedFrames(benchmark::State &state)
{
    title(state, true);
}

} // namespace

BENCHMARK(firstFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(cachedFrames)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
