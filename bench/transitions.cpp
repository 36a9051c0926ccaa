// Frames per second of every shipped transition at the preview size (960x540) on llvmpipe (or the
// GPU when there is one): one blend of two pictures half-way, drawn the way the composition draws a
// transition (transitionFactory for the seven geometric ones, effectBuilder for the others), and
// waited for by reading one pixel back. The figures are in bench/README.md; the preview size must
// stay above 30 frames per second.
//
// Beside them in the same run: the former single-pass Cross Zoom shader (kept among the test
// fixtures), and the ffmpeg program's xfade blending two 960x540 RGBA streams (fade and wipeleft,
// and the same graph without the blend, whose cost is the sources' and the conversion's).

#include "platform/gpu/gpu.h"
#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/transitionfactory.h"

#include "render/clipproperties1.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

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

struct Transition
{
    const char *name;
    const char *shader;
};

// The shaders of the shipped transitions (the slides share one, the fades another).
const Transition transitionTable[] = {
    {"Checkerboard", "{5036E182-FB52-4292-8C7B-0B35D210AAB6}"},
    {"Cross_Zoom", "{C844FECA-6CDD-4E96-8089-6483DC9CD014}"},
    {"Dissolve", "{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}"},
    {"Edge_Bounce", "{E4F45859-64DD-4365-A345-7D3ADACD6ED4}"},
    {"Edge_Simple", "{CD92A31A-E481-4FD1-AB23-24B17CC8BC8D}"},
    {"Elastic_Fall", "{7D1942E7-60D3-41CB-A5C9-DD4ADF0E1FD1}"},
    {"Elastic_Zoom", "{DD64BC3C-8792-4780-811E-7C771F557E18}"},
    {"Fade_to", "{4A6D681C-AC34-4027-8BA1-0EC99868FDC1}"},
    {"Layout", "{F19DF3F4-7345-4085-84D1-D4D7FA4B8004}"},
    {"Pixelate", "{AE5466DE-D597-4A8E-A8D7-25C25D049E11}"},
    {"Slide", "{16C1C496-20BC-4B62-9E1F-392C3BA0376A}"},
    {"Spin_180", "{343E4A27-A5F5-4DC5-92A6-F03B2A685D66}"},
    {"Warp_Simple", "{03990930-6FCE-440F-8BDD-3DA66C824AD1}"},
    {"Wipes", "{BBFC0C65-B2F4-457F-B3BD-885B62539311}"},
    {"Zoom_In", "{E75681CF-B268-47DA-87FC-31D5B0219AC5}"},
    {"Zoom_Out", "{ECF208FA-2046-454D-9DE1-AA32E2B7F19F}"},
};

// One blend of two 960x540 pictures half-way, drawn the way the composition draws a transition,
// and waited for.
void BM_Transition(benchmark::State &state)
{
    const Transition &transition = transitionTable[state.range(0)];
    state.SetLabel(transition.name);
    const QSize size(960, 540);
    if (!device())
        return state.SkipWithError("no OpenGL device");
    std::unique_ptr<dxengine> engine = dxengine::create(device(), size);
    rendertarget *inputs[2] = {nullptr, nullptr};
    rendertarget *output = nullptr;
    for (rendertarget *&input : inputs)
        engine->targetPool()->acquire(&input);
    engine->targetPool()->acquire(&output);
    if (!inputs[0] || !inputs[1] || !output)
        return state.SkipWithError("no targets");
    gpu::Texture *views[2] = {inputs[0]->shaderResourceView(), inputs[1]->shaderResourceView()};
    const QVariantHash properties{{QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}"), transition.shader}};
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    // Untimed: the first draw compiles the shaders.
    effectBuilder warmUp(QString::fromLatin1(transition.shader));
    warmUp.setProperties(properties, 0, 0.5f);
    warmUp.apply(engine.get(), views, 2, output->renderTargetView(), true);
    output->texture()->readPixels(QRect(0, 0, 1, 1), pixel.bits(), int(pixel.bytesPerLine()));
    for (auto _ : state) {
        transitionFactory geometric(QString::fromLatin1(transition.shader));
        if (geometric.isSupported()) {
            geometric.setProgress(0.5f);
            geometric.apply(engine.get(), views, 2, output->renderTargetView(), true);
        } else {
            effectBuilder builder(QString::fromLatin1(transition.shader));
            builder.setProperties(properties, 0, 0.5f);
            builder.apply(engine.get(), views, 2, output->renderTargetView(), true);
        }
        // Reading one pixel waits for the draw.
        output->texture()->readPixels(QRect(0, 0, 1, 1), pixel.bits(), int(pixel.bytesPerLine()));
    }
    for (rendertarget *input : inputs)
        input->release();
    output->release();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Transition)->DenseRange(0, int(sizeof transitionTable / sizeof transitionTable[0]) - 1)->UseRealTime();

// The former single-pass Cross Zoom: both pictures read at each of the 26 taps.
void BM_CrossZoomSinglePass(benchmark::State &state)
{
    const QSize size(960, 540);
    if (!device())
        return state.SkipWithError("no OpenGL device");
    QFile file(QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/shaders/crosszoom-single-pass.shader"));
    if (!file.open(QIODevice::ReadOnly))
        return state.SkipWithError("no fixture shader");
    auto shader = gpu::Shader::create(device(), gpu::ShaderStage::Pixel, file.readAll());
    std::unique_ptr<dxengine> engine = dxengine::create(device(), size);
    rendertarget *inputs[2] = {nullptr, nullptr};
    rendertarget *output = nullptr;
    for (rendertarget *&input : inputs)
        engine->targetPool()->acquire(&input);
    engine->targetPool()->acquire(&output);
    if (!shader || !inputs[0] || !inputs[1] || !output)
        return state.SkipWithError("no shader or no targets");
    gpu::Texture *views[2] = {inputs[0]->shaderResourceView(), inputs[1]->shaderResourceView()};
    clipProperties1 block;
    block.progress = 0.5f;
    std::shared_ptr<gpu::Buffer> buffer;
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    bool warm = false;
    for (auto _ : state) {
        if (!warm) {
            // The first draw compiles the shader: not timed.
            state.PauseTiming();
            engine->setPixelShader(shader.get());
            engine->draw(output->renderTargetView(), true);
            output->texture()->readPixels(QRect(0, 0, 1, 1), pixel.bits(), int(pixel.bytesPerLine()));
            state.ResumeTiming();
            warm = true;
        }
        engine->updateConstantBuffer(&block, sizeof block, buffer);
        engine->setPixelShader(shader.get());
        engine->setPixelResources(views, 2, 0);
        gpu::Buffer *buffers[] = {buffer.get()};
        engine->setPixelConstantBuffers(buffers, 1, 0);
        engine->draw(output->renderTargetView(), true);
        output->texture()->readPixels(QRect(0, 0, 1, 1), pixel.bits(), int(pixel.bytesPerLine()));
    }
    for (rendertarget *input : inputs)
        input->release();
    output->release();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrossZoomSinglePass)->UseRealTime();

// The ffmpeg program blending two 960x540 RGBA colour streams of 2 s (60 frames) with xfade over
// their whole length, on KV_BENCH_THREADS filter threads (8 unless told); per frame.
void BM_FfmpegXfade(benchmark::State &state)
{
    static const char *const transitions[] = {"fade", "wipeleft", nullptr};
    const char *transition = transitions[state.range(0)];
    state.SetLabel(transition ? transition : "no blend (sources and conversion)");
    const QString threads = qEnvironmentVariable("KV_BENCH_THREADS", QStringLiteral("8"));
    const QString blend =
        transition ? QStringLiteral("[a][b]xfade=transition=%1:duration=1.95:offset=0").arg(QLatin1String(transition))
                   : QStringLiteral("[a][b]overlay=enable=0");
    const QStringList arguments{QStringLiteral("-v"),
                                QStringLiteral("error"),
                                QStringLiteral("-filter_threads"),
                                threads,
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("color=c=red:s=960x540:r=30:d=2"),
                                QStringLiteral("-f"),
                                QStringLiteral("lavfi"),
                                QStringLiteral("-i"),
                                QStringLiteral("color=c=blue:s=960x540:r=30:d=2"),
                                QStringLiteral("-filter_complex"),
                                QStringLiteral("[0]format=rgba[a];[1]format=rgba[b];") + blend,
                                QStringLiteral("-f"),
                                QStringLiteral("null"),
                                QStringLiteral("-")};
    const int frames = 60;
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
BENCHMARK(BM_FfmpegXfade)->DenseRange(0, 2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
