// Frames per second of AnimatedTextRenderer drawing a 30-character animated title, at the preview
// size (960x540) and at 1080p, with every glyph moving, turning, scaling and fading, and with every
// glyph blurred by a different amount (the Blur preset's worst moment). The preview must stay
// above 30 frames per second. The first frame (first allocations, glyph caches) is timed apart
// and reported as firstFrame_ms.
#include "titles/animatedtextrenderer.h"
#include "titles/textanimation.h"
#include "titles/textanimationcollection.h"
#include "titles/textdrawingcontext.h"
#include "titles/textglyphrun.h"

#include <QPainter>
#include <QTextLayout>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

const QString Title = QStringLiteral("Summer days by the sea, 2025!!");

enum Kind { Moving = 0, Blurred = 1 };

void animatedTitle(benchmark::State &state)
{
    const int height = int(state.range(0));
    const int width = height * 16 / 9;
    const Kind kind = Kind(state.range(1));
    // The Blur preset's 64 pixels at 540 lines, growing with the frame like the text scale does.
    const int pixelSize = 64 * height / 540;

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    QTextLayout layout(Title, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width - 40.0);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    layout.endLayout();
    layout.setPosition(QPointF(20.0, (height - y) / 2.0));
    const QVector<TextGlyphRun> runs = TextGlyphRun::fromLayout(layout);

    TextAnimation animation;
    animation.unitCount = Title.size();
    animation.weightMode = TextAnimation::WeightCentre;
    if (kind == Blurred) {
        animation.tracks.insert(AnimBlur, KeyframeTrack(0.0f, 1.0f, 0.95f));
    } else {
        animation.tracks.insert(AnimRotation, KeyframeTrack(-180.0f, 180.0f, 30.0f));
        animation.tracks.insert(AnimScale, KeyframeTrack(0.0f, 4.0f, 0.2f));
        animation.tracks.insert(AnimTranslateY, KeyframeTrack(-32768.0f, 32768.0f, -200.0f));
        animation.tracks.insert(AnimOpacity, KeyframeTrack(0.0f, 1.0f, 0.3f));
        animation.easing = QEasingCurve(QEasingCurve::InBack);
    }
    TextAnimationCollection *collection = nullptr;
    createTextAnimationCollection(&collection);
    collection->add(&animation);
    AnimatedTextRenderer *renderer = nullptr;
    createAnimatedTextRenderer(1.0f, &renderer);

    QImage target(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage scratch;
    TextDrawingContext context;
    context.text = Title;
    context.progress = 0.5f;
    context.scratchImage = &scratch;
    const auto drawFrame = [&] {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        context.painter = &painter;
        for (const TextGlyphRun &run : runs)
            renderer->drawGlyphRun(&context, run.baselineOrigin.x(), run.baselineOrigin.y(), run, collection);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    };
    // The first frame allocates the scratch picture and fills the glyph caches: reported apart.
    const auto start = std::chrono::steady_clock::now();
    drawFrame();
    const std::chrono::duration<double, std::milli> first = std::chrono::steady_clock::now() - start;
    for (auto _ : state)
        drawFrame();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["firstFrame_ms"] = first.count();
    renderer->release();
    collection->release();
}

} // namespace

BENCHMARK(animatedTitle)
    ->ArgNames({"height", "blur"})
    ->Args({540, Moving})
    ->Args({1080, Moving})
    ->Args({540, Blurred})
    ->Args({1080, Blurred})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
