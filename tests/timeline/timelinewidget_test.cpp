// The storyboard page over a real project: tiles mirror the main video track and the audio track,
// the selection follows opening, adding and deleting, audio strips take the width of the scenes they
// cover, and the blurred mode comes and goes with the property pages. Widths are checked against
// the tiles' own geometry on screen (what the user sees lined up), not against the page's formula.
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/timeline/timelinewidgetfixture.h"
#include "timeline/simpletimelineanimationcontroller.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "uilib/scroll/cscrollbar.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/clipwidgetsselectionpainter.h"
#include "widgets/dndvisualizer.h"
#include "widgets/slidebutton.h"

#include <QImage>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QUuid>
#include <QWheelEvent>

using namespace timelinetest;

namespace {

using TimelineWidget = TimelineWidgetFixture;

TEST_F(TimelineWidget, OpeningAProjectShowsItsTwoTracksAndSelectsTheFirstSceneAtTheStart)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 3000);
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 0, 4000);
    // A title on the text track above the scenes never reaches the page.
    doc->createClip(Enums::ColorClip, doc->textTrackAbove(videoTrack), colourUuid, ms(0), ms(2000), {});
    page->posSlider()->setValueSilently(ms(4500));

    page->rebind(doc.get());
    settle();

    EXPECT_EQ(page->videoTiles().size(), 2);
    EXPECT_EQ(page->audioTiles().size(), 1);
    ASSERT_NE(tileOf(first), nullptr);
    ASSERT_NE(tileOf(sound), nullptr);
    EXPECT_EQ(selectedClip(), first);
    EXPECT_EQ(page->posSlider()->value(), ms(0));
    // The tiles stand in clip order in the upper row.
    EXPECT_LT(tileOf(first)->x(), tileOf(second)->x());
    EXPECT_EQ(page->videoRow()->tileIndex(tileOf(second)), 1);
}

TEST_F(TimelineWidget, AProjectOfAnotherKindStaysEmpty)
{
    Document other(DocType::Pro, 16.0 / 9.0);
    const QString track = other.mainVideoTrack(true);
    other.createClip(Enums::PhotoClip, track, photoItem, ms(0), ms(3000), {});
    page->rebind(&other);
    settle();
    EXPECT_TRUE(page->videoTiles().isEmpty());
    EXPECT_EQ(page->selectedClipWidget(), nullptr);
    page->rebind(nullptr);
}

TEST_F(TimelineWidget, AnAddedSceneBecomesTheSelectionAndASilenceNever)
{
    scene(0, 3000);
    page->rebind(doc.get());
    settle();

    const DocClipPtr added = scene(3000, 2000);
    settle();
    EXPECT_EQ(selectedClip(), added);
    EXPECT_EQ(page->posSlider()->value(), ms(3000));

    const QString gap =
        doc->createClip(Enums::AudioClip, audioTrack, SimpleTimelineClipWidget::SilenceItemUuid, ms(0), ms(1000), {});
    settle();
    ASSERT_NE(page->clipWidget(gap), nullptr);
    EXPECT_EQ(selectedClip(), added);
}

// A tile asked for twice before the selection timer fires must still be selected, with the playhead
// moved to it: two deletions outside a macro (two undos) each ask again for the selected scene.
TEST_F(TimelineWidget, ASelectionAskedTwiceBeforeItsTimerFiresStillHappens)
{
    const DocClipPtr a = scene(0, 3000);
    const DocClipPtr b = scene(3000, 3000);
    const DocClipPtr c = scene(6000, 3000);
    page->rebind(doc.get());
    settle();
    page->selectClip(c);
    settle();
    ASSERT_EQ(page->posSlider()->value(), ms(6000));

    doc->deleteClip(a->uuid());
    doc->setClipProperty(c->uuid(), PropertyKeys::ClipPos, QVariant::fromValue(ms(0)), Enums::DontMerge);
    doc->deleteClip(b->uuid());
    settle();

    EXPECT_EQ(page->pendingSelection(), nullptr);
    EXPECT_EQ(selectedClip(), c);
    EXPECT_EQ(page->posSlider()->value(), ms(0)) << "the playhead stayed where the scene was";
}

TEST_F(TimelineWidget, AudioStripsAreAsWideAsTheScenesTheyCover)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 2000);
    // The whole tone, 0 to 4 s: the first scene and half the second; 6 to 10 s: after the last scene.
    const DocClipPtr covering = addClip(Enums::AudioClip, soundItem, 0, 4000);
    const DocClipPtr after = addClip(Enums::AudioClip, soundItem, 6000, 4000);
    page->rebind(doc.get());
    settle();

    SimpleTimelineClipWidget *one = tileOf(first);
    const int cell = tileOf(second)->x() - one->x();
    const int spacing = cell - one->width();
    ASSERT_GT(cell, 0);
    // Half a tile is half a cell: a pixel either way is rounding.
    EXPECT_NEAR(tileOf(covering)->width(), 1.5 * cell - spacing, 1.0);
    EXPECT_EQ(tileOf(after)->width(), one->width()) << "a strip after the last scene is one tile wide";
}

TEST_F(TimelineWidget, ALoopedSoundShowsOneStripAsWideAsAllScenes)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 3000);
    scene(6000, 3000);
    const DocClipPtr looped = addClip(Enums::AudioClip, soundItem, 0, 4000);
    const DocClipPtr other = addClip(Enums::AudioClip, soundItem, 4000, 2000);
    page->rebind(doc.get());
    settle();
    doc->setClipProperty(looped->uuid(), PropertyKeys::Loop, true, Enums::DontMerge);
    settle();

    // Three cells of the upper row, each a tile and the gap after it.
    const int cell = tileOf(second)->x() - tileOf(first)->x();
    EXPECT_TRUE(tileOf(looped)->isVisible());
    EXPECT_FALSE(tileOf(other)->isVisible());
    EXPECT_EQ(tileOf(looped)->width(), 3 * cell);
    EXPECT_FALSE(page->audioRow()->dragsEnabled());
    // The library offers its sounds for the timeline no more.
    const QModelIndex soundIndex = doc->libraryModel()->indexByUuid(soundItem);
    EXPECT_FALSE(soundIndex.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
}

TEST_F(TimelineWidget, ThePropertyPagesBlurThePageAndTakeItsPictureOnce)
{
    scene(0, 3000);
    scene(3000, 3000);
    page->rebind(doc.get());
    settle();
    QPropertyAnimation *fade = page->animationController()->animator()->animation("blurProgress");
    ASSERT_NE(fade, nullptr);

    // The fade's end, whichever way it runs.
    const auto finishFade = [fade] {
        fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->duration() : 0);
        QCoreApplication::processEvents();
    };
    page->onCurrentPageChanged(UiEnums::Prop_General);
    finishFade();
    EXPECT_TRUE(page->isBlurred());
    EXPECT_TRUE(page->blurOverlay()->isVisible());
    EXPECT_FALSE(page->scrollArea()->isEnabled());
    const QImage first = page->grab().toImage();
    const int grabs = page->blurGrabCount();
    EXPECT_GE(grabs, 1);
    const QImage second = page->grab().toImage();
    page->blurOverlay()->repaint();
    EXPECT_EQ(page->blurGrabCount(), grabs) << "repaints reuse the blurred picture";
    EXPECT_EQ(first, second);

    page->onCurrentPageChanged(UiEnums::Page(0));
    finishFade();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isBlurred());
    EXPECT_FALSE(page->blurOverlay()->isVisible());
    EXPECT_TRUE(page->scrollArea()->isEnabled());
}

// While a property page blurs the storyboard, the selected scene stays sharp above the blur: its
// place in the page's picture has the detail of the tile itself, the other tiles lose theirs.
TEST_F(TimelineWidget, TheSelectedTileStaysSharpAboveTheBlur)
{
    const DocClipPtr chosen = scene(0, 3000);
    const DocClipPtr other = scene(3000, 3000);
    page->rebind(doc.get());
    settle();
    for (SimpleTimelineClipWidget *tile : page->videoTiles())
        ASSERT_TRUE(waitForThumbnail(tile));
    page->selectClip(chosen);
    settle();
    // Detail: the mean difference between neighbouring pixels of the tile's inner part.
    const auto detail = [](const QImage &picture, const QRect &area) {
        const QRect inner = area.adjusted(area.width() / 6, area.height() / 6, -area.width() / 6, -area.height() / 6);
        double sum = 0;
        int count = 0;
        for (int y = inner.top(); y < inner.bottom(); ++y) {
            for (int x = inner.left(); x < inner.right(); ++x) {
                const QColor here(picture.pixel(x, y)), right(picture.pixel(x + 1, y)), below(picture.pixel(x, y + 1));
                sum += qAbs(here.red() - right.red()) + qAbs(here.green() - right.green()) +
                       qAbs(here.red() - below.red()) + qAbs(here.green() - below.green());
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    };
    const auto tileArea = [this](const DocClipPtr &clip) {
        SimpleTimelineClipWidget *tile = tileOf(clip);
        return QRect(tile->mapTo(page, QPoint(0, 0)), tile->size());
    };
    const QImage sharp = page->grab().toImage().convertToFormat(QImage::Format_RGB32);

    page->onCurrentPageChanged(UiEnums::Prop_General);
    for (QAbstractAnimation *fade : page->findChildren<QAbstractAnimation *>()) {
        if (fade->state() == QAbstractAnimation::Running)
            fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->totalDuration() : 0);
    }
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->blurOverlay()->isVisible());
    EXPECT_TRUE(page->scrollArea()->selectionPainter()->drawsWidget());
    const QImage blurred = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(detail(blurred, tileArea(chosen)), 0.8 * detail(sharp, tileArea(chosen))) << "the chosen tile is sharp";
    EXPECT_LT(detail(blurred, tileArea(other)), 0.6 * detail(sharp, tileArea(other))) << "the others are blurred";

    page->onCurrentPageChanged(UiEnums::Page(0));
    EXPECT_FALSE(page->scrollArea()->selectionPainter()->drawsWidget());
}

// Behind an open property page the user may still scroll the strip (its bar stays live): the blurred
// picture must show the part scrolled to, the same picture a page opened afresh there would take.
TEST_F(TimelineWidget, AScrollBehindAnOpenPropertyPageShowsInItsBlurredPicture)
{
    // Scenes of different lengths, so that no two parts of the strip look alike.
    for (int index = 0, at = 0; index < 14; ++index) {
        const int length = 1000 + 700 * (index % 5);
        scene(at, length);
        at += length;
    }
    page->rebind(doc.get());
    settle();
    // Every picture in place first: a thumbnail that arrives between two grabs is not the fault sought.
    for (SimpleTimelineClipWidget *tile : page->videoTiles())
        ASSERT_TRUE(waitForThumbnail(tile));
    // A page change starts fades on the page (the blur, the tiles' buttons); each is taken to its end
    // before the page paints again, so that every picture is of a page at rest.
    const auto openPage = [this](UiEnums::Page which) {
        page->onCurrentPageChanged(which);
        for (QAbstractAnimation *fade : page->findChildren<QAbstractAnimation *>()) {
            if (fade->state() == QAbstractAnimation::Running)
                fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->totalDuration() : 0);
        }
        settle();
    };
    QScrollBar *strip = page->scrollArea()->horizontalScrollBar();
    ASSERT_GT(strip->maximum(), 0) << "the strip must be longer than the page";
    ASSERT_EQ(strip->value(), 0);

    openPage(UiEnums::Prop_General);
    ASSERT_TRUE(page->blurOverlay()->isVisible());
    const QImage before = page->grab().toImage();

    // A turn of the wheel over the page's scroll bar, the bar a user sees under the blurred strip.
    auto *bar = page->findChild<CScrollBar *>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible() && bar->isEnabled());
    const QPoint centre = bar->rect().center();
    QWheelEvent wheel(centre, bar->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    settle();
    ASSERT_GT(strip->value(), 0) << "the wheel scrolled the strip";
    const QImage scrolled = page->grab().toImage();
    EXPECT_NE(scrolled, before) << "the blurred picture still shows the strip as it lay before the scroll";

    // Closed and opened again where the strip now lies: the picture taken afresh.
    const int value = strip->value();
    openPage(UiEnums::Page(0));
    openPage(UiEnums::Prop_General);
    ASSERT_EQ(strip->value(), value);
    EXPECT_EQ(scrolled, page->grab().toImage()) << "the blurred picture is not of the strip as it now lies";

    // The selected scene's frame, laid sharp over the blur, stands where the open page's frame stood:
    // down the upper part of its right edge (the open page adds a handle at the middle) the two
    // pictures agree.
    openPage(UiEnums::Page(0));
    ASSERT_EQ(strip->value(), value);
    const QImage sharp = page->grab().toImage();
    const SimpleTimelineClipWidget *selected = page->selectedClipWidget();
    ASSERT_NE(selected, nullptr);
    const int frameWidth = page->scrollArea()->selectionPainter()->frameWidth();
    ASSERT_GT(frameWidth, 0);
    const QRect tileRect(selected->mapTo(page, QPoint()), selected->size());
    const int edge = tileRect.right() + 1 + frameWidth / 2;
    ASSERT_TRUE(sharp.rect().contains(edge, tileRect.center().y())) << "the frame's edge scrolled out of view";
    for (int y = tileRect.top() + frameWidth * 4; y < tileRect.top() + tileRect.height() / 4; ++y)
        ASSERT_EQ(scrolled.pixel(edge, y), sharp.pixel(edge, y)) << "at " << edge << "," << y;
}

// A drag from the library over the page frames the empty row that would take it, in the main
// window: pictures the upper row, sounds the lower one; a row that already has tiles gets no frame.
TEST_F(TimelineWidget, ALibraryDragFramesTheEmptyRowThatWouldTakeIt)
{
    page->rebind(doc.get());
    settle();
    CSystemTools &tools = CSystemTools::instance();
    tools.setMainWindow(host.get());
    Q_EMIT tools.mainWindowCreated(nullptr);
    DndVisualizer *visualizer = DndVisualizer::instance();
    ASSERT_NE(visualizer->dropIndicator(), nullptr);
    const auto centreOf = [this](QWidget *row) { return row->mapTo(host.get(), row->rect().center()); };

    const struct
    {
        const char *what;
        bool picture;
        bool audio;
        bool videoFramed;
        bool audioFramed;
    } cases[] = {
        {"pictures: the upper row", true, false, true, false},
        {"sounds: the lower row", false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DragParams params;
        params.type = DndVisualizer::DragFromLibrary;
        params.picture = c.picture;
        params.audio = c.audio;
        visualizer->setDragParams(params);
        EXPECT_TRUE(visualizer->isDropIndicatorVisible());
        EXPECT_EQ(visualizer->dropIndicatorContains(centreOf(page->videoRow())), c.videoFramed);
        EXPECT_EQ(visualizer->dropIndicatorContains(centreOf(page->audioRow())), c.audioFramed);
        visualizer->resetDragParams();
        EXPECT_FALSE(visualizer->isDropIndicatorVisible());
    }

    scene(0, 3000);
    settle();
    DragParams pictures;
    pictures.type = DndVisualizer::DragFromLibrary;
    pictures.picture = true;
    visualizer->setDragParams(pictures);
    EXPECT_FALSE(visualizer->isDropIndicatorVisible()) << "a row with scenes takes drops between its tiles";
    visualizer->resetDragParams();
    tools.setMainWindow(nullptr);
}

// Pixels of the light disc a transition button paints that differ where the page shows the button
// (device pixels of the offscreen screen, ratio 1); `disc` counts the disc's pixels.
int hiddenPixels(QWidget *button, QWidget *container, int *disc)
{
    const QImage alone = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage seen = container->grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    *disc = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            if (qGray(alone.pixel(x, y)) < 200)
                continue;
            ++*disc;
            differing += alone.pixel(x, y) != seen.pixel(x, y) ? 1 : 0;
        }
    }
    return differing;
}

// An opened project is laid out once, after its last tile is made: every tile then has its cell of
// the upper row (the first tile's left edge at 16, a cell of 181 pixels: a tile of 180 and the gap of
// 1); the tiles in and near the view show with their buttons, those far beyond it keep their cells
// hidden and bare until they come near. A selection change draws the frame, whose handle covers the
// selected tile's right edge, over everything; restacking (after tiles are added) brings the
// transition buttons back above it.
TEST_F(TimelineWidget, AnOpenedProjectShowsEveryTileInItsCellAndRestackingLiftsTheButtonsOverTheFrame)
{
    constexpr int kScenes = 30;
    QList<DocClipPtr> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes << addClip(Enums::ColorClip, colourUuid, 3000 * i, 3000);
    page->rebind(doc.get());
    settle();

    QWidget *container = page->container();
    const int viewWidth = page->scrollArea()->viewport()->width();
    for (int i = 0; i < kScenes; ++i) {
        SCOPED_TRACE(i);
        SimpleTimelineClipWidget *tile = tileOf(scenes.at(i));
        ASSERT_NE(tile, nullptr);
        const int left = tile->mapTo(container, QPoint()).x();
        EXPECT_EQ(left, 16 + 181 * i);
        EXPECT_EQ(tile->width(), 180);
        EXPECT_EQ(page->videoRow()->tileIndex(tile), i);
        if (left < viewWidth) {
            EXPECT_TRUE(tile->isVisible());
            EXPECT_TRUE(tile->transitionButton() && tile->durationButton());
        } else if (left > 3 * viewWidth) {
            EXPECT_FALSE(tile->isVisible());
            EXPECT_FALSE(tile->transitionButton() || tile->durationButton() || tile->hasCloseButton());
        }
    }

    ASSERT_EQ(selectedClip(), scenes.first());
    QWidget *button = tileOf(scenes.first())->transitionButton();
    ASSERT_TRUE(button && button->isVisible());
    // What a selection change does: the frame goes over everything.
    page->scrollArea()->selectionPainter()->raise();
    int disc = 0;
    EXPECT_GT(hiddenPixels(button, container, &disc), 50) << "the frame's handle does not cover the button";
    EXPECT_GT(disc, 200);
    QTimer *layers = page->timer(SimpleTimelineWidget::LayerTimer);
    QMetaObject::invokeMethod(layers, "timeout", Qt::DirectConnection);
    EXPECT_EQ(hiddenPixels(button, container, &disc), 0) << "the frame is drawn over the button";
    // Selecting another scene raises the frame to it, and its edge still takes clicks right away.
    page->selectClip(scenes.at(1));
    QCoreApplication::processEvents(); // the selection's 0 ms timer; the layer timer is not running
    ASSERT_FALSE(layers->isActive());
    ASSERT_EQ(selectedClip(), scenes.at(1));
    QWidget *secondButton = tileOf(scenes.at(1))->transitionButton();
    ASSERT_TRUE(secondButton && secondButton->isVisible());
    EXPECT_EQ(hiddenPixels(secondButton, container, &disc), 0) << "the new selection's frame covers its edge";
    // Every button lies over its own preview, which slides out from under it.
    for (const DocClipPtr &clip : qAsConst(scenes)) {
        auto *edge = qobject_cast<SimpleTimelineTransitionButton *>(tileOf(clip)->transitionButton());
        if (!edge)
            continue; // a scene far out of view has no buttons
        const QObjectList children = container->children();
        EXPECT_GT(children.indexOf(edge), children.indexOf(edge->previewButton()));
    }
}

// What a user sees of a scene scrolled far out of view and back: its own colour in its own cell, with
// its own duration and transition buttons again, while the scenes it passed let theirs go.
TEST_F(TimelineWidget, ASceneScrolledFarAwayAndBackShowsItselfAgain)
{
    MediaLibraryItem red;
    red.clipType = Enums::ColorClip;
    red.uuid = QUuid::createUuid().toString();
    red.title = QStringLiteral("red");
    red.brush = QBrush(Qt::red);
    doc->libraryModel()->mergeItems({red});
    constexpr int kScenes = 80;
    constexpr int kRed = 3;
    QList<DocClipPtr> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes << addClip(Enums::ColorClip, i == kRed ? red.uuid : colourUuid, 3000 * i, i == kRed ? 7000 : 3000);
    page->rebind(doc.get());
    settle();

    QWidget *viewport = page->scrollArea()->viewport();
    const auto colourAtCentre = [&](SimpleTimelineClipWidget *tile) {
        const QImage seen = viewport->grab().toImage();
        const QPoint centre = tile->mapTo(viewport, tile->rect().center());
        return QColor(seen.pixel(centre));
    };
    SimpleTimelineClipWidget *tile = tileOf(scenes.at(kRed));
    ASSERT_TRUE(tile->durationButton());
    EXPECT_EQ(colourAtCentre(tile), QColor(Qt::red));
    const QString duration = static_cast<CButton *>(tile->durationButton())->text();

    QScroller::scroller(viewport)->stop();
    QScrollBar *bar = page->scrollArea()->horizontalScrollBar();
    for (int step = 0; step <= 40; ++step) {
        bar->setValue(bar->maximum() * step / 40);
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_FALSE(tile->isVisible());
    EXPECT_FALSE(tile->durationButton());
    int withButtons = 0;
    for (const DocClipPtr &clip : qAsConst(scenes))
        withButtons += tileOf(clip)->transitionButton() ? 1 : 0;
    EXPECT_LT(withButtons, kScenes / 2) << "the scenes scrolled past keep their buttons";
    EXPECT_EQ(colourAtCentre(tileOf(scenes.last())), QColor(Qt::white));

    for (int step = 40; step >= 0; --step) {
        bar->setValue(bar->maximum() * step / 40);
        QCoreApplication::processEvents();
    }
    settle();
    ASSERT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->mapTo(page->container(), QPoint()).x(), 16 + 181 * kRed);
    EXPECT_EQ(colourAtCentre(tile), QColor(Qt::red));
    ASSERT_TRUE(tile->durationButton() && tile->transitionButton());
    EXPECT_EQ(static_cast<CButton *>(tile->durationButton())->text(), duration);
    EXPECT_TRUE(tile->durationButton()->isVisible());
    EXPECT_EQ(colourAtCentre(tileOf(scenes.at(kRed + 1))), QColor(Qt::white));
}

// However far a project reaches and wherever its view stands (the start, the end reached in steps,
// the start again, the end reached by the scroller's glide, a window widened threefold at once),
// every scene the user sees shows with its buttons: its duration button, and its transition button
// on its right edge unless it is the last scene.
TEST_F(TimelineWidget, EverySceneInViewHasItsButtonsWhereverTheViewStands)
{
    QWidget *viewport = page->scrollArea()->viewport();
    QScrollBar *bar = page->scrollArea()->horizontalScrollBar();
    for (const int count : {3, 8, 12, 80}) {
        SCOPED_TRACE(count);
        QList<DocClipPtr> scenes;
        for (int i = 0; i < count; ++i)
            scenes << addClip(Enums::ColorClip, colourUuid, 3000 * i, 3000);
        page->rebind(doc.get());
        settle();
        const auto expectButtonsInView = [&](const char *where) {
            SCOPED_TRACE(where);
            int inView = 0;
            for (int i = 0; i < count; ++i) {
                SimpleTimelineClipWidget *tile = tileOf(scenes.at(i));
                const QRect seen(tile->mapTo(viewport, QPoint()), tile->size());
                if (!seen.intersects(viewport->rect()))
                    continue;
                SCOPED_TRACE(i);
                ++inView;
                EXPECT_TRUE(tile->isVisible());
                ASSERT_TRUE(tile->durationButton() && tile->transitionButton());
                EXPECT_TRUE(tile->durationButton()->isVisible());
                EXPECT_EQ(tile->transitionButton()->isVisible(), i + 1 < count);
            }
            EXPECT_GE(inView, std::min(count, 6));
        };
        expectButtonsInView("at the start");
        for (int step = 0; step <= 40; ++step) {
            bar->setValue(bar->maximum() * step / 40);
            QCoreApplication::processEvents();
        }
        settle();
        ASSERT_EQ(bar->value(), bar->maximum());
        expectButtonsInView("at the end");
        for (int step = 40; step >= 0; --step) {
            bar->setValue(bar->maximum() * step / 40);
            QCoreApplication::processEvents();
        }
        settle();
        expectButtonsInView("at the start again");
        // The glide a key or a selection asks for: the kinetic scroller moves the view frame by frame.
        QScroller *scroller = QScroller::scroller(viewport);
        scroller->scrollTo(QPointF(bar->maximum(), 0));
        ASSERT_TRUE(tiletest::processEventsUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000));
        settle();
        ASSERT_EQ(bar->value(), bar->maximum());
        expectButtonsInView("at the end after a glide");
        // A window made three times as wide at once shows three times the scenes, all with buttons.
        page->setGeometry(0, 0, 400, 340);
        bar->setValue(bar->maximum() / 2);
        settle();
        host->resize(1900, 340);
        page->setGeometry(0, 0, 1900, 340);
        settle();
        expectButtonsInView("in a window widened");
        page->setGeometry(0, 0, 1200, 340);
        for (const DocClipPtr &clip : qAsConst(scenes))
            doc->deleteClip(clip->uuid());
        page->rebind(nullptr);
        settle();
    }
}

// A scene chosen far out of view (from the player or a search) while the first one has the keyboard
// focus: the view glides to it, the first scene lets its buttons go as the view leaves it (its focus
// moving on), and the chosen scene and its neighbours show with theirs.
TEST_F(TimelineWidget, ASceneChosenFarAwayIsGlidedToAndShowsWithItsNeighboursButtons)
{
    constexpr int kScenes = 120;
    constexpr int kChosen = 100;
    QList<DocClipPtr> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes << addClip(Enums::ColorClip, colourUuid, 3000 * i, 3000);
    page->rebind(doc.get());
    settle();
    SimpleTimelineClipWidget *first = tileOf(scenes.first());
    first->setFocus();
    ASSERT_TRUE(first->hasFocus() || !host->isActiveWindow());

    page->selectClip(scenes.at(kChosen));
    settle();
    QScroller *scroller = QScroller::scroller(page->scrollArea()->viewport());
    ASSERT_TRUE(tiletest::processEventsUntil([&] { return scroller->state() == QScroller::Inactive; }, 10000));
    settle();
    ASSERT_EQ(selectedClip(), scenes.at(kChosen));
    QWidget *viewport = page->scrollArea()->viewport();
    SimpleTimelineClipWidget *chosen = tileOf(scenes.at(kChosen));
    EXPECT_TRUE(viewport->rect().contains(QRect(chosen->mapTo(viewport, QPoint()), chosen->size())));
    int inView = 0;
    for (int i = 0; i < kScenes; ++i) {
        SimpleTimelineClipWidget *tile = tileOf(scenes.at(i));
        const QRect seen(tile->mapTo(viewport, QPoint()), tile->size());
        if (!seen.intersects(viewport->rect()))
            continue;
        SCOPED_TRACE(i);
        ++inView;
        EXPECT_TRUE(tile->isVisible());
        ASSERT_TRUE(tile->durationButton() && tile->transitionButton());
        EXPECT_TRUE(tile->transitionButton()->isVisible());
    }
    EXPECT_GE(inView, 6);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->transitionButton());
}

// A scene far from the view stays selectable by key: it shows with its buttons before the view
// reaches it, and keeps them while the view is scrolled away from it.
TEST_F(TimelineWidget, ASelectedSceneFarFromTheViewKeepsItsButtons)
{
    constexpr int kScenes = 60;
    QList<DocClipPtr> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes << addClip(Enums::ColorClip, colourUuid, 3000 * i, 3000);
    page->rebind(doc.get());
    settle();
    ASSERT_EQ(selectedClip(), scenes.first());

    // End selects the last scene, far out of view: it shows with its buttons before the view glides
    // to it.
    tileOf(scenes.first())->setFocus();
    QTest::keyClick(page->videoRow(), Qt::Key_End);
    settle();
    SimpleTimelineClipWidget *last = tileOf(scenes.last());
    ASSERT_EQ(selectedClip(), scenes.last());
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(last->transitionButton());

    // Scrolled back to the start, the selected scene keeps its buttons (its popups stay anchored).
    QScroller::scroller(page->scrollArea()->viewport())->stop();
    QScrollBar *bar = page->scrollArea()->horizontalScrollBar();
    bar->setValue(0);
    settle();
    EXPECT_EQ(selectedClip(), scenes.last());
    EXPECT_TRUE(last->transitionButton());
    EXPECT_FALSE(tileOf(scenes.at(kScenes - 2))->transitionButton());
}

// A language change retitles the library's items, then the main window retranslates its pages: the
// tiles then show what a page opened afresh in that language shows, and the page's own texts are
// those of its table.
TEST_F(TimelineWidget, AfterALanguageChangeThePageReadsAsAFreshOneInThatLanguage)
{
    const DocClipPtr first = scene(0, 3000);
    scene(3000, 3000);
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 0, 4000);
    page->rebind(doc.get());
    settle();
    const QImage before = tileOf(sound)->grab().toImage();

    // The library reloads its items with their titles in the new language.
    MediaLibraryItem renamed = doc->libraryModel()->itemByUuid(soundItem);
    renamed.title = QStringLiteral("Звук в четыре секунды");
    doc->libraryModel()->mergeItems({renamed});
    settle();
    EXPECT_EQ(tileOf(sound)->grab().toImage(), before) << "the page keeps its texts until it retranslates";
    page->retranslate();
    settle();
    const QImage after = tileOf(sound)->grab().toImage();
    EXPECT_NE(after, before);

    SimpleTimelineWidget fresh(kPageStyle, host.get());
    fresh.setGeometry(page->geometry());
    fresh.show();
    fresh.rebind(doc.get());
    settle(&fresh);
    SimpleTimelineClipWidget *freshStrip = fresh.clipWidget(sound->uuid());
    ASSERT_NE(freshStrip, nullptr);
    EXPECT_EQ(after, freshStrip->grab().toImage());
    EXPECT_EQ(tileOf(sound)->titleText(), QStringLiteral("Звук в четыре секунды"));

    EXPECT_EQ(page->container()->videoHintText(), QStringLiteral("Перетащите файлы сюда"));
    EXPECT_EQ(page->container()->audioHintText(), QStringLiteral("Перетащите аудиофайлы сюда"));
    auto *button = qobject_cast<SimpleTimelineTransitionButton *>(tileOf(first)->transitionButton());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->toolTip(), QStringLiteral("Сменить переход"));
    EXPECT_EQ(button->previewButton()->toolTip(), QStringLiteral("Предпросмотр перехода"));
    fresh.rebind(nullptr);
}

} // namespace
