// TextRender::render of a two-line title with a glow, as the Wild and Magic presets draw it, at
// 1080p and at 4K. The glow must stay far below a frame time at 4K: a title is re-rendered whenever
// its text or properties change while the user types.
#include "titles/textrender.h"

#include <QLinearGradient>
#include <benchmark/benchmark.h>

namespace {

void renderTitle(benchmark::State &state)
{
    const QSize size(int(state.range(0)), int(state.range(1)));
    QImage out;
    for (auto _ : state) {
        TextRender render(QStringLiteral("Летний отпуск\nSummer 2026"), size);
        render.setFontSize(64);
        render.font = QFont(QStringLiteral("Liberation Sans"));
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setColorAt(0, QColor(QStringLiteral("#0085FF")));
        gradient.setColorAt(1, QColor(QStringLiteral("#FF008A")));
        render.textBrush = QBrush(gradient);
        render.outlinePen = QPen(QBrush(Qt::black), 1);
        render.glow = TextGlow{0, 0, int(state.range(2)), QColor(QStringLiteral("#800085FF"))};
        render.render(out);
        benchmark::DoNotOptimize(out.constBits());
    }
}

} // namespace

BENCHMARK(renderTitle)
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 50})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 50})
    ->Unit(benchmark::kMillisecond);
