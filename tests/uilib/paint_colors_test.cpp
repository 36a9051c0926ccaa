/*
 * Pins down the colour arithmetic by exact channel values: blending two colours, laying one over
 * another, telling dark from light and setting widget colours. The state colour tests build on
 * these: a set of colours and an animation state go into stateColor, which blends by progress and
 * composites the overlays. An invalid colour and a transparent one mean different things there, so
 * the cases keep them apart. Tolerances appear where rounding may differ by a step.
 */
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cstatecolors.h"

#include <QSpinBox>
#include <gtest/gtest.h>

TEST(PaintColors, SquareRootBlendKeepsBrightnessAndLinearModeDoesNot)
{
    // The default mode averages the squares: sqrt((255² + 0²) / 2) is about 180. The linear mode
    // gives 127.5, cut to 127, which looks darker halfway.
    const QColor half = blendColors(QColor(255, 0, 0), QColor(0, 0, 255), 0.5);
    EXPECT_NEAR(half.red(), 180, 1);
    EXPECT_NEAR(half.blue(), 180, 1);
    EXPECT_EQ(half.alpha(), 255);
    const QColor linear = blendColors(QColor(255, 0, 0), QColor(0, 0, 255), 0.5, ColorBlendMode::Linear);
    EXPECT_EQ(linear, QColor(127, 0, 127));
    // A mode neither form defines blends like the square-root form.
    EXPECT_EQ(blendColors(QColor(255, 0, 0), QColor(0, 0, 255), 0.5, 7), half);
}

TEST(PaintColors, BlendEndsClampingAndTransparentFades)
{
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    struct Case
    {
        QColor from, to;
        double t;
        QColor expected;
    };
    // Progress is clamped to 0..1, and 1 + 1e-13 counts as the end. Qt::transparent is black with
    // alpha 0, so blending its channels would darken the fade; instead the visible colour is kept
    // and only the alpha moves, 0.5 x 255 cut to 127. If both are transparent, the target's
    // channels are taken.
    const Case cases[] = {
        {red, blue, 0.0, red},
        {red, blue, -3.0, red},
        {red, blue, 1.0 + 1e-13, blue},
        {red, blue, 7.0, blue},
        {red, red, 0.5, red},
        {QColor(Qt::transparent), QColor(255, 255, 255), 0.5, QColor(255, 255, 255, 127)},
        {QColor(255, 255, 255), QColor(Qt::transparent), 0.5, QColor(255, 255, 255, 127)},
        {QColor(255, 0, 0, 0), QColor(0, 0, 255, 0), 0.5, QColor(0, 0, 255, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blendColors(c.from, c.to, c.t), c.expected) << c.t << " " << c.expected.name().toStdString();
}

TEST(PaintColors, CompositeOverOpaqueAndTransparentForegrounds)
{
    // Black at alpha 128 over white leaves 255 x (1 - 128 / 255) = 127 in each channel.
    const QColor grey = compositeColor(QColor(255, 255, 255), QColor(0, 0, 0, 128));
    EXPECT_EQ(grey.alpha(), 255);
    EXPECT_NEAR(grey.red(), 127, 1);
    EXPECT_EQ(grey.red(), grey.green());
    EXPECT_EQ(compositeColor(QColor(10, 20, 30), QColor(Qt::transparent)), QColor(10, 20, 30));
    EXPECT_EQ(compositeColor(QColor(10, 20, 30), QColor(200, 0, 0)), QColor(200, 0, 0));
    // Over nothing the foreground keeps its own colour and alpha.
    const QColor alone = compositeColor(QColor(Qt::transparent), QColor(0, 0, 255, 100));
    EXPECT_EQ(alone.blue(), 255);
    EXPECT_EQ(alone.alpha(), 100);
}

TEST(PaintColors, DarkColours)
{
    EXPECT_TRUE(isDarkColor(QColor(0, 255, 0)));
    EXPECT_TRUE(isDarkColor(QColor(0x2C, 0x2B, 0x30)));
    EXPECT_FALSE(isDarkColor(QColor(255, 255, 255)));
    EXPECT_FALSE(isDarkColor(QColor(0xF4, 0xF4, 0xF4)));
    // Transparent and invalid colours have black channels but are not dark, since there is nothing
    // visible to judge.
    EXPECT_FALSE(isDarkColor(QColor(Qt::transparent)));
    EXPECT_FALSE(isDarkColor(QColor()));
    // The alpha is replaced, not scaled: 0.5 gives 128, where scaling the old 40 would give 20.
    EXPECT_EQ(withAlpha(QColor(10, 20, 30, 40), 0.5).alpha(), 128);
}

TEST(PaintColors, StateColorFollowsTheProgressValues)
{
    // The first four colours serve the unchecked state and the last four the checked one. Both
    // disabled colours, the last of each group, are left invalid to reach the fallback below.
    const CStateColors colors(QColor(200, 0, 0), QColor(0, 0, 0, 24), QColor(0, 0, 0, 46), QColor(),
                              QColor(0, 0, 200), QColor(0, 0, 0, 24), QColor(0, 0, 0, 46), QColor());
    CAnimationState state;
    EXPECT_EQ(stateColor(colors, state), QColor(200, 0, 0));
    state.checkedProgress = 1.0;
    EXPECT_EQ(stateColor(colors, state), QColor(0, 0, 200));

    // Hovering lays the overlay over the checked colour.
    state.hoveredProgress = 1.0;
    EXPECT_EQ(stateColor(colors, state), compositeColor(QColor(0, 0, 200), QColor(0, 0, 0, 24)));

    // The disabled fallback: an invalid disabled colour keeps 40 % of the alpha at a drop of 0.6.
    CAnimationState disabled;
    disabled.disabledProgress = 1.0;
    disabled.disabledOpacityDrop = 0.6;
    const QColor faded = stateColor(colors, disabled);
    EXPECT_EQ(faded.rgb(), QColor(200, 0, 0).rgb());
    EXPECT_NEAR(faded.alphaF(), 0.4, 1e-3);

    // A transparent disabled colour hides the part, any other is blended to.
    CStateColors hidden = colors;
    // Transparent is a valid colour and so is blended to, down to alpha 0; it does not start the
    // fallback that an invalid one does.
    hidden.set(CStateColors::Disabled, QColor(Qt::transparent));
    EXPECT_EQ(stateColor(hidden, disabled).alpha(), 0);
    CStateColors grey = colors;
    grey.set(CStateColors::Disabled, QColor(128, 128, 128));
    EXPECT_EQ(stateColor(grey, disabled), QColor(128, 128, 128));
    disabled.checked = true; // the checked member decides for a checked widget
    // The checked flag alone picks the disabled member, as checkedProgress is still 0 here. The
    // checked one is still invalid, so the fade applies and not the grey.
    EXPECT_NEAR(stateColor(grey, disabled).alphaF(), 0.4, 1e-3);
}

TEST(PaintColors, StateColorSetsConstructAndCompare)
{
    const CStateColors defaults;
    EXPECT_EQ(defaults.normal(), QColor(Qt::transparent));
    EXPECT_FALSE(defaults.disabled().isValid());
    // A single colour fills normal and checked. The overlays stay transparent, so they add
    // nothing, and the disabled colours stay invalid.
    const CStateColors one(QColor(1, 2, 3));
    EXPECT_EQ(one.checked(), QColor(1, 2, 3));
    EXPECT_EQ(one.hover(), QColor(Qt::transparent));
    EXPECT_FALSE(one.checkedDisabled().isValid());
    CStateColors other = one;
    EXPECT_FALSE(other != one);
    other.set(CStateColors::CheckedPressed, QColor(9, 9, 9));
    EXPECT_TRUE(other != one);
}

TEST(PaintColors, WidgetTextColourOfASpinBoxIsItsTextRole)
{
    QSpinBox spin;
    setWidgetTextColor(&spin, QColor(10, 20, 30));
    EXPECT_EQ(spin.palette().color(QPalette::Active, QPalette::Text), QColor(10, 20, 30));
    // The disabled group gets the same colour at 60 % alpha: 0.6 x 255 = 153.
    EXPECT_EQ(spin.palette().color(QPalette::Disabled, QPalette::Text), QColor(10, 20, 30, 153));
    QWidget plain;
    setWidgetBackgroundColor(&plain, QColor(1, 2, 3));
    EXPECT_TRUE(plain.autoFillBackground());
    setWidgetTextColor(nullptr, Qt::red); // nothing to do, nothing breaks
}
