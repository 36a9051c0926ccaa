// Cost of the storyboard page on the GUI thread at 100, 1,000 and 5,000 scenes: the relayout after
// an edit (the document's signals of one length change worked off, the tile boundaries rebuilt, the
// ruler, playhead and audio strips laid out again) and one scroll step (the scroll bar moved a tile's
// width and the visible part painted). A frame at 60 Hz leaves 16 ms for either. No peer program
// shows a storyboard, so the figures stand alone.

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
#include <QPainter>
#include <QScrollBar>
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

std::unique_ptr<Page> makePage(int sceneCount)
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
    p->page->rebind(p->doc.get());
    settle(p->page.get());
    return p;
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

} // namespace

BENCHMARK(relayoutAfterEdit)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(scrollStep)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
