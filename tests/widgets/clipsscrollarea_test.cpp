// A page of clip tiles as a user drives it: one tile selected at a time, the selection frame (and its
// half-disc handles) drawn around it one event-loop turn after the choice, scrolling that brings a
// tile into view only when it lacks 32 pixels to spare, and kinetic scrolling that steps aside while a
// button is held.

#include "tests/widgets/themetesting.h"
#include "widgets/abstractclipwidget.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"
#include "widgets/clipwidgetsselectionpainter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace themetest;

namespace tilepagetest {

namespace {

const QColor kTileColour(0x30, 0x90, 0x40);
const QColor kPageColour(0x20, 0x20, 0x20);

// A tile painted in one colour that asks for the handles it is given.
class ColourTile : public AbstractClipWidget
{
public:
    ColourTile(QWidget *parent, int handles)
        : AbstractClipWidget(parent)
        , m_handles(handles)
    {
        setTileKind(PictureTile);
        updateStyle();
    }
    int selectionHandles() const override { return m_handles; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kTileColour);
    }

private:
    int m_handles;
};

// A strip of tiles 160 wide with 40 between them, in a content widget painted dark.
class Content : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kPageColour);
    }
};

bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class TilePage : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(600, 300);
        content = new Content;
        content->setMinimumSize(2000, 260);
        area = new ClipsScrollArea(content, window.get());
        area->setGeometry(0, 0, 600, 300);
        area->updateStyle();
        for (int i = 0; i < 8; ++i) {
            auto *tile = new ColourTile(content, i == 1 ? 3 : 0);
            tile->setGeometry(40 + i * 200, 40, 160, 120);
            tiles.append(tile);
            area->clipWidgetsGroup()->addWidget(tile);
        }
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    }
    void TearDown() override
    {
        window.reset();
        ThemeTest::TearDown();
    }

    // What the user sees of the page, at the content's own coordinates.
    QImage page(double ratio = 1.0) const
    {
        QImage image((content->size() * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::black);
        content->render(&image);
        return image;
    }

    static void turnEventLoopOnce() { QCoreApplication::sendPostedEvents(); }

    std::unique_ptr<QWidget> window;
    Content *content = nullptr;
    ClipsScrollArea *area = nullptr;
    QList<ColourTile *> tiles;
};

} // namespace

TEST_F(TilePage, AddingATileTwiceKeepsOneEntry)
{
    ClipWidgetsGroup *group = area->clipWidgetsGroup();
    group->addWidget(tiles[0]);
    group->addWidget(AbstractClipWidgetPtr());
    EXPECT_EQ(group->widgets().size(), tiles.size());
}

TEST_F(TilePage, OneTileIsSelectedAtATimeAndAClickOnItAgainOnlyClicks)
{
    ClipWidgetsGroup *group = area->clipWidgetsGroup();
    QSignalSpy selections(group, &ClipWidgetsGroup::selectionChanged);
    QSignalSpy clicks(group, &ClipWidgetsGroup::clicked);
    QTest::mouseClick(tiles[2], Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(group->selected(), tiles[2]);
    QTest::mouseClick(tiles[2], Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    EXPECT_EQ(selections.size(), 1);
    EXPECT_EQ(clicks.size(), 2);

    QTest::mouseClick(tiles[1], Qt::LeftButton, Qt::NoModifier, QPoint(80, 60));
    EXPECT_EQ(group->selected(), tiles[1]);
    int checked = 0;
    for (ColourTile *tile : qAsConst(tiles))
        checked += tile->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(tiles[1]->isChecked());
}

// The frame is the theme's accent, 6 pixels wide around the tile; it appears only once the event
// loop has turned after the choice, when the page has laid the tile out.
TEST_F(TilePage, TheFrameFollowsTheSelectionOneEventLoopTurnLater)
{
    const QRect tile = tiles[4]->geometry();
    area->clipWidgetsGroup()->setSelected(tiles[4]);
    const QPoint onFrameTop(tile.center().x(), tile.top() - 3);
    const QPoint onFrameLeft(tile.left() - 3, tile.top() + 20);
    EXPECT_TRUE(near(page().pixelColor(onFrameTop), kPageColour));

    turnEventLoopOnce();
    EXPECT_EQ(area->selectionPainter()->widget(), tiles[4]);
    const QImage shown = page();
    EXPECT_TRUE(near(shown.pixelColor(onFrameTop), kAccent));
    EXPECT_TRUE(near(shown.pixelColor(onFrameLeft), kAccent));
    // Outside the 6-pixel ring the page, inside it the tile.
    EXPECT_TRUE(near(shown.pixelColor(tile.center().x(), tile.top() - 8), kPageColour));
    EXPECT_TRUE(near(shown.pixelColor(tile.center().x(), tile.top() + 1), kTileColour));

    // A tile that moves takes its frame along.
    tiles[4]->move(tile.topLeft() + QPoint(0, 50));
    QCoreApplication::processEvents();
    EXPECT_TRUE(near(page().pixelColor(onFrameTop + QPoint(0, 50)), kAccent));
    EXPECT_TRUE(near(page().pixelColor(onFrameTop), kPageColour));
}

TEST_F(TilePage, DeletingTheSelectedTileEmptiesTheSelectionAndRemovesTheFrame)
{
    ClipWidgetsGroup *group = area->clipWidgetsGroup();
    group->setSelected(tiles[0]);
    turnEventLoopOnce();
    const QRect tile = tiles[0]->geometry();
    ASSERT_TRUE(near(page().pixelColor(tile.center().x(), tile.top() - 3), kAccent));

    QSignalSpy selections(group, &ClipWidgetsGroup::selectionChanged);
    delete tiles.takeFirst();
    ASSERT_EQ(selections.size(), 1);
    EXPECT_TRUE(selections.at(0).at(0).value<AbstractClipWidgetPtr>().isNull());
    EXPECT_TRUE(group->selected().isNull());
    EXPECT_EQ(group->widgets().size(), tiles.size());
    turnEventLoopOnce();
    EXPECT_TRUE(near(page().pixelColor(tile.center().x(), tile.top() - 3), kPageColour));
}

// Closing most of a page's tiles, one by one in any order, leaves the group with the others in the
// order they joined; a tile made afterwards (perhaps where a closed one lived) joins, and each member
// still takes the selection alone.
TEST_F(TilePage, AfterMostTilesCloseTheRestAndNewOnesStillTakeTheSelectionAlone)
{
    ClipWidgetsGroup *group = area->clipWidgetsGroup();
    const QList<ColourTile *> closing{tiles[6], tiles[0], tiles[4], tiles[2], tiles[5]};
    for (ColourTile *tile : closing) {
        tiles.removeOne(tile);
        delete tile;
        EXPECT_EQ(group->widgets().size(), tiles.size());
    }
    auto *late = new ColourTile(content, 0);
    late->setGeometry(40, 40, 160, 120);
    late->show();
    group->addWidget(late);
    tiles.append(late);

    QVector<AbstractClipWidget *> members;
    for (const AbstractClipWidgetPtr &member : group->widgets())
        members.append(member.data());
    EXPECT_EQ(members, (QVector<AbstractClipWidget *>{tiles[0], tiles[1], tiles[2], late}));
    for (ColourTile *chosen : qAsConst(tiles)) {
        group->setSelected(chosen);
        for (ColourTile *tile : qAsConst(tiles))
            EXPECT_EQ(tile->isChecked(), tile == chosen);
    }
}

// Handles: discs of diameter 2 x 6 - 2 + 32 = 42 centred one pixel outside each vertical edge, of
// which only the halves inside the tile show. In draws-widget mode there are none.
TEST_F(TilePage, AHandlesTileGetsHalfDiscsOnBothEdgesExceptInDrawsWidgetMode)
{
    ColourTile *tile = tiles[1];
    area->clipWidgetsGroup()->setSelected(tile);
    turnEventLoopOnce();
    const QRect r = tile->geometry();
    const int y = r.top() + r.height() / 2;
    struct Probe
    {
        int x;
        bool onDisc;
    };
    // Left disc centre r.left() - 1, radius 21: inside the tile up to x = r.left() + 19.
    const Probe probes[] = {{r.left() + 2, true},   {r.left() + 17, true},  {r.left() + 24, false},
                            {r.right() - 2, true},  {r.right() - 17, true}, {r.right() - 24, false},
                            {r.center().x(), false}};
    const QImage withHandles = page();
    for (const Probe &probe : probes)
        EXPECT_TRUE(near(withHandles.pixelColor(probe.x, y), probe.onDisc ? kAccent : kTileColour)) << probe.x;
    // Far from the vertical centre the disc is gone.
    EXPECT_TRUE(near(withHandles.pixelColor(r.left() + 2, r.top() + 5), kTileColour));

    area->selectionPainter()->setDrawsWidget(true);
    const QImage drawn = page();
    for (const Probe &probe : probes)
        EXPECT_TRUE(near(drawn.pixelColor(probe.x, y), kTileColour)) << probe.x;
    EXPECT_TRUE(near(drawn.pixelColor(r.center().x(), r.top() - 3), kAccent));
}

// At 1.5 the frame's outer edge lies on whole device pixels: 6 pixels are 9 device pixels.
TEST_F(TilePage, AtRatioOneAndAHalfTheFrameCoversWholeDevicePixels)
{
    area->clipWidgetsGroup()->setSelected(tiles[2]);
    turnEventLoopOnce();
    const QRect r = tiles[2]->geometry();
    const QImage shown = page(1.5);
    const int x = int(r.center().x() * 1.5);
    int ring = 0;
    for (int y = int((r.top() - 12) * 1.5); y < int(r.top() * 1.5); ++y)
        ring += near(shown.pixelColor(x, y), kAccent, 3) ? 1 : 0;
    EXPECT_EQ(ring, 9);
}

namespace {
struct ScrollCase
{
    const char *name;
    int startX;
    QRect rect;
    int expectedX; // -1: no scroll
};
} // namespace

// The viewport is 600 wide and the content 2000: the scroll range is 0..1400.
TEST_F(TilePage, BringingARectangleIntoViewScrollsOnlyWhenItLacks32PixelsToSpare)
{
    const ScrollCase cases[] = {
        {"32 spare on both sides", 100, QRect(132, 40, 536, 120), -1},
        {"31 spare on the left", 100, QRect(131, 40, 100, 120), 99},
        {"right edge beyond", 100, QRect(600, 40, 160, 120), 600 + 160 + 32 - 600},
        {"left edge before", 500, QRect(400, 40, 160, 120), 368},
        {"wider than the viewport, left edge outside", 0, QRect(1000, 40, 700, 120), 968},
        {"wider than the viewport, left edge inside", 0, QRect(200, 40, 700, 120), -1},
        {"clamped at the end", 0, QRect(1900, 40, 100, 120), 1400},
        {"clamped at the start", 300, QRect(10, 40, 100, 120), 0},
    };
    QScroller *scroller = QScroller::scroller(area->viewport());
    for (const ScrollCase &c : cases) {
        scroller->stop();
        area->horizontalScrollBar()->setValue(c.startX);
        QCoreApplication::processEvents();
        area->ensureRectVisible(c.rect);
        if (c.expectedX < 0) {
            EXPECT_EQ(scroller->state(), QScroller::Inactive) << c.name;
        } else {
            EXPECT_EQ(scroller->state(), QScroller::Scrolling) << c.name;
            EXPECT_EQ(scroller->finalPosition().x(), c.expectedX) << c.name;
            EXPECT_EQ(scroller->finalPosition().y(), 0) << c.name;
        }
    }
    scroller->stop();
}

TEST_F(TilePage, FullVisibilityIsJudgedWithoutTheMargin)
{
    area->horizontalScrollBar()->setValue(0);
    EXPECT_TRUE(area->isWidgetFullyVisible(tiles[2]));  // 440..599 within 0..599
    EXPECT_FALSE(area->isWidgetFullyVisible(tiles[3])); // 640..799
    area->horizontalScrollBar()->setValue(41);
    EXPECT_FALSE(area->isWidgetFullyVisible(tiles[0])); // 40..199 of 41..640: one pixel out
    EXPECT_TRUE(area->isWidgetFullyVisible(tiles[2]));
    QWidget stranger;
    EXPECT_FALSE(area->isWidgetFullyVisible(&stranger));
}

// A scroll the page asks for while the user holds the left button releases kinetic scrolling, so
// the held button does not become a flick; it comes back once every button is up.
TEST_F(TilePage, KineticScrollingStepsAsideWhileAButtonIsHeld)
{
    QScroller *scroller = QScroller::scroller(area->viewport());
    ASSERT_TRUE(area->isGestureGrabbed());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
    area->ensureWidgetVisible(tiles[6]);
    EXPECT_FALSE(area->isGestureGrabbed());

    // The scroll comes to rest with the button still held: still released, checked again later.
    scroller->stop();
    EXPECT_FALSE(area->isGestureGrabbed());
    area->regrabGesture();
    EXPECT_FALSE(area->isGestureGrabbed());

    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
    area->regrabGesture();
    EXPECT_TRUE(area->isGestureGrabbed());
}

TEST_F(TilePage, WithoutAHeldButtonTheGestureStays)
{
    area->ensureWidgetVisible(tiles[7]);
    EXPECT_TRUE(area->isGestureGrabbed());
    QScroller::scroller(area->viewport())->stop();
}

} // namespace tilepagetest
