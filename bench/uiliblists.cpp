// The flow layout of tile views beside Qt's grid layout, which a user of Qt would reach for to show
// tiles in rows: one height-for-width query (what a scroll area asks on every resize) and one
// placement of every tile at a new width, at 10, 100 and 1000 tiles of 100 x 50.
#include "uilib/lists/ccustomlayout.h"

#include <QGridLayout>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

QWidget *tile(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setFixedSize(100, 50);
    return widget;
}

void FlowHeightForWidth(benchmark::State &state)
{
    QWidget host;
    auto *layout = new CCustomLayout(&host, QMargins(), 10, 10);
    for (int i = 0; i < state.range(0); ++i)
        layout->insertWidget(-1, tile(&host));
    // Shown, so that Qt's layouts do not skip the tiles as hidden.
    host.show();
    int width = 600;
    for (auto _ : state) {
        // A new width each time: the layout caches the answer for one width.
        width = width == 600 ? 601 : 600;
        benchmark::DoNotOptimize(layout->heightForWidth(width));
    }
}

void FlowPlaceAll(benchmark::State &state)
{
    QWidget host;
    auto *layout = new CCustomLayout(&host, QMargins(), 10, 10);
    for (int i = 0; i < state.range(0); ++i)
        layout->insertWidget(-1, tile(&host));
    // Shown, so that Qt's layouts do not skip the tiles as hidden.
    host.show();
    int width = 600;
    for (auto _ : state) {
        width = width == 600 ? 601 : 600;
        layout->setGeometry(QRect(0, 0, width, 100000));
    }
}

// Qt's grid with the five columns the flow layout finds at 600 pixels.
void GridPlaceAll(benchmark::State &state)
{
    QWidget host;
    auto *layout = new QGridLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < state.range(0); ++i)
        layout->addWidget(tile(&host), i / 5, i % 5);
    // Shown, so that Qt's layouts do not skip the tiles as hidden.
    host.show();
    int width = 600;
    for (auto _ : state) {
        width = width == 600 ? 601 : 600;
        layout->setGeometry(QRect(0, 0, width, 60 * int(state.range(0) / 5 + 1)));
    }
}

} // namespace

BENCHMARK(FlowHeightForWidth)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(FlowPlaceAll)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(GridPlaceAll)->Arg(10)->Arg(100)->Arg(1000);
