// The opacity effect on real widgets, painted through QWidget::grab on the offscreen platform.
#include "uilib/anim/copacityeffect.h"

#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A white 60x60 parent with a red child at (0, 0).
struct Scene
{
    // The child belongs to the parent and the effect to the child, so destroying the parent frees
    // all three and the raw pointers need no cleanup.
    Scene()
    {
        parent.resize(60, 60);
        paint(&parent, Qt::white);
        child = new QWidget(&parent);
        child->setGeometry(0, 0, 10, 10);
        paint(child, Qt::red);
        effect = new COpacityEffect(child);
    }

    static void paint(QWidget *widget, const QColor &colour)
    {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colour);
        widget->setPalette(palette);
        // A child widget does not paint its palette's Window colour by itself; without this the
        // red would never appear.
        widget->setAutoFillBackground(true);
    }

    // Every call renders the whole parent again, effects included. Reading a pixel is therefore
    // also a paint, which the caching test uses to have the picture taken.
    QColor pixel(int x, int y) { return parent.grab().toImage().pixelColor(x, y); }

    QWidget parent;
    QWidget *child = nullptr;
    COpacityEffect *effect = nullptr;
};

} // namespace

TEST(Opacity, FullOpacityDisablesTheEffect)
{
    Scene s;
    EXPECT_EQ(s.child->graphicsEffect(), s.effect);
    // At full opacity the effect is switched off, so the widget paints directly without the detour
    // through an offscreen picture.
    EXPECT_FALSE(s.effect->isEnabled());
    s.effect->setOpacity(1.0);
    EXPECT_FALSE(s.effect->isEnabled());
    s.effect->setOpacity(0.5);
    EXPECT_TRUE(s.effect->isEnabled());
    const QColor half = s.pixel(5, 5);
    EXPECT_NEAR(half.red(), 255, 2);
    // Half of red (255, 0, 0) over white leaves red at 255 and gives green 0.5 x 255, about 128.
    // The tolerance absorbs 8-bit rounding.
    EXPECT_NEAR(half.green(), 128, 3);
    s.effect->setOpacity(1.0);
    EXPECT_FALSE(s.effect->isEnabled());
    EXPECT_EQ(s.pixel(5, 5), QColor(Qt::red));
}

TEST(Opacity, ValuesAreClampedAndZeroDrawsNothing)
{
    struct Case
    {
        double given;
        double stored;
    };
    // NaN needs its own handling: all comparisons with it are false, so an ordinary clamp would
    // let it through. It is stored as 0.
    const Case cases[] = {{-1.0, 0.0}, {7.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {0.25, 0.25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        Scene s;
        // Starting from 0.5 makes sure that the stored value comes from the second call: a value
        // that was merely ignored would leave 0.5.
        s.effect->setOpacity(0.5);
        s.effect->setOpacity(c.given);
        EXPECT_DOUBLE_EQ(s.effect->opacity(), c.stored);
    }
    Scene s;
    s.effect->setOpacity(-1.0);
    EXPECT_EQ(s.pixel(5, 5), QColor(Qt::white)) << "the widget is not drawn at all";
}

TEST(Opacity, CachingReusesThePictureUntilTheGeometryChanges)
{
    Scene s;
    s.effect->setOpacity(0.5);
    s.effect->beginCaching();
    EXPECT_TRUE(s.effect->isCaching());
    EXPECT_NEAR(s.pixel(5, 5).green(), 128, 3); // takes the picture

    Scene::paint(s.child, Qt::blue);
    EXPECT_NEAR(s.pixel(5, 5).green(), 128, 3) << "the cached red picture is drawn again";

    s.child->resize(20, 20);
    // The point lies outside the old 10x10 area, so it can only show the child if a new picture
    // was taken at the new size. Half of blue over white is about (128, 128, 255).
    const QColor resized = s.pixel(15, 15);
    EXPECT_NEAR(resized.red(), 128, 3) << "a new picture of the blue widget";
    EXPECT_NEAR(resized.blue(), 255, 2);

    s.effect->endCaching();
    EXPECT_FALSE(s.effect->isCaching());
}

TEST(Opacity, ScrollAreasRouteTheirVisiblePartsThroughRepaintEffects)
{
    QWidget fading;
    auto *area = new QScrollArea(&fading);
    // A bar that is always off gets no effect, while the horizontal one with its default policy
    // does, although nothing is shown yet.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *effect = new COpacityEffect(&fading);
    effect->beginCaching();
    EXPECT_NE(area->viewport()->graphicsEffect(), nullptr);
    EXPECT_NE(area->horizontalScrollBar()->graphicsEffect(), nullptr);
    EXPECT_EQ(area->verticalScrollBar()->graphicsEffect(), nullptr);

    effect->endCaching();
    EXPECT_EQ(area->viewport()->graphicsEffect(), nullptr);
    EXPECT_EQ(area->horizontalScrollBar()->graphicsEffect(), nullptr);
}

TEST(Opacity, EndingTheCacheAfterTheScrollAreaWentIsSafe)
{
    QWidget fading;
    auto *area = new QScrollArea(&fading);
    auto *effect = new COpacityEffect(&fading);
    effect->beginCaching();
    // The effect belongs to the viewport and dies with it. The QPointer proves that it is really
    // gone before endCaching runs, which then has to skip it.
    QPointer<QGraphicsEffect> viewportEffect = area->viewport()->graphicsEffect();
    ASSERT_FALSE(viewportEffect.isNull());
    delete area;
    EXPECT_TRUE(viewportEffect.isNull());
    effect->endCaching();
    EXPECT_FALSE(effect->isCaching());
}

// The effect's painter is translated to the widget's place in its window: a faded child away from the
// window's origin is drawn where it lies, both in a grab and in the window's backing store.
TEST(Opacity, AFadedChildIsDrawnWhereItLiesInItsWindow)
{
    Scene s;
    s.child->setGeometry(30, 20, 10, 10);
    s.effect->setOpacity(0.5);
    // The child now covers (30, 20) to (39, 29), so this is a point in its middle.
    const QColor faded = s.pixel(35, 25);
    EXPECT_NEAR(faded.red(), 255, 2);
    EXPECT_NEAR(faded.green(), 128, 3) << "half of the red child over the white window";
    EXPECT_EQ(s.pixel(5, 5), QColor(Qt::white)) << "nothing of the child at the window's origin";
}
