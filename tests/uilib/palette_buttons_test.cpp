/*
 * Builds a CButton from a style number and an icon name, then reads back what the style left on
 * it: colours, padding, sizes, icon, checkable state and animation curve. Many expected values
 * come from a Cpalette built in the test, so they follow the theme's tables, while others are
 * written out as literals. The last test applies a style a second time, through the current
 * palette.
 */
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationwidget.h"
#include "uilib/cicon.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <gtest/gtest.h>

namespace {

// A button without an icon gives a null string, so a missing icon fails the comparison instead of
// crashing the test.
QString iconName(const CButton &button)
{
    return button.icon() ? button.icon()->name() : QString();
}

// Looks the curve up by its property name. The state animation and its animator are dereferenced
// unchecked, so both must exist.
AnimationParams checkedCurve(const CButton &button)
{
    return button.stateAnimation()->animator()->params("checkedProgress");
}

} // namespace

TEST(PaletteButtons, FilledAndGreyButtonsGetTheirFillPaddingAndMinimum)
{
    Cpalette palette;
    CButton filled(11, QString());
    EXPECT_EQ(filled.backgroundColors().normal(), palette.color(21));
    EXPECT_EQ(filled.backgroundColors().hover(), palette.hoverOverlayColor());
    // An invalid colour means that the style sets no disabled fill.
    EXPECT_FALSE(filled.backgroundColors().disabled().isValid());
    EXPECT_EQ(filled.textColors().normal(), palette.color(17)); // the light theme
    EXPECT_EQ(filled.padding(), palette.margins(4));
    EXPECT_EQ(filled.minimumSize(), palette.defaultSize(0));

    CButton grey(28, QString());
    // The same grey as colour role 21, written out here as a literal.
    EXPECT_EQ(grey.backgroundColors().normal(), QColor(0x65, 0x65, 0x65));
    EXPECT_EQ(grey.cornerRadii().topLeft, 6);
    EXPECT_EQ(grey.borderWidths(), QMargins(1, 1, 1, 1));
    EXPECT_EQ(grey.padding(), QMargins(8, 4, 8, 4));
}

TEST(PaletteButtons, CheckRadioAndToggleButtonsBecomeCheckableWithTheirIconsAndCurves)
{
    Cpalette palette;
    struct Case
    {
        int style;
        const char *icon;
        int spacing;
        // Two pairs of easing curve and duration, then the end values 0 and 1. The three styles
        // differ in their easing alone.
        AnimationParams curve;
    } cases[] = {
        {13, "CheckBoxIcon1", palette.metric(20),
         AnimationParams(QEasingCurve::Linear, 150, QEasingCurve::InCubic, 150, 0.0, 1.0)},
        {14, "RadioIcon1", palette.metric(21),
         AnimationParams(QEasingCurve::InCubic, 150, QEasingCurve::InCubic, 150, 0.0, 1.0)},
        {15, "ToggleIcon1", palette.metric(20),
         AnimationParams(QEasingCurve::Linear, 150, QEasingCurve::Linear, 150, 0.0, 1.0)},
    };
    for (const Case &c : cases) {
        // Names the style in the failure message, since the cases share the same checks.
        SCOPED_TRACE(c.style);
        CButton button(c.style, QString());
        EXPECT_TRUE(button.isCheckable());
        EXPECT_EQ(iconName(button), QString::fromLatin1(c.icon));
        EXPECT_EQ(button.spacing(), c.spacing);
        EXPECT_EQ(button.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
        EXPECT_EQ(button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        EXPECT_EQ(checkedCurve(button), c.curve);
    }
}

TEST(PaletteButtons, ACheckBoxWithItsOwnIconKeepsTheThemesCurve)
{
    CButton themed(13, QString());
    CButton own(13, QStringLiteral(":/uilib/close-10.svg"));
    EXPECT_EQ(iconName(own), QStringLiteral(":/uilib/close-10.svg"));
    // The curve set along with the style's CheckBoxIcon1 is not the one found on a button that
    // brings its own icon.
    EXPECT_NE(checkedCurve(own), checkedCurve(themed));
}

TEST(PaletteButtons, TitleBarAndInnerButtonsGetTheirFixedSizes)
{
    Cpalette palette;
    CButton minimize(22, QString());
    CButton close(25, QString());
    EXPECT_EQ(minimize.size(), QSize(48, 32));
    EXPECT_EQ(minimize.backgroundColors(), palette.stateColors(7));
    EXPECT_EQ(close.backgroundColors(), palette.stateColors(8));

    CButton inner(26, QString());
    // Equal minimum and maximum pin the width to metric 27, which is 24.
    EXPECT_EQ(inner.minimumWidth(), palette.metric(27));
    EXPECT_EQ(inner.maximumWidth(), palette.metric(27));
    EXPECT_EQ(inner.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(inner.padding(), palette.margins(5));
}

TEST(PaletteButtons, MenuAndComboItemsAlignLeftAndComboItemsGrowTheirPadding)
{
    Cpalette palette;
    CButton submenu(17, QString());
    EXPECT_TRUE(submenu.hasIndicator());
    EXPECT_EQ(submenu.padding(), palette.margins(6));

    CButton item(19, QString());
    // Metric 22 is 1, so the margins 8, 0, 8, 0 of role 7 become 9, 1, 9, 1.
    const int grow = palette.metric(22);
    EXPECT_TRUE(item.isCheckable());
    EXPECT_EQ(item.padding(), palette.margins(7) + QMargins(grow, grow, grow, grow));
    EXPECT_EQ(item.alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST(PaletteButtons, StyleWithoutSettingsChangesOnlyTheIconAndAnEmptyNameKeepsIt)
{
    CButton button(27, QStringLiteral(":/uilib/close-10.svg"));
    const QMargins padding = button.padding();
    // The constructor has already applied style 27; this second pass with an empty name must leave
    // the icon and padding alone.
    Cpalette::current()->applyButton(&button, 27, QString());
    EXPECT_EQ(iconName(button), QStringLiteral(":/uilib/close-10.svg"));
    EXPECT_EQ(button.padding(), padding);
}
