// Cost of the storyboard page on the GUI thread at 100, 1,000 and 5,000 scenes: the page built over
// an opened project (a tile per scene made, laid out, stacked and shown, the first scene selected), the
// relayout after an edit (the document's signals of one length change worked off, the tile boundaries
// rebuilt, the ruler, playhead and audio strips laid out again) and one scroll step (the scroll bar
// moved a tile's width and the visible part painted). A frame at 60 Hz leaves 16 ms for either of the
// last two. No peer program shows a storyboard; the peer is Qt's own list of as many items in one row
// of tiles of the same size (QListView, left to right, no wrapping): built over its model, one item's
// text changed, scrolled a tile's width and painted.

#include "document/document.h"
#include "document/metatypes.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "timeline/simpletimelinewidget.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/themeinstaller.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Page
{
    std::unique_ptr<Document> doc;
    std::unique_ptr<SimpleTimelineWidget> page;
    QStringList scenes;
};

// Turns the event loop until the page's coalescing timers have run (fired at once, not waited for).
void settle(SimpleTimelineWidget *page)
{
    for (int turn = 0; turn < 100; ++turn) {
        QCoreApplication::processEvents();
        bool pending = false;
        for (auto id : {SimpleTimelineWidget::LayerTimer, SimpleTimelineWidget::RelayoutTimer,
                        SimpleTimelineWidget::EnsureVisibleTimer, SimpleTimelineWidget::SelectionTimer,
                        SimpleTimelineWidget::SyncSliderTimer}) {
            QTimer *timer = page->timer(id);
            if (timer->isActive()) {
                pending = true;
                timer->stop();
                QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
            }
        }
        if (!pending)
            break;
    }
}

// A project of that many colour scenes of 3 s, as a loaded project holds them.
std::unique_ptr<Page> makeProject(int sceneCount)
{
    registerMetaTypes();
    static const bool themed = (ThemeInstaller::install(QCoreApplication::instance()), true);
    Q_UNUSED(themed);
    auto p = std::make_unique<Page>();
    p->doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
    MediaLibraryItem colour;
    colour.clipType = Enums::ColorClip;
    colour.uuid = QUuid::createUuid().toString();
    colour.brush = QBrush(QColor(0x30, 0x60, 0xC0));
    p->doc->libraryModel()->mergeItems({colour});
    const QString track = p->doc->mainVideoTrack(true);
    const Time length = Time::fromMsecs(3000);
    for (int i = 0; i < sceneCount; ++i)
        p->scenes << p->doc->createClip(Enums::ColorClip, track, colour.uuid, length * double(i), length);
    p->doc->updateDurations();
    p->page = std::make_unique<SimpleTimelineWidget>(1032);
    p->page->resize(1280, p->page->maximumHeight());
    p->page->show();
    QCoreApplication::processEvents();
    return p;
}

std::unique_ptr<Page> makePage(int sceneCount)
{
    auto p = makeProject(sceneCount);
    p->page->rebind(p->doc.get());
    settle(p->page.get());
    return p;
}

// The project opened on the shown page until every tile is laid out and the first one selected; the
// page lets the project go again outside the timing.
void pageBuild(benchmark::State &state)
{
    auto p = makeProject(int(state.range(0)));
    for (auto _ : state) {
        p->page->rebind(p->doc.get());
        settle(p->page.get());
        state.PauseTiming();
        if (p->page->videoTiles().size() != p->scenes.size() || !p->page->selectedClipWidget()) {
            state.SkipWithError("the page does not show the project");
            break;
        }
        p->page->rebind(nullptr);
        settle(p->page.get());
        state.ResumeTiming();
    }
    state.SetLabel(QStringLiteral("%1 scenes").arg(state.range(0)).toStdString());
    state.SetComplexityN(state.range(0));
}

void relayoutAfterEdit(benchmark::State &state)
{
    auto p = makePage(int(state.range(0)));
    const QString middle = p->scenes.at(p->scenes.size() / 2);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        p->doc->setClipProperty(middle, PropertyKeys::ClipDuration,
                                QVariant::fromValue(Time::fromMsecs(longer ? 4000 : 3000)), Enums::DontMerge);
        settle(p->page.get());
    }
    state.SetLabel(QStringLiteral("%1 scenes").arg(state.range(0)).toStdString());
}

void scrollStep(benchmark::State &state)
{
    auto p = makePage(int(state.range(0)));
    QScrollBar *bar = p->page->scrollArea()->horizontalScrollBar();
    QWidget *viewport = p->page->scrollArea()->viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const int step = 181;
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum())
            direction = -1;
        else if (bar->value() - step < bar->minimum())
            direction = 1;
        bar->setValue(bar->value() + direction * step);
        QCoreApplication::processEvents();
        // What the screen shows after the step.
        QPainter painter(&frame);
        viewport->render(&painter);
    }
    state.SetLabel(QStringLiteral("%1 scenes").arg(state.range(0)).toStdString());
}

// The peer: Qt's list view over as many items, laid out as one row of tiles of the page's size.
struct ListPeer
{
    QStandardItemModel model;
    QListView view;
};

std::unique_ptr<ListPeer> makeListPeer(int itemCount)
{
    auto peer = std::make_unique<ListPeer>();
    for (int i = 0; i < itemCount; ++i) {
        auto *item = new QStandardItem(QStringLiteral("Сцена %1").arg(i + 1));
        item->setData(QColor(0x30, 0x60, 0xC0), Qt::DecorationRole);
        item->setSizeHint(QSize(180, 220));
        peer->model.appendRow(item);
    }
    peer->view.setFlow(QListView::LeftToRight);
    peer->view.setWrapping(false);
    peer->view.setSpacing(1);
    peer->view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    peer->view.resize(1280, 300);
    peer->view.show();
    QCoreApplication::processEvents();
    return peer;
}

// The view given its model until the items are laid out and the screen painted; the model is taken
// away again outside the timing.
void listBuild(benchmark::State &state)
{
    auto peer = makeListPeer(int(state.range(0)));
    QImage frame(peer->view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        peer->view.setModel(&peer->model);
        peer->view.doItemsLayout();
        QCoreApplication::processEvents();
        QPainter painter(&frame);
        peer->view.viewport()->render(&painter);
        painter.end();
        state.PauseTiming();
        peer->view.setModel(nullptr);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The middle item's text changed, the view's signals worked off.
void listEdit(benchmark::State &state)
{
    auto peer = makeListPeer(int(state.range(0)));
    peer->view.setModel(&peer->model);
    QCoreApplication::processEvents();
    QStandardItem *middle = peer->model.item(peer->model.rowCount() / 2);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        middle->setText(longer ? QStringLiteral("Сцена, 4 с") : QStringLiteral("Сцена, 3 с"));
        QCoreApplication::processEvents();
    }
}

void listScrollStep(benchmark::State &state)
{
    auto peer = makeListPeer(int(state.range(0)));
    peer->view.setModel(&peer->model);
    QCoreApplication::processEvents();
    QScrollBar *bar = peer->view.horizontalScrollBar();
    QWidget *viewport = peer->view.viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    const int step = 181;
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum())
            direction = -1;
        else if (bar->value() - step < bar->minimum())
            direction = 1;
        bar->setValue(bar->value() + direction * step);
        QCoreApplication::processEvents();
        QPainter painter(&frame);
        viewport->render(&painter);
    }
}

} // namespace

BENCHMARK(pageBuild)->Arg(100)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(listBuild)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(listEdit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(listScrollStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(relayoutAfterEdit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
