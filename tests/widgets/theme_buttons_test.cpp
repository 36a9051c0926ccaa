// The running theme's buttons, kind by kind: the colour sets, shapes and sizes its tables give, and
// what a user then sees painted in each state.
#include "tests/widgets/themetesting.h"

#include "uilib/cicon.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettexticon.h"
#include "widgets/ithemedoverlay.h"

#include <QGraphicsDropShadowEffect>

#include <cmath>

#include <optional>

using namespace themetest;

namespace {

// The running theme's colours the tables name.
const QColor kSecondary = hex("#616D7E"); // c(1001)
const QColor kDarkText = hex("#2C2B30");  // c(16)
const QColor kLightText = hex("#F4F4F4"); // c(17)

// One kind's expected style. An optional left empty means that expectRow does not check that
// property, not that the button must lack it. The defaults let a row name just the members it
// cares about, but designated initializers must follow the order of declaration, so a new member
// has to be placed with the existing rows in mind.
struct ButtonRow
{
    int kind;
    std::optional<CStateColors> fill{};
    std::optional<CStateColors> border{};
    std::optional<CStateColors> text{};
    std::optional<int> radius{};
    std::optional<QMargins> padding{};
    std::optional<QMargins> margins{};
    std::optional<QMargins> borderWidths{};
    std::optional<QSize> fixedSize{};
    // Fixes the height alone; fixedSize covers both directions. A row uses one or the other.
    std::optional<int> fixedHeight{};
    // An optional rather than a plain bool, so that a row can demand false, as kind 1061 does, and
    // still differ from a row that says nothing.
    std::optional<bool> checkable{};
    std::optional<QString> icon{};
    // Horizontal policy first, then vertical.
    std::optional<std::pair<QSizePolicy::Policy, QSizePolicy::Policy>> policy{};
    // Here false means unchecked: no row can demand that the cursor is something other than the
    // hand.
    bool pointingHand = false;
};

// Fill: transparent with black overlays, the kind giving its own resting colour.
CStateColors framed(const QColor &normal)
{
    // The first, second, third and fifth colours are those for normal, hover, pressed and checked,
    // as the pixel tests below confirm. The hover and pressed colours are overlays: the painted
    // result is the overlay on top of the resting colour, while checked is clear and lets the
    // backdrop through.
    return set8(normal, black8(24), black8(46), kNone, kClear, black8(24), black8(46), kNone);
}

// Goes through repeated(), so the states that repeated() takes no colour for stay as it leaves
// them. Use allEight when those must have the colour too.
CStateColors everyActiveState(const QColor &color)
{
    return repeated(color, color, color);
}

// Names the colour for every slot, for lines that must look the same in whatever state the button
// is, such as the separators of kinds 1012 and 1013.
CStateColors allEight(const QColor &color)
{
    return set8(color, color, color, color, color, color, color, color);
}

// Takes the set by value, so the caller's set keeps its normal colour. Kind 1017 relies on this:
// its text uses the whole of set1004, white at rest, while its underline uses the same set with
// nothing drawn at rest and the accent on hover.
CStateColors withClearNormal(CStateColors colors)
{
    colors.set(CStateColors::Normal, kClear);
    return colors;
}

// Builds the table of expected styles anew on each call. The order of the rows carries no meaning,
// because every row is checked on a button of its own.
std::vector<ButtonRow> buttonRows()
{
    // Shared by the round fills and by several text sets, so a change here moves the expectation
    // of all of them.
    const QColor dark125 = kAccent.darker(125);
    // Differs from set1005 in two places: it rests on full white instead of half-transparent
    // white, and its sixth and seventh colours are shades of the accent where set1005 has clear
    // ones.
    const CStateColors set1004 = set8(QColor(Qt::white), kAccent, kAccent.darker(130), kNone, kAccent,
                                      kAccent.lighter(130), kAccent.darker(130), kNone);
    const CStateColors set1005 = set8(whiteF(0.5), kAccent, kAccent.darker(130), kNone, kAccent, kClear, kClear, kNone);
    // Only its hover and pressed colours are used, for the fill and frame of kind 1054, which
    // therefore lights up under the pointer and darkens when pressed.
    const CStateColors set1003 = repeated(kAccent, kAccent.lighter(130), kAccent.darker(130));
    const CStateColors lightText(kLightText);
    // The clear entries stand for hover and pressed. They are part of what the theme's table
    // gives, so they must be compared as they are and not replaced by the dark text colour.
    const CStateColors darkOnAccent = set8(kDarkText, kClear, kClear, kDarkText, kDarkText, kClear, kClear, kDarkText);
    // Common to the four round kinds 1058, 1060, 1061 and 1063: white at rest, a lighter accent on
    // hover, and the darker accent for pressed and checked.
    const CStateColors round =
        set8(QColor(Qt::white), kAccent.lighter(125), dark125, kNone, dark125, dark125, dark125, kNone);
    const QColor fadedText = fadedLightText();
    // QColor::lighter() multiplies the HSV value, and black has value 0, so black.lighter(120) is
    // still black. The fill of kind 1039 thus expects plain black for hover and pressed as well,
    // although it is written with factors.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    using P = QSizePolicy;
    // Rows leave out what they do not check. Kind 21, for example, has the same fill and radius as
    // kind 1000 but says nothing about its text colour, so a difference there would go unnoticed.
    std::vector<ButtonRow> rows = {
        {.kind = 11, .fill = repeated(kClear, white8(60), white8(30)), .text = lightText, .radius = 6},
        {.kind = 1000,
         .fill = repeated(kConfirm, kConfirm.darker(120), kConfirm.darker(140)),
         .text = lightText,
         .radius = 6},
        {.kind = 21, .fill = repeated(kConfirm, kConfirm.darker(120), kConfirm.darker(140)), .radius = 6},
        {.kind = 1001, .fill = framed(kSecondary), .text = lightText, .radius = 6},
        {.kind = 20, .fill = framed(kSecondary), .radius = 6},
        {.kind = 1002,
         .fill = repeated(kAccent, kAccent.darker(130), kAccent.darker(160)),
         .text = darkOnAccent,
         .radius = 6},
        {.kind = 1003,
         .fill = repeated(kAccent, kAccent.darker(130), kAccent.darker(160)),
         .text = darkOnAccent,
         .radius = 0},
        {.kind = 1004, .fill = framed(hex("#1E80C7")), .radius = 6},
        {.kind = 1005, .fill = framed(hex("#B03820")), .radius = 6},
        {.kind = 1006,
         .fill = set8(hex("#DD3923"), black8(24), black8(46), kNone, kSecondary, black8(24), black8(46), kNone)},
        {.kind = 1007, .fill = framed(hex("#171A1E")), .padding = QMargins(30, 0, 30, 0)},
        {.kind = 1008, .fill = framed(hex("#84c746")), .padding = QMargins(30, 0, 30, 0)},
        {.kind = 1009, .text = set1004, .padding = QMargins(5, 5, 5, 5), .policy = {{P::Fixed, P::Preferred}}},
        {.kind = 1010, .fill = repeated(kSecondary, black8(24), black8(46)), .fixedSize = QSize(22, 22)},
        {.kind = 1011, .fill = repeated(kSecondary, black8(24), black8(46)), .fixedSize = QSize(32, 32)},
        {.kind = 1012, .border = allEight(hex("#979797")), .borderWidths = QMargins(0, 1, 0, 0), .fixedHeight = 40},
        {.kind = 1013, .border = allEight(hex("#979797")), .borderWidths = QMargins(0, 0, 0, 1), .fixedHeight = 40},
        // The field's look, its padding kept on the right only.
        {.kind = 1014,
         .fill = set8(kClear, whiteF(0.08), kClear, whiteF(0.08), whiteF(0.04), kClear, kClear, whiteF(0.08)),
         .border = set8(whiteF(0.3), whiteF(0.3), kClear, whiteF(0.3), whiteF(0.6), kClear, kClear, whiteF(0.3)),
         .text = CStateColors(fadedText),
         .padding = QMargins(0, 0, 8, 0)},
        {.kind = 1015, .padding = QMargins(5, 0, 5, 0), .margins = QMargins(0, 0, 8, 0), .fixedHeight = 32},
        {.kind = 1016,
         .fill = repeated(kAccent, kAccent.darker(130), kAccent.darker(160)),
         .padding = QMargins(8, 0, 8, 0),
         .fixedHeight = 26},
        {.kind = 1017,
         .border = withClearNormal(set1004),
         .text = set1004,
         .borderWidths = QMargins(0, 0, 0, 3),
         .checkable = true},
        {.kind = 1018,
         .border = withClearNormal(set1004),
         .text = set1005,
         .padding = QMargins(6, 8, 6, 6),
         .borderWidths = QMargins(0, 0, 0, 3),
         .checkable = true,
         .policy = {{P::Fixed, P::Fixed}}},
        {.kind = 1037,
         .fill = everyActiveState(black),
         .text = repeated(white, hex("#FF6161"), hex("#E43939")),
         .radius = 6,
         .fixedSize = QSize(25, 25),
         .icon = QStringLiteral(":/svg/cross-15.svg"),
         .pointingHand = true},
        {.kind = 1038,
         .fill = everyActiveState(black),
         .text = repeated(white, hex("#FF6161"), hex("#E43939")),
         .radius = 5,
         .icon = QStringLiteral(":/svg/cross-15.svg"),
         .pointingHand = true},
        {.kind = 1039,
         .fill = repeated(black, black.lighter(120), black.lighter(110)),
         .text = repeated(white, kAccent, dark125),
         .radius = 5,
         .padding = QMargins(8, 2, 8, 3),
         .checkable = true,
         .policy = {{P::Fixed, P::Fixed}},
         .pointingHand = true},
        {.kind = 1043,
         .fill = set8(kClear, blackF(0.2), blackF(0.2), blackF(0.02), blackF(0.2), kClear, kClear, blackF(0.02)),
         .fixedSize = QSize(35, 35),
         .icon = QStringLiteral(":/svg/burger.svg")},
        {.kind = 1044,
         .fill = everyActiveState(kClear),
         .text = set8(white, kAccent, dark125, kNone, dark125, dark125, dark125, kNone),
         .policy = {{P::Fixed, P::Preferred}}},
        {.kind = 1046,
         .fill = everyActiveState(kClear),
         .text = repeated(white, kAccent, dark125),
         .padding = QMargins(2, 0, 0, 0),
         .checkable = true},
        {.kind = 1048,
         .fill = everyActiveState(kClear),
         .text = set8(white, kAccent, dark125, kNone, kAccent, dark125, kNone, kNone),
         .checkable = true,
         .policy = {{P::Preferred, P::Preferred}}},
        {.kind = 1053,
         .fill = repeated(hex("#333942"), hex("#171A1E"), hex("#171A1E")),
         .text = set8(white, kConfirm, kConfirm.darker(120), kNone, kConfirm, kConfirm.lighter(120),
                      kConfirm.darker(120), kNone),
         .radius = 6,
         .fixedSize = QSize(32, 32)},
        {.kind = 1054,
         .fill = set8(kClear, set1003.hover(), set1003.pressed(), kNone, kAccent, kAccent, kAccent, kNone),
         .border = set8(kAccent, set1003.hover(), set1003.pressed(), kNone, kAccent, kAccent, kAccent, kNone),
         .text = set8(kAccent, kDarkText, kDarkText, kNone, kDarkText, kDarkText, kDarkText, kNone),
         .padding = QMargins(7, 0, 7, 0),
         .margins = QMargins(0, 0, 0, 1),
         .borderWidths = QMargins(1, 1, 1, 1),
         .fixedHeight = 24,
         .policy = {{P::Fixed, P::Fixed}}},
        {.kind = 1055,
         .fill = repeated(kClear, hex("#222222"), hex("#222222").darker(110)),
         .text = repeated(kClear, hex("#FF373A"), hex("#FF373A").darker(110)),
         .padding = QMargins(3, 3, 3, 3),
         .pointingHand = true},
        {.kind = 1056,
         .fill = repeated(whiteF(0.15), whiteF(0.25), whiteF(0.15)),
         .text = CStateColors(white),
         .margins = QMargins(4, 0, 0, 0),
         .fixedSize = QSize(20, 16),
         .pointingHand = true},
        {.kind = 1058,
         .fill = round,
         .text = everyActiveState(black),
         .radius = 12,
         .fixedSize = QSize(24, 24),
         .pointingHand = true},
        {.kind = 1060,
         .fill = round,
         .border = set8(hex("#101215"), black, black, kNone, black, black, black, kNone),
         .text = everyActiveState(black),
         .radius = 16,
         .borderWidths = QMargins(1, 1, 1, 1),
         .fixedSize = QSize(32, 32),
         .checkable = true},
        {.kind = 1061,
         .fill = round,
         .radius = 16,
         .margins = QMargins(2, 2, 2, 6),
         .fixedSize = QSize(32, 35),
         .checkable = false},
        {.kind = 1063, .fill = round, .radius = 16, .borderWidths = QMargins(0, 0, 0, 0), .fixedSize = QSize(32, 32)},
        {.kind = 1062,
         .fill =
             [] {
                 // Computed once because five of the eight states share it. The clear first colour
                 // leaves the button invisible at rest.
                 const QColor p = black8(46).lighter(110);
                 return set8(kClear, p, p, kNone, p, p, p, kNone);
             }()},
        {.kind = 14, .margins = QMargins(0, 2, 0, 2), .checkable = true, .icon = QStringLiteral("RadioIcon1")},
        {.kind = 1067, .margins = QMargins(0, 2, 0, 2), .checkable = true, .icon = QStringLiteral("RadioIcon1")},
        {.kind = 1072,
         .fill =
             set8(kClear, hex("#222222"), hex("#1D1D1D"), kNone, hex("#1D1D1D"), hex("#1D1D1D"), hex("#1D1D1D"), kNone),
         .border = withClearNormal(set1005),
         .margins = QMargins(1, 0, 0, 0),
         .borderWidths = QMargins(3, 0, 0, 0)},
        {.kind = 16, .fixedHeight = 40},
        {.kind = 19, .fixedHeight = 40, .checkable = true},
        {.kind = 18,
         .border =
             set8(whiteF(0.3), whiteF(0.3), whiteF(0.2), whiteF(0.3), whiteF(0.2), kClear, blackF(0.1), whiteF(0.3)),
         .text = CStateColors(fadedText)},
        {.kind = 26, .text = set1005},
    };
    return rows;
}

// Compares a styled button with its row, property by property. Most checks are non-fatal, so one
// run reports several mismatches of a kind at once.
void expectRow(const CButton &button, const ButtonRow &row)
{
    // The row's number goes into every failure message below; without it a failure in the loop
    // would not tell which kind it belongs to.
    SCOPED_TRACE(testing::Message() << "kind " << row.kind);
    if (row.fill) {
        EXPECT_EQ(button.backgroundColors(), *row.fill);
    }
    if (row.border) {
        EXPECT_EQ(button.borderColors(), *row.border);
    }
    if (row.text) {
        EXPECT_EQ(button.textColors(), *row.text);
    }
    if (row.radius) {
        // CornerRadii built from a single number stands for the same radius at the corners, so a
        // button with one odd corner fails.
        EXPECT_EQ(button.cornerRadii(), CornerRadii(*row.radius));
    }
    if (row.padding) {
        EXPECT_EQ(button.padding(), *row.padding);
    }
    if (row.margins) {
        EXPECT_EQ(button.margins(), *row.margins);
    }
    if (row.borderWidths) {
        EXPECT_EQ(button.borderWidths(), *row.borderWidths);
    }
    if (row.fixedSize) {
        // A fixed size in Qt is a minimum equal to the maximum, so both are compared; the minimum
        // alone would also pass for a button that may grow.
        EXPECT_EQ(button.minimumSize(), *row.fixedSize);
        EXPECT_EQ(button.maximumSize(), *row.fixedSize);
    }
    if (row.fixedHeight) {
        // The same pair of checks for the height, leaving the width open.
        EXPECT_EQ(button.minimumHeight(), *row.fixedHeight);
        EXPECT_EQ(button.maximumHeight(), *row.fixedHeight);
    }
    // Tests whether the row has an expectation, not its value: an optional holding false still
    // enters the branch, and the comparison inside then demands a button that cannot be checked.
    if (row.checkable) {
        EXPECT_EQ(button.isCheckable(), *row.checkable);
    }
    if (row.icon) {
        // Guards the dereference on the next line. When it fails, it leaves expectRow, so the
        // policy and cursor of this kind go unchecked, but the caller's loop moves on to the next
        // kind.
        ASSERT_NE(button.icon(), nullptr);
        EXPECT_EQ(button.icon()->name(), *row.icon);
    }
    if (row.policy) {
        EXPECT_EQ(button.sizePolicy().horizontalPolicy(), row.policy->first);
        EXPECT_EQ(button.sizePolicy().verticalPolicy(), row.policy->second);
    }
    // Rows without the flag pass with whatever cursor the button has.
    if (row.pointingHand) {
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    }
}

// b over a, both as the painted pixel shows them (source-over on 8-bit channels).
QColor over(const QColor &bottom, const QColor &top)
{
    // The opacity of the top colour alone decides the mix; the bottom is taken as opaque, and so
    // is the result.
    const double a = top.alphaF();
    // Rounds to the nearest whole channel value. With a top of 200 over a bottom of 100 at opacity
    // 0.4 it gives 200 * 0.4 + 100 * 0.6 = 140.
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1.0 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

// An overlay that records what the theme hands to it through IThemedOverlay instead of acting on
// it. It is also a real CWidgetTextIcon, so a test can read the look and the recorded placement
// from the same object.
class OverlayDouble : public CWidgetTextIcon, public IThemedOverlay
{
public:
    explicit OverlayDouble(int kind)
        : CWidgetTextIcon(kind, QString(), nullptr, true)
    {
        // Must be called from this constructor. While the base class is being constructed, the
        // object is not yet an IThemedOverlay and its overrides are not in place. By the time this
        // body runs, the recording members have their initial values, so they cannot overwrite
        // what the theme passes in.
        applyStyle();
    }
    void setAlignment(int alignment) override { m_alignment = alignment; }
    void setHideDelay(int ms) override { m_hideDelayMs = ms; }
    void setPlacementMargins(const QMargins &margins) override { m_placement = margins; }

    // Starts at -1, which none of the expected alignments or delays equals, so a setter that was
    // not called shows up as a mismatch.
    int m_alignment = -1;
    int m_hideDelayMs = -1;
    // Starts with zero margins. Every expected placement has at least one margin above zero, so
    // here too a missed call is noticed.
    QMargins m_placement;
};

} // namespace

using ThemeButtons = ThemeTest;

TEST_F(ThemeButtons, EveryKindGetsItsColoursShapeAndSize)
{
    for (const ButtonRow &row : buttonRows()) {
        // A new button for each row, so nothing set by one kind can remain on the next.
        CButton button(row.kind, QString());
        expectRow(button, row);
    }
}

TEST_F(ThemeButtons, FilledKindsShowTheirColourInEachState)
{
    // The expected pixel is what remains after blending with the backdrop: a clear fill is
    // expected as kBackdrop itself, a translucent one as over() of the two colours.
    struct Case
    {
        int kind;
        Look look;
        QColor pixel;
    } cases[] = {
        {1000, Look::Normal, kConfirm},
        {1000, Look::Hover, kConfirm.darker(120)},
        {1000, Look::Pressed, kConfirm.darker(140)},
        {1000, Look::Checked, kConfirm},
        // No disabled colour of its own: the fill fades to 40 % (the theme's disabled opacity drop 0.6).
        {1000, Look::Disabled,
         over(kBackdrop,
              [] {
                  // setAlphaF changes the colour in place, so it works on a copy and leaves the
                  // shared constant opaque.
                  QColor c = kConfirm;
                  c.setAlphaF(0.4);
                  return c;
              }())},
        {1001, Look::Normal, kSecondary},
        {1001, Look::Hover, over(kSecondary, black8(24))},
        {1001, Look::Pressed, over(kSecondary, black8(46))},
        {1001, Look::Checked, kBackdrop},
        {1002, Look::Normal, kAccent},
        {1002, Look::Hover, kAccent.darker(130)},
        {1006, Look::Checked, kSecondary},
        {1007, Look::Normal, hex("#171A1E")},
        {1037, Look::Normal, QColor(Qt::black)},
        {1053, Look::Hover, hex("#171A1E")},
        {1072, Look::Normal, kBackdrop},
        {1072, Look::Hover, hex("#222222")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " look " << int(c.look));
        CButton button(c.kind, QString());
        // Makes the checked look possible for kinds whose style does not make them checkable.
        button.setCheckable(true);
        // Takes the width the theme demands, otherwise 120. resize() keeps within the size limits,
        // so kind 1037, fixed at 25 x 25, stays 25 high although 32 is asked for.
        button.resize(button.minimumWidth() > 0 ? button.minimumWidth() : 120, 32);
        // Puts the button's state animation at the wanted look before the picture is taken, so no
        // real pointer or waiting is involved.
        showLook(button.stateAnimation(), c.look);
        const QImage image = picture(button, kBackdrop);
        // Half way across and three pixels down: far from the rounded corners and above the
        // middle, where an icon would be. On a button 120 wide this is the point (60, 3).
        const QColor seen = pixelAt(image, button.width() / 2, 3);
        // Compares with a tolerance, since blending in the painter may round differently from
        // over().
        EXPECT_TRUE(nearColor(seen, c.pixel)) << seen.name().toStdString() << " for " << c.pixel.name().toStdString();
    }
}

// Lines drawn by the border widths: the tab's underline, the menu item's separator, the outlined
// button's frame and the list item's marker.
TEST_F(ThemeButtons, LineKindsDrawTheirLinesWhereTheirWidthsAre)
{
    // The points are chosen in pairs where it matters: kind 1054 is sampled at row 0 for its
    // one-pixel frame and at row 6 for the fill inside it, and kind 1072 at column 2, within its
    // marker three pixels wide.
    struct Case
    {
        int kind;
        Look look;
        QPoint at; // from the top-left, or from the bottom-left when y is negative
        QColor pixel;
    } cases[] = {
        {1017, Look::Checked, {60, -1}, kAccent},       {1017, Look::Normal, {60, -1}, kBackdrop},
        {1017, Look::Hover, {60, -1}, kAccent},         {1012, Look::Normal, {60, 0}, hex("#979797")},
        {1013, Look::Normal, {60, -1}, hex("#979797")}, {1054, Look::Normal, {60, 0}, kAccent},
        {1054, Look::Normal, {60, 6}, kBackdrop},       {1054, Look::Hover, {60, 6}, kAccent.lighter(130)},
        {1072, Look::Hover, {2, 16}, kAccent},          {1072, Look::Normal, {2, 16}, kBackdrop},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " look " << int(c.look));
        CButton button(c.kind, QString());
        button.setCheckable(true);
        // Keeps the height the theme fixed, 40 for kinds 1012 and 1013 and 24 for kind 1054.
        // Without a limit Qt's maximum height is a very large number, and 32 is used instead. The
        // width becomes 120 so that column 60 is the middle.
        button.setFixedSize(120, button.maximumHeight() < 100 ? button.maximumHeight() : 32);
        showLook(button.stateAnimation(), c.look);
        const QImage image = picture(button, kBackdrop);
        // Counts up from the bottom: -1 on a button 32 high is row 31, the last one, and on kind
        // 1013, which is 40 high, row 39.
        const int y = c.at.y() < 0 ? button.height() + c.at.y() : c.at.y();
        const QColor seen = pixelAt(image, c.at.x(), y);
        EXPECT_TRUE(nearColor(seen, c.pixel)) << seen.name().toStdString() << " for " << c.pixel.name().toStdString();
    }
}

// The close button's white cross turns red under the pointer; round buttons have no corners.
TEST_F(ThemeButtons, CloseCrossAndRoundButtonsAsPainted)
{
    // The same button serves both looks, so this also shows that the cross is recoloured when the
    // state changes.
    CButton close(1037, QString());
    for (const auto &[look, cross] :
         {std::pair(Look::Normal, QColor(Qt::white)), std::pair(Look::Hover, hex("#FF6161"))}) {
        showLook(close.stateAnimation(), look);
        // Painted at twice the scale, which gives the thin strokes more pixels. The middle of the
        // 25 x 25 button is still addressed as (12, 12).
        const QImage image = picture(close, kBackdrop, 2.0);
        // The cross's strokes meet in the middle.
        EXPECT_TRUE(nearColor(pixelAt(image, 12, 12), cross, 24)) << pixelAt(image, 12, 12).name().toStdString();
        // Level with the middle but near the left edge, beside the cross, where the black fill
        // must show in both looks.
        EXPECT_TRUE(nearColor(pixelAt(image, 3, 12), QColor(Qt::black)));
    }

    // For these kinds the radius is half the side, 12 of 24 and 16 of 32, so the shape is a full
    // circle and the corner pixel (0, 0) lies outside it.
    for (int kind : {1058, 1060}) {
        SCOPED_TRACE(kind);
        CButton round(kind, QString());
        const QImage image = picture(round, kBackdrop);
        EXPECT_TRUE(nearColor(pixelAt(image, 0, 0), kBackdrop));
        EXPECT_TRUE(nearColor(pixelAt(image, round.width() / 2, round.height() / 2), QColor(Qt::white)));
    }
    // The shadowed round button stands out of a light surface with a grey glow around it.
    QWidget surface;
    // Without this the surface would not paint its palette's background, and the glow is measured
    // against that white. A palette made from one colour uses it for the window background too.
    surface.setAutoFillBackground(true);
    surface.setPalette(QPalette(Qt::white));
    surface.resize(100, 72);
    // Both buttons are children of the surface, which deletes them when it goes out of scope.
    auto *glowing = new CButton(1063, QString(), &surface);
    auto *plain = new CButton(1060, QString(), &surface);
    // The glowing button covers columns 4 to 35 and the plain one 56 to 87. The gap keeps the glow
    // away from the plain button's sample point, and the margins keep both sample points within
    // the surface.
    glowing->move(4, 20);
    plain->move(56, 20);
    surface.show();
    const QImage lit = surface.grab().toImage();
    const int beside = 20 + 16; // level with the buttons' centres
    // Samples two pixels outside the button, at column 37. A value below 250 is enough to prove a
    // shadow on white without fixing its exact shade.
    EXPECT_LT(lit.pixelColor(glowing->geometry().right() + 2, beside).red(), 250);
    // The counterpart at column 89: with no shadow the surface must be exactly white, so no
    // tolerance is given.
    EXPECT_EQ(lit.pixelColor(plain->geometry().right() + 2, beside), QColor(Qt::white));

    CButton shadowed(1063, QString());
    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(shadowed.graphicsEffect());
    // qobject_cast gives null both for a missing effect and for one of another type, and either
    // would make the lines below dereference null.
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->color(), QColor(Qt::darkGray));
    EXPECT_DOUBLE_EQ(shadow->blurRadius(), 20.0);
    // With no offset the shadow spreads evenly around the button instead of falling to one side.
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    EXPECT_EQ(shadowed.contextMenuPolicy(), Qt::CustomContextMenu);
    // Styling again keeps the one shadow.
    shadowed.applyStyle();
    // Compares pointers. A widget owns its graphics effect and Qt deletes the old one when another
    // is set, so an unchanged pointer means that the first effect was kept.
    EXPECT_EQ(shadowed.graphicsEffect(), shadow);
}

TEST_F(ThemeButtons, MessageOverlaysGetTheirLookPlaceAndDelay)
{
    // In these rows the radius is half the minimum height (35 of 70, 25 of 50, 30 of 60), so an
    // overlay at its minimum height has fully rounded ends. The padding is a single number because
    // it applies to left and right alone.
    struct Case
    {
        int kind;
        QColor fill;
        int radius;
        int padding;
        int fontSize;
        int minimumHeight;
        int alignment;
        int hideDelayMs;
        QMargins placement;
    } cases[] = {
        {1045, QColor(22, 22, 22, 128), 35, 30, 36, 70, int(Qt::AlignTop | Qt::AlignHCenter), 3000,
         QMargins(37, 37, 37, 37)},
        {1051, QColor(22, 22, 22, 128), 25, 25, 24, 50, int(Qt::AlignCenter), 1500, QMargins(25, 25, 25, 25)},
        // Under the timeline's toolbar (43) and its top margin (40), 10 pixels lower.
        {1064, QColor(22, 22, 22, 192), 30, 30, 24, 60, int(Qt::AlignTop | Qt::AlignRight), 2000,
         QMargins(0, 93, 30, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Styled by its own constructor, so the recorded values can be read straight away.
        OverlayDouble overlay(c.kind);
        EXPECT_EQ(overlay.backgroundColors(), CStateColors(c.fill));
        EXPECT_EQ(overlay.textColors(), CStateColors(QColor(Qt::white)));
        EXPECT_EQ(overlay.cornerRadii(), CornerRadii(c.radius));
        EXPECT_EQ(overlay.padding(), QMargins(c.padding, 0, c.padding, 0));
        // Qualified so that the font of the CButtonDraw part is read, the one the theme's look is
        // checked against here.
        EXPECT_EQ(overlay.CButtonDraw::font().pixelSize(), c.fontSize);
        EXPECT_EQ(overlay.CButtonDraw::font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(overlay.minimumHeight(), c.minimumHeight);
        EXPECT_EQ(overlay.m_alignment, c.alignment);
        EXPECT_EQ(overlay.m_hideDelayMs, c.hideDelayMs);
        EXPECT_EQ(overlay.m_placement, c.placement);
    }
    // A plain face of an overlay kind takes the look without the placement.
    CWidgetTextIcon face(1051, QString());
    // The overlay of the same kind has a minimum height of 50. This face does not implement
    // IThemedOverlay and keeps 0, yet it still gets the radius, so the minimum height goes with
    // the placement rather than with the look.
    EXPECT_EQ(face.minimumHeight(), 0);
    EXPECT_EQ(face.cornerRadii(), CornerRadii(25));
}

// Kinds the theme does not name keep the library's look.
TEST_F(ThemeButtons, UnnamedKindsKeepTheLibrarysLook)
{
    // A palette of the library, used directly to produce the look that the running theme has to
    // leave alone.
    Cpalette library;
    CButton unnamed(1019, QStringLiteral(":/svg/burger.svg"));
    // Has the same kind and icon as the first button, but its look is applied by the explicit call
    // that follows, so the two differ just in who styled them.
    CButton plain(1019, QStringLiteral(":/svg/burger.svg"), nullptr, true);
    library.applyButton(&plain, 1019, QStringLiteral(":/svg/burger.svg"));
    EXPECT_EQ(unnamed.backgroundColors(), plain.backgroundColors());
    EXPECT_EQ(unnamed.padding(), plain.padding());
    // Stops before the name is read if the button got no icon.
    ASSERT_NE(unnamed.icon(), nullptr);
    EXPECT_EQ(unnamed.icon()->name(), QStringLiteral(":/svg/burger.svg"));
}
