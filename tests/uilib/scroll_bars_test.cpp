// Mirroring and overlay scroll bars. The overlay bar's timers are fired by hand: the cases follow the
// order of what happens, not the clock.
#include "uilib/anim/canimationwidget.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/scroll/cscrollbar.h"

#include <QApplication>
#include <QHoverEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Makes a pending timer expire now. It is stopped first so that the real timeout cannot follow,
// and the signal is invoked by name because QTimer::timeout is private to emit. The assertion
// leaves only this helper: the calling test goes on, marked as failed.
void fire(QTimer *timer)
{
    ASSERT_TRUE(timer->isActive());
    timer->stop();
    QMetaObject::invokeMethod(timer, "timeout");
}

void hover(QWidget *widget, QEvent::Type type)
{
    // The position lies inside the widget and the old one outside. sendEvent() delivers at once,
    // so the callers can check the result on the next line.
    QHoverEvent event(type, QPointF(4, 4), QPointF(-1, -1));
    QApplication::sendEvent(widget, &event);
}

void mouse(QWidget *widget, QEvent::Type type, Qt::MouseButtons buttons)
{
    // The left button is the one that changed, while the passed buttons are those still held
    // afterwards: the left one on a press, none on a release.
    QMouseEvent event(type, QPointF(4, 4), QPointF(4, 4), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A scroll area on screen whose content overflows (or not) vertically.
struct AreaFixture
{
    explicit AreaFixture(int contentHeight)
    {
        area.resize(200, 100);
        // The content fills the viewport but never goes below its minimum height, so 400 overflows
        // the area's 100 and 50 does not.
        area.setWidgetResizable(true);
        content = new QWidget;
        content->setMinimumSize(100, contentHeight);
        area.setWidget(content);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    void show()
    {
        area.show();
        QApplication::processEvents();
    }
    QScrollArea area;
    QWidget *content = nullptr;
};

} // namespace

TEST(ScrollBar, AvailabilityModes)
{
    QWidget host;
    auto *hiding = new CScrollBar(-1, Qt::Vertical, CScrollBar::HiddenWhenUnavailable, &host);
    auto *empty = new CScrollBar(-1, Qt::Vertical, CScrollBar::EmptyWhenUnavailable, &host);
    host.show();
    // An empty range means that there is nothing to scroll, which is what makes both bars
    // unavailable.
    for (CScrollBar *bar : {hiding, empty})
        bar->setRange(0, 0);
    EXPECT_FALSE(hiding->isVisible());
    EXPECT_TRUE(empty->isVisible());

    empty->resize(18, 100);
    QImage picture(empty->size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    empty->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
    // The middle of the 18 by 100 bar stays fully transparent: the bar keeps its place but paints
    // nothing.
    EXPECT_EQ(picture.pixel(9, 50), 0u);

    hiding->setRange(0, 50);
    EXPECT_TRUE(hiding->isVisible());
}

TEST(ScrollBar, MirrorsTheAreaBarBothWays)
{
    AreaFixture fixture(400);
    CScrollBar bar(-1, &fixture.area, Qt::Vertical, CScrollBar::AlwaysVisible);
    fixture.show();
    EXPECT_EQ(fixture.area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The area's own bar is hidden by the policy, yet it still holds the range and value that the
    // mirror follows.
    QScrollBar *own = fixture.area.verticalScrollBar();
    EXPECT_EQ(bar.maximum(), own->maximum());
    EXPECT_GT(bar.maximum(), 0);
    bar.setValue(120);
    EXPECT_EQ(own->value(), 120);
    // The content moves up by the value, so the mirror scrolls the area and does not merely copy a
    // number.
    EXPECT_EQ(fixture.content->y(), -120);
    own->setValue(30);
    EXPECT_EQ(bar.value(), 30);
}

TEST(AnimationScrollBar, InstallSkipsAreasWithALibraryBarAndAlwaysOffDirections)
{
    AreaFixture fixture(400);
    installAnimationScrollBars(40, &fixture.area, 0);
    const auto bars = fixture.area.findChildren<CAnimationScrollBar *>();
    // Only the vertical bar is made, because the fixture turns the horizontal direction off.
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars.first()->orientation(), Qt::Vertical);
    // The area now has a library bar, so the second call must add nothing.
    installAnimationScrollBars(40, &fixture.area, 0);
    EXPECT_EQ(fixture.area.findChildren<CScrollBar *>().size(), 1);
}

TEST(AnimationScrollBar, ReservedMarginFollowsAvailabilityAndWidth)
{
    AreaFixture fixture(400);
    auto *bar = new CAnimationScrollBar(40, &fixture.area, CAnimationScrollBar::ReserveMargin, Qt::Vertical,
                                        &fixture.area);
    fixture.show();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(fixture.content->contentsMargins().right(), 18);
    // The bar lies over the right edge: 200 - 18 puts it at x 182, and the width of 10 set below
    // moves it to 190.
    EXPECT_EQ(bar->geometry(), QRect(200 - 18, 0, 18, 100));
    bar->setBarWidth(10);
    EXPECT_EQ(fixture.content->contentsMargins().right(), 10);
    EXPECT_EQ(bar->geometry(), QRect(190, 0, 10, 100));

    // At 50 high the content fits into the 100 of the area, so the bar hides and must give its
    // margin back.
    fixture.content->setMinimumSize(100, 50);
    QApplication::processEvents();
    EXPECT_EQ(fixture.content->contentsMargins().right(), 0);
    EXPECT_FALSE(bar->isVisible());
}

TEST(AnimationScrollBar, ExpandsAfterTheShowDelayAndShrinksAfterTheHideDelay)
{
    AreaFixture fixture(400);
    auto *bar = new CAnimationScrollBar(40, &fixture.area, 0, Qt::Vertical, &fixture.area);
    fixture.show();
    EXPECT_EQ(bar->showTimer()->interval(), 100);
    EXPECT_EQ(bar->hideTimer()->interval(), 500);
    CAnimationWidget *expansion = bar->expansionAnimation();

    hover(bar, QEvent::HoverEnter);
    EXPECT_TRUE(bar->showTimer()->isActive());
    // Leaving before the delay: nothing expands.
    hover(bar, QEvent::HoverLeave);
    EXPECT_FALSE(bar->showTimer()->isActive());
    EXPECT_FALSE(expansion->isHovered());

    hover(bar, QEvent::HoverEnter);
    // fire() also checks that the second entry started the timer again after the leave had stopped
    // it.
    fire(bar->showTimer());
    EXPECT_TRUE(expansion->isHovered());

    // A held button keeps it wide after the mouse left, until the release.
    mouse(bar, QEvent::MouseButtonPress, Qt::LeftButton);
    hover(bar, QEvent::HoverLeave);
    EXPECT_FALSE(bar->hideTimer()->isActive());
    mouse(bar, QEvent::MouseButtonRelease, Qt::NoButton);
    // The release must have started the hide timer, or the assertion in fire() fails.
    fire(bar->hideTimer());
    EXPECT_FALSE(expansion->isHovered());
}

TEST(AnimationScrollBar, PaintsTheGrooveOnlyWhenItHasAColour)
{
    AreaFixture fixture(400);
    auto *bar = new CAnimationScrollBar(-1, &fixture.area, 0, Qt::Vertical, &fixture.area);
    // With a transparent handle, the groove alone can colour the sampled pixel.
    bar->setHandleColors(CStateColors(Qt::transparent));
    fixture.show();
    auto paintedAt = [bar](QPoint point) {
        QImage picture(bar->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        bar->render(&picture, QPoint(), QRegion(), QWidget::RenderFlags());
        return picture.pixel(point);
    };
    const QPoint middle(bar->width() - 8, 70);
    EXPECT_EQ(paintedAt(middle), 0u);
    bar->setGrooveColor(Qt::red);
    // Red, at whatever opacity the fade-in after the range arrived has reached.
    const QRgb painted = paintedAt(middle);
    EXPECT_GT(qAlpha(painted), 0);
    // The image is premultiplied and pixel() returns the stored values, so pure red has equal red
    // and alpha at any opacity, for example 128 and 128 at about half.
    EXPECT_EQ(qRed(painted), qAlpha(painted));
    EXPECT_EQ(qGreen(painted), 0);
    EXPECT_EQ(qBlue(painted), 0);
}
