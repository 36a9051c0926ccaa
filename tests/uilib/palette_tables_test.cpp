/*
 * Checks the lookup functions of Cpalette, which turn a role number into a metric, colour, colour
 * set, margin, size, opacity, arrow, icon path or style sheet. Several tests hold an array indexed
 * by the role, so inserting a value shifts the roles after it. Some roles are answered by asking
 * another role through a virtual call, and the two subclasses override one role to make that
 * visible. The last tests put a sheet and label styles on real widgets and read the result back.
 */
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Overrides metric role 0 alone. Other roles change with it just where the base class asks for
// role 0 through the virtual call.
class WideBorderPalette : public Cpalette
{
public:
    int metric(int role) const override { return role == 0 ? 5 : Cpalette::metric(role); }
};

// A theme whose menu colours are translucent: the sheet must still hold opaque colours.
class TranslucentMenuPalette : public Cpalette
{
public:
    QColor color(int role) const override
    {
        // Role 9 is opaque white in the base theme and serves as the menu background; here it has
        // alpha 100.
        if (role == 9)
            return QColor(0, 0, 255, 100);
        return Cpalette::color(role);
    }
};

// A default QColor is invalid, and it compares equal to what the palette returns for a role
// without a colour.
const QColor kInvalid;
const QColor kHover(0, 0, 0, 24);
const QColor kPressed(0, 0, 0, 46);

} // namespace

TEST(PaletteTables, MetricsRoleByRole)
{
    // The index is the role, so the order matters. The last entry, role 36, is 0, the same answer
    // as for an unknown role such as 1000.
    const int expected[] = {1,  20, 0, 1, 20, 0,  1, 1, 20, 0, 3, 150, 200, 1,  20, 0,  150, 150, 8,
                            0,  8,  8, 1, 0,  1,  24, 24, 24, 0, 12, 1, 8, 1, 16, 14, 14, 0};
    Cpalette palette;
    for (int role = 0; role < int(std::size(expected)); ++role)
        EXPECT_EQ(palette.metric(role), expected[role]) << role;
    EXPECT_EQ(palette.metric(1000), 0);
    // 13 asks 7, which asks 0: a subclass changing role 0 changes all three.
    WideBorderPalette wide;
    EXPECT_EQ(wide.metric(7), 5);
    EXPECT_EQ(wide.metric(13), 5);
    EXPECT_EQ(wide.metric(3), 5);
}

TEST(PaletteTables, ColoursRoleByRole)
{
    Cpalette palette;
    const QColor white(255, 255, 255);
    const QColor black56(0, 0, 0, 56);
    // Indexed by role from 0 to 22. Both ends are invalid colours: role 0 has no colour of its
    // own, and role 22 lies past the last one that has.
    const QColor expected[] = {kInvalid,  kPressed,          white,     black56,   black56,   QColor(0, 0, 0, 64),
                               QColor(0xF4, 0xF4, 0xF4),     black56,   black56,   white,     black56,
                               black56,   kPressed,          white,     black56,   black56,   QColor(0x2C, 0x2B, 0x30),
                               QColor(0xF4, 0xF4, 0xF4),     QColor(0x45, 0x8B, 0xCF), QColor(0xFF, 0x37, 0x3A),
                               QColor(0x47, 0xAD, 0x74),     QColor(0x65, 0x65, 0x65), kInvalid};
    for (int role = 0; role < int(std::size(expected)); ++role)
        EXPECT_EQ(palette.color(role), expected[role]) << role;
    EXPECT_EQ(palette.color(15).alpha(), 56); // through 11, 4 and 3
    // The default text colour is role 16; over black the palette switches to the light text of
    // role 17.
    EXPECT_EQ(palette.textColor(), QColor(0x2C, 0x2B, 0x30));
    EXPECT_EQ(palette.textColorOn(QColor(0, 0, 0)), QColor(0xF4, 0xF4, 0xF4));
    // Over a dark colour the overlays are white with alpha 30 and 60, where the light theme's
    // colour sets use black with 24 and 46.
    EXPECT_EQ(palette.hoverOverlayColor(QColor(0, 0, 0)), QColor(255, 255, 255, 30));
    EXPECT_EQ(palette.pressedOverlayColor(QColor(0, 0, 0)), QColor(255, 255, 255, 60));
    // The tolerance leaves room for alpha rounded to 8 bits: 0.57 * 255 is 145.35, and 145 / 255
    // is about 0.5686.
    EXPECT_NEAR(palette.fadedTextColor().alphaF(), 0.57, 0.003);
}

TEST(PaletteTables, ColourSetsRoleByRole)
{
    Cpalette palette;
    const QColor transparent(Qt::transparent);
    const QColor white(255, 255, 255);
    // Left invalid on purpose, as colour role 0 is. The expected blends below go through
    // compositeColor() with this same base.
    const QColor base; // colour 0
    EXPECT_EQ(palette.stateColors(0),
              CStateColors(transparent, kHover, kPressed, kInvalid, kPressed, kPressed, kPressed, kInvalid));
    EXPECT_EQ(palette.stateColors(2), palette.stateColors(0));
    EXPECT_EQ(palette.stateColors(3), CStateColors(QColor(0x65, 0x65, 0x65), base, compositeColor(base, kPressed),
                                                   kInvalid, base, kHover, compositeColor(base, kPressed), kInvalid));
    const QColor off(0xF4, 0xF4, 0xF4);
    EXPECT_EQ(palette.stateColors(4), CStateColors(white, white, white, off, white, white, white, off));
    const QColor off5(0xF1, 0xF1, 0xF1);
    EXPECT_EQ(palette.stateColors(6), CStateColors(QColor(0xE2, 0xE2, 0xE2), kHover, kPressed, off5, kPressed,
                                                   kPressed, kPressed, off5));
    // The eight colours form two groups of four. Roles 7 and 8 repeat the first group in the
    // second, so a checked button looks like an unchecked one.
    EXPECT_EQ(palette.stateColors(7),
              CStateColors(transparent, kHover, kPressed, kInvalid, transparent, kHover, kPressed, kInvalid));
    const QColor red(0xE8, 0x11, 0x23);
    const QColor darkRed(0xA9, 0x28, 0x31);
    EXPECT_EQ(palette.stateColors(8),
              CStateColors(transparent, red, darkRed, kInvalid, transparent, red, darkRed, kInvalid));
    // The one-colour constructor must give a set equal to the palette's for role 9.
    EXPECT_EQ(palette.stateColors(9), CStateColors(QColor(0x2C, 0x2B, 0x30)));
    // An unknown role gives a set of invalid colours, not transparent ones; QColor tells the two
    // apart.
    const CStateColors unknown = palette.stateColors(12);
    EXPECT_FALSE(unknown.normal().isValid());
    EXPECT_FALSE(unknown.checked().isValid());
    EXPECT_FALSE(unknown.disabled().isValid());
    EXPECT_FALSE(unknown.checkedDisabled().isValid());
}

TEST(PaletteTables, MarginsSizesOpacitiesArrowsAndIcons)
{
    Cpalette palette;
    const QMargins margins[] = {{16, 16, 16, 16}, {16, 8, 8, 16}, {4, 4, 4, 4}, {0, 0, 0, 0},
                                {16, 4, 16, 4},   {0, 0, 0, 0},   {12, 4, 12, 4}, {8, 0, 8, 0}, {0, 0, 0, 0}};
    for (int role = 0; role < int(std::size(margins)); ++role)
        EXPECT_EQ(palette.margins(role), margins[role]) << role;
    EXPECT_EQ(palette.defaultSize(0), QSize(92, 36));
    EXPECT_EQ(palette.defaultSize(1), QSize(0, 0));
    EXPECT_EQ(palette.opacity(0), 0.6);
    EXPECT_EQ(palette.opacity(1), 0.57);
    EXPECT_EQ(palette.opacity(2), 0.0);

    struct Arrow
    {
        QSize size;
        int direction;
        QMargins margins;
    };
    // Indexed by arrow type. Type 4 has an empty size and no margins, yet still reports direction
    // 2.
    const Arrow arrows[] = {{{8, 5}, 2, {0, 1, 0, 0}}, {{5, 8}, 4, {0, 1, 0, 0}}, {{8, 5}, 1, {8, 4, 8, 2}},
                            {{8, 5}, 2, {8, 2, 8, 4}}, {{0, 0}, 2, {0, 0, 0, 0}}};
    for (int type = 0; type < int(std::size(arrows)); ++type) {
        const ArrowGeometry g = palette.arrowGeometry(type);
        EXPECT_EQ(g.size, arrows[type].size) << type;
        EXPECT_EQ(g.direction, arrows[type].direction) << type;
        EXPECT_EQ(g.margins, arrows[type].margins) << type;
        EXPECT_EQ(g.lineWidth, 0.0);
    }

    EXPECT_EQ(palette.iconPath(1), QStringLiteral("CheckBoxIcon1"));
    EXPECT_EQ(palette.iconPath(3), QStringLiteral("ToggleIcon1"));
    EXPECT_EQ(palette.iconPath(5), QStringLiteral(":/uilib/close-10.svg"));
    EXPECT_EQ(palette.iconPath(13), QStringLiteral(":/uilib/titlebar-close.svg"));
    EXPECT_TRUE(palette.iconPath(0).isEmpty());
    // isEmpty() is true for a null string too, so isNull() is needed to tell role 0, which has an
    // empty path, from role 14, which has none.
    EXPECT_FALSE(palette.iconPath(0).isNull());
    EXPECT_TRUE(palette.iconPath(14).isNull());
}

TEST(PaletteTables, MenuStyleSheetHoldsOpaqueColoursOnly)
{
    Cpalette palette;
    // The greys are black overlays flattened onto the white background. Alpha 56 gives 255 - 56 =
    // 199, which is c7, and alpha 46 gives 255 - 46 = 209, which is d1.
    const QString sheet = palette.styleSheet(41);
    EXPECT_TRUE(sheet.contains(QStringLiteral("border: 1px solid #c7c7c7;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("background-color: #ffffff;")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("color: #2c2b30;")));
    // The match is exact, including the four spaces after the brace, so reformatting the sheet
    // breaks this check.
    EXPECT_TRUE(sheet.contains(QStringLiteral("QMenu::item:disabled {    color: #d1d1d1;}")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("QMenu::item:selected {    background-color: #d1d1d1;}")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("background: #d1d1d1;}")));
    EXPECT_TRUE(palette.styleSheet(40).isEmpty());

    // Translucent colours are laid over the background first; the sheet names colours without alpha.
    TranslucentMenuPalette translucent;
    const QString other = translucent.styleSheet(41);
    const QRegularExpression names(QStringLiteral("#[0-9a-f]{6}"));
    auto it = names.globalMatch(other);
    // Six names are expected: border, background, text, disabled text, selected background and the
    // last background.
    int count = 0;
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(other.contains(QStringLiteral("rgba")));

    QWidget menu;
    palette.applyStyleSheet(&menu, 41);
    EXPECT_EQ(menu.styleSheet(), sheet);
}

TEST(PaletteTables, LabelStyles)
{
    Cpalette palette;
    QLabel error;
    palette.applyLabel(&error, 8);
    // Names the Active group because the label is never shown or activated, and asks for the
    // label's own foreground role instead of assuming one.
    EXPECT_EQ(error.palette().color(QPalette::Active, error.foregroundRole()), QColor(0xFF, 0x37, 0x3A));
    EXPECT_EQ(error.font().pixelSize(), 12);
    // Compared as a number because it joins Qt's AlignVCenter (0x80), AlignTop (0x20) and
    // AlignHCenter (0x04).
    EXPECT_EQ(int(error.alignment()), 0xA4);

    QLabel message;
    palette.applyLabel(&message, 9);
    EXPECT_TRUE(message.wordWrap());
    EXPECT_EQ(message.palette().color(QPalette::Active, message.foregroundRole()), QColor(0x2C, 0x2B, 0x30));

    QLabel tip;
    palette.applyLabel(&tip, 27);
    EXPECT_EQ(tip.contentsMargins(), QMargins(8, 4, 8, 4));
    EXPECT_EQ(tip.font().weight(), 75);
    EXPECT_EQ(tip.alignment(), Qt::AlignLeft | Qt::AlignTop);

    QLabel untouched;
    // Copied before the call, so that style 0 can be shown to leave the label's palette as it was.
    const QPalette before = untouched.palette();
    palette.applyLabel(&untouched, 0);
    EXPECT_EQ(untouched.palette(), before);
    // A null label must be accepted; the check is simply that the call returns.
    palette.applyLabel(nullptr, 8);
}
