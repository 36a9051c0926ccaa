// The drag feedback as a user sees it: the picture under the cursor, where it sits as it shrinks, how
// it is shaded while a drop would be refused, and the drop indicator over the main window (dimming,
// dotted or dashed frame, highlight). Each case makes its own main window and visualizer.

#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "uilib/paint/colorfunctions.h"
#include "widgets/dndvisualizer.h"
#include "widgets/dragicon.h"
#include "widgets/dropindicator.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace themetest;

namespace dragfeedbacktest {

namespace {

QPixmap filled(const QSize &size, const QColor &colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

DragParams libraryDrag(const QPixmap &pixmap, const QPoint &hotSpot)
{
    DragParams params;
    params.type = DndVisualizer::DragFromLibrary;
    params.picture = true;
    params.pixmap = pixmap;
    params.hotSpot = hotSpot;
    return params;
}

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The main window in white, so that dimming and frames are easy to tell.
class DragFeedback : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 800, 600);
        window->setAutoFillBackground(true);
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Qt::white);
        window->setPalette(palette);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        CSystemTools::instance().setMainWindow(window.get());
        visualizer = std::make_unique<DndVisualizer>();
        ASSERT_NE(visualizer->dragIcon(), nullptr);
        cursorAt(QPoint(600, 400));
    }
    void TearDown() override
    {
        visualizer.reset();
        CSystemTools::instance().setMainWindow(nullptr);
        window.reset();
        ThemeTest::TearDown();
    }

    static void cursorAt(const QPoint &global)
    {
        QCursor::setPos(global);
        ASSERT_EQ(QCursor::pos(), global);
    }

    // The picture as the user sees it (the icon is its own window).
    QImage iconPicture() const { return visualizer->dragIcon()->grab().toImage(); }

    // The indicator over the white window, once its fade-in is over.
    QImage indicatorOverWindow(DropIndicator *indicator) const
    {
        if (indicator->visibilityAnimator())
            indicator->visibilityAnimator()->jumpToEnd();
        QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        indicator->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    void scaleAnimationAt(int ms) const
    {
        QPropertyAnimation *animation = visualizer->animator()->animation("iconScale");
        ASSERT_NE(animation, nullptr);
        animation->pause();
        animation->setCurrentTime(ms);
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<DndVisualizer> visualizer;
};

} // namespace

TEST_F(DragFeedback, BeforeTheMainWindowExistsEveryCallDoesNothing)
{
    CSystemTools::instance().setMainWindow(nullptr);
    DndVisualizer early;
    QSignalSpy params(&early, &DndVisualizer::dragParamsChanged);
    QSignalSpy enabled(&early, &DndVisualizer::dragIconEnabledChanged);
    early.setDragParams(libraryDrag(filled({40, 30}, Qt::red), {5, 5}));
    early.setDragIconEnabled(true);
    early.setDropIndicatorParams(DropIndicatorParams());
    early.setIndicatorHighlighted(true);
    early.hideDropIndicator();
    early.resetDragParams();
    EXPECT_EQ(params.size(), 0);
    EXPECT_EQ(enabled.size(), 0);
    EXPECT_FALSE(early.isDropIndicatorVisible());
    EXPECT_FALSE(early.dropIndicatorContains(QPoint(1, 1)));
    EXPECT_EQ(early.dragIcon(), nullptr);
    EXPECT_EQ(early.iconShade(), 1.0);
    EXPECT_EQ(early.iconScale(), 0.0);
    EXPECT_EQ(early.indicatorHighlight(), 0.0);

    // Once the shell announces its main window, the widgets are made in it.
    CSystemTools::instance().setMainWindow(window.get());
    Q_EMIT CSystemTools::instance().mainWindowCreated(nullptr);
    ASSERT_NE(early.dragIcon(), nullptr);
    EXPECT_EQ(early.dragIcon()->parentWidget(), window.get());
    EXPECT_EQ(early.dropIndicator()->parentWidget(), window.get());
}

TEST_F(DragFeedback, ANullPixmapIsAnnouncedButShowsNoIcon)
{
    QSignalSpy spy(visualizer.get(), &DndVisualizer::dragParamsChanged);
    visualizer->setDragParams(libraryDrag(QPixmap(), {0, 0}));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_FALSE(visualizer->dragIcon()->isVisible());
    EXPECT_FALSE(visualizer->isFollowingMouse());
}

TEST_F(DragFeedback, AChangeOfPictureAloneIsNotAnnouncedButShown)
{
    QSignalSpy spy(visualizer.get(), &DndVisualizer::dragParamsChanged);
    visualizer->setDragIconEnabled(true);
    visualizer->setDragParams(libraryDrag(filled({120, 80}, Qt::red), {10, 10}));
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<DragParams>().type, DndVisualizer::DragFromLibrary);
    ASSERT_TRUE(visualizer->dragIcon()->isVisible());
    EXPECT_TRUE(near(iconPicture().pixelColor(60, 40), Qt::red));

    visualizer->setDragParams(libraryDrag(filled({120, 80}, Qt::blue), {10, 10}));
    EXPECT_EQ(spy.size(), 1);
    EXPECT_TRUE(near(iconPicture().pixelColor(60, 40), Qt::blue));
}

TEST_F(DragFeedback, AResetWithDefaultParametersAnnouncesNothingButHidesTheIcon)
{
    QSignalSpy spy(visualizer.get(), &DndVisualizer::dragParamsChanged);
    DragParams defaults;
    defaults.pixmap = filled({50, 50}, Qt::green);
    visualizer->setDragParams(defaults);
    ASSERT_TRUE(visualizer->dragIcon()->isVisible());
    ASSERT_TRUE(visualizer->isFollowingMouse());
    visualizer->resetDragParams();
    EXPECT_EQ(spy.size(), 0);
    EXPECT_FALSE(visualizer->dragIcon()->isVisible());
    EXPECT_FALSE(visualizer->isFollowingMouse());

    // A real drag's reset is announced with the defaults.
    visualizer->setDragParams(libraryDrag(filled({50, 50}, Qt::green), {1, 1}));
    visualizer->resetDragParams();
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<DragParams>(), DragParams());
}

// At scale 1 the grab point sits under the cursor; at 0.7 the cursor is horizontally centred and 16
// pixels (2 for sound alone) below the top edge; between them the anchor moves in a straight line
// with t = (scale - 0.7) / 0.3.
TEST_F(DragFeedback, ThePictureShrinksFromItsGrabPointToItsRestingAnchor)
{
    struct Case
    {
        bool audio;
        int restingY;
    };
    const QPoint cursor(600, 400);
    const QPoint hotSpot(50, 40);
    for (const Case c : {Case{false, 16}, Case{true, 2}}) {
        DragParams params = libraryDrag(filled({200, 100}, Qt::red), hotSpot);
        params.audio = c.audio;
        params.picture = !c.audio;
        visualizer->setDragParams(params);
        DragIcon *icon = visualizer->dragIcon();
        EXPECT_EQ(icon->geometry(), QRect(cursor - hotSpot, QSize(200, 100)));

        scaleAnimationAt(100);
        const double scale = visualizer->iconScale();
        ASSERT_GT(scale, 0.7);
        ASSERT_LT(scale, 1.0);
        const QSize size(int(std::lround(200 * scale)), int(std::lround(100 * scale)));
        const double t = (scale - 0.7) / 0.3;
        const QPointF resting(size.width() / 2, c.restingY);
        const QPoint anchor = (resting + (QPointF(hotSpot) - resting) * t).toPoint();
        EXPECT_EQ(icon->geometry(), QRect(cursor - anchor, size));
        scaleAnimationAt(200);
        EXPECT_DOUBLE_EQ(visualizer->iconScale(), 0.7);
        EXPECT_EQ(icon->geometry(), QRect(cursor - QPoint(70, c.restingY), QSize(140, 70)));

        visualizer->resetDragParams();
    }
}

TEST_F(DragFeedback, ThePictureFollowsThePointer)
{
    visualizer->setDragParams(libraryDrag(filled({100, 60}, Qt::red), {20, 20}));
    scaleAnimationAt(200);
    DragIcon *icon = visualizer->dragIcon();
    const QPoint resting(35, 16); // 70 x 42 at 0.7
    ASSERT_EQ(icon->pos(), QPoint(600, 400) - resting);

    const QPoint to(450, 300);
    cursorAt(to);
    QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(to));
    EXPECT_EQ(icon->pos(), to - resting);

    visualizer->resetDragParams();
    cursorAt(QPoint(500, 500));
    QTest::mouseMove(window->windowHandle(), window->mapFromGlobal(QPoint(500, 500)));
    EXPECT_EQ(icon->pos(), to - resting);
}

// A refused drop shades the picture with black at alpha 127: red becomes 255 x (1 - 127/255) = 128.
TEST_F(DragFeedback, TheDragStartsRefusedAndShadedUntilATargetAcceptsIt)
{
    QSignalSpy spy(visualizer.get(), &DndVisualizer::dragIconEnabledChanged);
    visualizer->setDragIconEnabled(false);
    EXPECT_EQ(spy.size(), 0);
    visualizer->setDragParams(libraryDrag(filled({80, 80}, Qt::red), {40, 40}));
    EXPECT_DOUBLE_EQ(visualizer->iconShade(), 1.0);
    EXPECT_TRUE(near(iconPicture().pixelColor(40, 40), QColor(128, 0, 0)));

    visualizer->setDragIconEnabled(true);
    EXPECT_EQ(spy.size(), 1);
    // The icon is visible: the shade fades out rather than jumping.
    QPropertyAnimation *fade = visualizer->animator()->animation("iconShade");
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    fade->pause();
    fade->setCurrentTime(0); // towards the start value: the time runs back to 0
    EXPECT_DOUBLE_EQ(visualizer->iconShade(), 0.0);
    EXPECT_TRUE(near(iconPicture().pixelColor(40, 40), Qt::red));
}

TEST_F(DragFeedback, AnEmptyDropRectangleDimsTheWholeWindowAndDrawsNothingElse)
{
    DropIndicatorParams params;
    params.text = QStringLiteral("Перетащите файлы сюда");
    params.fillInside = true;
    visualizer->setDropIndicatorParams(params);
    ASSERT_TRUE(visualizer->isDropIndicatorVisible());
    const QImage image = indicatorOverWindow(visualizer->dropIndicator());
    // White under black at alpha 128: 255 x (1 - 128/255) = 127, everywhere.
    const QColor dimmed(127, 127, 127);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            ASSERT_TRUE(near(image.pixelColor(x, y), dimmed, 1)) << x << "," << y;
}

namespace {
// Runs of frame-coloured pixels along a row: the distances between the starts of successive runs (a
// run cut by the start of the scan is not counted).
QList<int> dashPeriods(const QImage &image, int y, int fromX, int toX)
{
    QList<int> starts;
    bool inside = qGray(image.pixel(fromX, y)) < 230;
    for (int x = fromX; x < toX; ++x) {
        const bool frame = qGray(image.pixel(x, y)) < 230;
        if (frame && !inside)
            starts << x;
        inside = frame;
    }
    QList<int> periods;
    for (int i = 1; i < starts.size(); ++i)
        periods << starts[i] - starts[i - 1];
    return periods;
}
} // namespace

// Unstyled (radius 0, width 6) the frame is dotted: Qt's dots repeat every 3 pen widths (18 px).
// In the editor's theme (radius 8, width 1) it is dashed 8 on, 8 off: every 16 px, with round corners.
TEST_F(DragFeedback, TheFrameIsDottedWithSquareCornersAndDashedWithRoundOnes)
{
    struct Case
    {
        bool styled;
        int period;
        bool roundCorner;
    };
    for (const Case c : {Case{false, 18, false}, Case{true, 16, true}}) {
        DropIndicator indicator(window.get());
        if (c.styled)
            indicator.updateStyle();
        DropIndicatorParams params;
        params.rect = QRect(100, 100, 400, 300);
        params.insets = QMargins(24, 24, 24, 24);
        indicator.setParams(params);
        indicator.show();
        ASSERT_EQ(indicator.frameRect(), QRect(124, 124, 352, 252));
        const QImage image = indicatorOverWindow(&indicator);
        const QList<int> periods = dashPeriods(image, 124, 160, 440);
        ASSERT_GE(periods.size(), 10) << c.styled;
        // Antialiased dash ends may move a start by a pixel.
        for (int period : periods)
            EXPECT_NEAR(period, c.period, c.styled ? 1 : 0) << c.styled;
        // Nothing dims: dim-outside is off.
        EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
        // Inside a corner of radius 8 the frame has turned away from the corner point.
        const QColor corner = image.pixelColor(124, 124);
        if (c.roundCorner) {
            EXPECT_EQ(corner, QColor(Qt::white));
        }
    }
}

// Highlighted, the frame and text take the accent and the inside its fill; outside it stays dimmed.
TEST_F(DragFeedback, TheHighlightLightsTheFrameAndFillsTheInside)
{
    DropIndicatorParams params;
    params.rect = QRect(100, 100, 400, 300);
    params.insets = QMargins(24, 24, 24, 24);
    params.dimOutside = true;
    params.fillInside = true;
    visualizer->setDropIndicatorParams(params);
    EXPECT_TRUE(visualizer->dropIndicatorContains(QPoint(101, 101)));
    EXPECT_FALSE(visualizer->dropIndicatorContains(QPoint(99, 101)));
    DropIndicator *indicator = visualizer->dropIndicator();

    const QImage resting = indicatorOverWindow(indicator);
    EXPECT_TRUE(near(resting.pixelColor(300, 250), Qt::white)); // inside, not yet filled
    EXPECT_TRUE(near(resting.pixelColor(50, 50), QColor(127, 127, 127), 1));

    visualizer->setIndicatorHighlighted(true);
    QPropertyAnimation *glow = visualizer->animator()->animation("indicatorHighlight");
    glow->pause();
    glow->setCurrentTime(glow->duration());
    EXPECT_DOUBLE_EQ(visualizer->indicatorHighlight(), 1.0);
    const QImage lit = indicatorOverWindow(indicator);
    const QColor inside = compositeColor(Qt::white, theme().color(1013));
    EXPECT_TRUE(near(lit.pixelColor(300, 250), inside)) << lit.pixelColor(300, 250).name().toStdString();
    EXPECT_TRUE(near(lit.pixelColor(50, 50), QColor(127, 127, 127), 1));
    // The frame line (width 1 about y = 124) turns from grey to the orange accent.
    const auto mostOrange = [](const QImage &image) {
        int most = -255;
        for (int y = 123; y <= 125; ++y)
            for (int x = 160; x < 440; ++x)
                most = std::max(most, image.pixelColor(x, y).red() - image.pixelColor(x, y).blue());
        return most;
    };
    EXPECT_LT(mostOrange(resting), 10);
    EXPECT_GT(mostOrange(lit), 60);

    visualizer->hideDropIndicator();
    indicator->visibilityAnimator()->jumpToStart();
    EXPECT_FALSE(visualizer->isDropIndicatorVisible());
    EXPECT_FALSE(visualizer->dropIndicatorContains(QPoint(300, 250)));
}

} // namespace dragfeedbacktest
