// Frames per second of every built-in filter and motion preset on llvmpipe (or the GPU when there
// is one) at the preview size (960x540) and at 1080p: one apply into a cleared target, waited for
// with finish(), the preset's progress running through 30 frames as in playback (the random
// filters draw a different frame each time). The first apply of each (shader compilation, the
// filter's own targets) is timed apart and reported as firstApply_ms. Beside them the ffmpeg
// program doing comparable CPU work on the same size (`ffmpegPeer`: ffmpeg -benchmark on 120 frames
// of testsrc2, its own rtime; the `null` row is the test source alone, to subtract), at 360, 540
// and 1080 lines. The preview size must stay above 30 frames per second. `gaussianBlurStrength`
// times the two-pass blur alone at 360, 540 and 1080 lines, at the preset's strength and at the
// blurred bars' (whose passes read every tap on its own), beside ffmpeg's gblur in `ffmpegPeer`.

#include "platform/gpu/gpu.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/gaussianblur.h"
#include "render/motion.h"
#include "render/tiltshift.h"

#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Filter
{
    const char *name;
    const char *shader;
    const char *key; // one property, or null
    double value;
};

// The built-in filters with the one property each preset carries (time-driven filters get a time).
const Filter *filterTable(int &count)
{
    static const Filter table[] = {
        {"Sepia", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F31}", nullptr, 0},
        {"Black & White", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}", nullptr, 0},
        {"Fish-Eye", "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}", "{0FAD26EA-19C0-42B4-9E90-6C27909876F9}", 0.8},
        {"Red Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", nullptr, 0},
        {"Hue Shift", "{55A78796-DF4E-451D-9C3A-C496F5C70C86}", "{B598E4AD-8751-49E2-9E86-FDA957245D56}", 180},
        {"Pixelate", "{A086471C-5A5C-4919-8321-D3E7EA22C67F}", nullptr, 0},
        {"PopArt", "{078C815B-F5E3-4D57-8743-6DC5B0A61215}", nullptr, 0},
        {"Split screen", "{B33748E0-A7C9-43F9-8DDA-B0D039B026F2}", "{C6BD5A2F-9123-4AC3-B677-F0FCF6358931}", 4},
        {"Vintage", "{24EF3966-29E5-4FEA-88EA-9B49DBB3C729}", nullptr, 0},
        {"Old Movie", "{7752C8B9-B5E1-4309-8919-7F666FD99572}", nullptr, 0},
        {"Fashion", "{5BB48D54-637A-4434-A78D-487520C2FC77}", "{F8E11A8E-38C0-4E24-BA73-866403222B91}", 1000},
        {"VHS Random", "{B5A37B42-415B-459D-9BA0-A88C4E7FFF46}", "{F8E11A8E-38C0-4E24-BA73-866403222B91}", 2500},
        {"Water Color", "{63D9EF1B-871E-4AD5-9E03-0AF844DA1693}", nullptr, 0},
        {"Blur", "{4DA720E8-C890-4057-B409-66C0399255CE}", nullptr, 0},
        {"TiltShift", "{1BC1F04F-8494-4804-AF65-C76978BACD40}", nullptr, 0},
        {"Motion: Zoom in left", "{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}", nullptr, 0},
        {"Directional Blur", "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}", nullptr, 0},
        {"Blender", "{12945A11-8730-425A-BFE1-79ACA40E4432}", "{487F6BE5-FD33-4B94-9488-753DD498CF25}", 7},
        {"Color Bokeh", "{FE50D9DB-12C9-4D23-B659-774150468F3A}", "{F8E11A8E-38C0-4E24-BA73-866403222B91}", 5000},
        {"Snowflakes", "{DAEB6609-222E-400E-AAFA-6B6BAE56151A}", "{F8E11A8E-38C0-4E24-BA73-866403222B91}", 5000},
        {"Telescopic Blur", "{5A0B2E25-2546-463F-9623-187B486106EB}", nullptr, 0},
    };
    count = int(sizeof(table) / sizeof(table[0]));
    return table;
}

QImage framePicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(240, 120, 20));
    g.setColorAt(0.5, QColor(30, 160, 200));
    g.setColorAt(1, QColor(20, 20, 60));
    p.fillRect(image.rect(), g);
    return image;
}

void filter(benchmark::State &state)
{
    int count = 0;
    const Filter &f = filterTable(count)[state.range(0)];
    const int height = int(state.range(1));
    const QSize size(height * 16 / 9, height);
    state.SetLabel(f.name);

    HRESULT hr = S_OK;
    std::shared_ptr<gpu::Device> device = gpu::Device::create(&hr);
    std::unique_ptr<dxengine> engine = device ? dxengine::create(device, size) : nullptr;
    if (!engine) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const QImage picture = framePicture(size);
    auto input = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    auto target = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    input->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine()));
    gpu::Texture *inputs[] = {input.get()};

    QVariantHash properties;
    if (f.key)
        properties.insert(QString::fromLatin1(f.key), f.value);
    const QString shader = QString::fromLatin1(f.shader);
    std::unique_ptr<dxeffect> effect;
    if (shader == tiltshift::shaderId()) {
        auto t = std::make_unique<tiltshift>();
        t->setRange(102, 153);
        effect = std::move(t);
    } else if (shader == motion::shaderId()) {
        auto m = std::make_unique<motion>();
        m->setProperties({{EffectKeys::motionType(), 32}, {EffectKeys::motionDirection(), 8}});
        m->setProgress(0.5f);
        effect = std::move(m);
    } else {
        auto b = std::make_unique<effectBuilder>(shader);
        b->setProperties(properties, 0, 0.5f);
        effect = std::move(b);
    }
    // The preset's progress runs through a second of frames, as in playback.
    constexpr int FramesPerCycle = 30;
    auto *builder = dynamic_cast<effectBuilder *>(effect.get());
    int frame = 0;
    const auto nextFrame = [&] {
        if (builder)
            builder->setProperties(properties, 0, float(frame % FramesPerCycle) / FramesPerCycle);
        ++frame;
    };
    // The first apply compiles the shader and makes the filter's targets: timed apart.
    const auto start = std::chrono::steady_clock::now();
    nextFrame();
    effect->apply(engine.get(), inputs, 1, target.get(), true);
    device->finish();
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;

    for (auto _ : state) {
        nextFrame();
        effect->apply(engine.get(), inputs, 1, target.get(), true);
        device->finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["firstApply_ms"] = first.count();
}

// The two-pass blur alone at strength 1 (the Blur preset) and 2 (the blurred bars beside a fitted
// clip, tilt-shift's band), into a cleared target, its half-size targets kept as the preset keeps them.
// At strength 1 the passes after the first read pairs of taps in one fetch; at 2 each tap is a fetch.
void gaussianBlurStrength(benchmark::State &state)
{
    const float strength = float(state.range(0));
    const int height = int(state.range(1));
    const QSize size(height * 16 / 9, height);
    state.SetLabel(QStringLiteral("strength %1").arg(double(strength)).toStdString());
    HRESULT hr = S_OK;
    std::shared_ptr<gpu::Device> device = gpu::Device::create(&hr);
    std::unique_ptr<dxengine> engine = device ? dxengine::create(device, size) : nullptr;
    if (!engine) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const QImage picture = framePicture(size);
    auto input = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    auto target = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    input->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine()));
    gpu::Texture *inputs[] = {input.get()};
    gaussianBlur blur;
    blur.setStrength(strength);
    blur.apply(engine.get(), inputs, 1, target.get(), true);
    device->finish();
    for (auto _ : state) {
        blur.apply(engine.get(), inputs, 1, target.get(), true);
        device->finish();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void blurArguments(benchmark::internal::Benchmark *b)
{
    for (int height : {360, 540, 1080})
        for (int strength : {1, 2})
            b->Args({strength, height});
}

struct Peer
{
    const char *name;
    const char *filter;
};

const Peer peers[] = {
    {"null (the test source alone)", "null"},
    {"gblur (Blur)", "gblur=sigma=2"},
    {"vignette (Old Movie)", "vignette"},
    {"colorchannelmixer (Sepia)", "colorchannelmixer=.393:.769:.189:0:.349:.686:.168:0:.272:.534:.131"},
};

// The ffmpeg program on 120 frames of its test source through the filter to nothing, timed by its
// own -benchmark report (real time of the transcoding, start-up left out).
void ffmpegPeer(benchmark::State &state)
{
    const Peer &peer = peers[state.range(0)];
    const int height = int(state.range(1));
    state.SetLabel(peer.name);
    const QString source = QStringLiteral("testsrc2=s=%1x%2:d=4:r=30").arg(height * 16 / 9).arg(height);
    const QRegularExpression realTime(QStringLiteral("rtime=([0-9.]+)s"));
    for (auto _ : state) {
        QProcess ffmpeg;
        // The report is a log line of the info level, on the error output.
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-nostats", "-benchmark", "-f", "lavfi", "-i", source,
                                                "-vf", QString::fromLatin1(peer.filter), "-f", "null", "-"});
        ffmpeg.waitForFinished(-1);
        const QRegularExpressionMatch match = realTime.match(QString::fromLatin1(ffmpeg.readAllStandardError()));
        if (ffmpeg.exitCode() != 0 || !match.hasMatch()) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        state.SetIterationTime(match.captured(1).toDouble() / 120.0);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void peerArguments(benchmark::internal::Benchmark *b)
{
    for (int height : {360, 540, 1080})
        for (int i = 0; i < int(sizeof(peers) / sizeof(peers[0])); ++i)
            b->Args({i, height});
}

void filterArguments(benchmark::internal::Benchmark *b)
{
    int count = 0;
    filterTable(count);
    for (int height : {540, 1080})
        for (int i = 0; i < count; ++i)
            b->Args({i, height});
}

} // namespace

BENCHMARK(filter)->Apply(filterArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gaussianBlurStrength)->Apply(blurArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegPeer)->Apply(peerArguments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
