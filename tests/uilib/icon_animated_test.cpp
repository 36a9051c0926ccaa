/*
 * Draws the animated check box, radio and toggle icons into images and judges them by single
 * pixels at chosen progress values. In the drawing tests an icon gets its name, then its colours
 * from a palette's applyToggleIcons, and is then rendered from an animation state. The pixel
 * positions follow from the sizes and insets that the first test checks, so changing one of those
 * moves the points the others read.
 */
#include "uilib/ciconrepo.h"
#include "uilib/icons/canimationcheckboxicon.h"
#include "uilib/icons/canimationicon.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QColor kAccent(0x45, 0x8B, 0xCF);

// The library theme with an accent colour, as the application's theme gives it.
class AccentPalette : public Cpalette
{
public:
    // Replaces role 0 alone; other roles keep the library's colours.
    QColor color(int role) const override { return role == 0 ? kAccent : Cpalette::color(role); }
};

// Sets the checked flag along with the progress, because the icon draws the same progress
// differently on the way to checked and on the way back.
CAnimationState checking(double progress)
{
    CAnimationState state;
    state.checked = true;
    state.checkedProgress = progress;
    return state;
}

// The empty size and the invalid colour leave both to the icon. At ratio 1 image pixels equal the
// icon's own units, and ARGB32 is not premultiplied, so channels compare directly with a QColor.
QImage render(const CIcon &icon, const CAnimationState &state, double ratio = 1.0)
{
    return icon.animatedPixmap(ratio, QSize(), QColor(), state).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Runs from 0 to 765 for white and leaves alpha out.
int brightness(QRgb pixel)
{
    return qRed(pixel) + qGreen(pixel) + qBlue(pixel);
}

// Compares channel by channel, alpha included. Antialiased spots need a wider tolerance than the
// default.
bool near(QRgb a, const QColor &b, int tolerance = 3)
{
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance && std::abs(qAlpha(a) - b.alpha()) <= tolerance;
}

} // namespace

TEST(IconAnimated, RegisteredIconsTakeThePaletteLook)
{
    CAnimationIcon::registerIcons();
    auto *check = dynamic_cast<CAnimationIcon::CheckBoxIcon *>(CIconRepo::instance().icon("CheckBoxIcon1"));
    auto *radio = dynamic_cast<CAnimationIcon::RadioIcon *>(CIconRepo::instance().icon("RadioIcon1"));
    auto *toggle = dynamic_cast<CAnimationIcon::ToggleIcon *>(CIconRepo::instance().icon("ToggleIcon1"));
    // A failed cast gives null, so this stops the test before the pointers are used.
    ASSERT_TRUE(check && radio && toggle);
    EXPECT_EQ(check->defaultSize(), QSize(18, 18));
    EXPECT_EQ(check->borderWidth(), 1);
    EXPECT_EQ(check->cornerRadius(), 2);
    EXPECT_EQ(check->checkWidth(), 1.4);
    // The mark has two legs, 3 by 3 and 6.5 by 7, about 4.24 and 9.55 long and 13.8 together.
    EXPECT_NEAR(check->checkLength(), std::hypot(3.0, 3.0) + std::hypot(6.5, 7.0), 1e-6);
    EXPECT_EQ(check->borderColors().normal(), QColor(0xE2, 0xE2, 0xE2));
    EXPECT_EQ(radio->dotInset(), 5);
    EXPECT_EQ(radio->defaultSize(), QSize(18, 18));
    EXPECT_EQ(toggle->knobInset(), 3);
    EXPECT_EQ(toggle->defaultSize(), QSize(28, 18));
    EXPECT_EQ(toggle->trackColors().disabled(), withAlpha(QColor(0x65, 0x65, 0x65), 0.6));
    // A second registration keeps the first icons.
    CAnimationIcon::registerIcons();
    EXPECT_EQ(CIconRepo::instance().icon("CheckBoxIcon1"), check);

    // Through the plain paint (no animation) they draw nothing.
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency, a pixel other than 0 would show that something was drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    check->paint(&painter, image.rect(), Qt::AlignCenter, QSize(), QColor(), CIcon::Checked);
    painter.end();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(image.pixel(x, y), 0u);
}

TEST(IconAnimated, CheckBoxStrokesTheMarkAlongItsPath)
{
    AccentPalette palette;
    CAnimationIcon::CheckBoxIcon icon;
    icon.setName(QStringLiteral("CheckBoxIcon1"));
    palette.applyToggleIcons(&icon);

    const QImage rest = render(icon, CAnimationState());
    EXPECT_TRUE(near(rest.pixel(9, 9), QColor(255, 255, 255)));
    // Column 0 is the border, which is 1 wide.
    EXPECT_TRUE(near(rest.pixel(0, 9), QColor(0xE2, 0xE2, 0xE2)));

    const QImage done = render(icon, checking(1.0));
    EXPECT_TRUE(near(done.pixel(3, 4), kAccent));
    EXPECT_TRUE(near(done.pixel(7, 12), QColor(255, 255, 255), 40)); // the corner of the mark
    EXPECT_TRUE(near(done.pixel(10, 9), QColor(255, 255, 255), 60)); // on its long leg

    // Half way the stroke reaches only into the second leg: its start is lit, its end not yet.
    const QImage half = render(icon, checking(0.5));
    // Half of 13.8 is 6.9, which is past the first leg of 4.24 and about 2.66 into the second.
    // Pixel (3, 4) is bare background and serves as the reference.
    EXPECT_GT(brightness(half.pixel(6, 11)), brightness(half.pixel(3, 4)) + 60);
    EXPECT_LT(std::abs(brightness(half.pixel(13, 7)) - brightness(half.pixel(3, 4))), 20);

    // Unchecking fades the whole mark by colour instead of shortening it.
    CAnimationState unchecking;
    // The checked flag stays false, so this is the same progress as above seen from the other
    // direction; the long leg at (10, 9) is lit now.
    unchecking.checkedProgress = 0.5;
    const QImage fading = render(icon, unchecking);
    EXPECT_GT(brightness(fading.pixel(10, 9)), brightness(fading.pixel(3, 4)) + 60);

    // At ratio 2 the outline of width 1 covers two device pixels.
    const QImage twice = render(icon, CAnimationState(), 2.0);
    ASSERT_EQ(twice.size(), QSize(36, 36));
    EXPECT_TRUE(near(twice.pixel(0, 18), QColor(0xE2, 0xE2, 0xE2)));
    EXPECT_TRUE(near(twice.pixel(1, 18), QColor(0xE2, 0xE2, 0xE2)));
    EXPECT_TRUE(near(twice.pixel(2, 18), QColor(255, 255, 255)));
}

TEST(IconAnimated, RadioDotGrowsFromTheCentre)
{
    AccentPalette palette;
    CAnimationIcon::RadioIcon icon;
    icon.setName(QStringLiteral("RadioIcon1"));
    palette.applyToggleIcons(&icon);

    const QImage rest = render(icon, CAnimationState());
    // Unlike the check box, the resting radio has no fill: its centre is transparent.
    EXPECT_EQ(qAlpha(rest.pixel(9, 9)), 0);
    EXPECT_TRUE(near(rest.pixel(9, 0), QColor(0xE2, 0xE2, 0xE2), 40));

    const QImage done = render(icon, checking(1.0));
    EXPECT_TRUE(near(done.pixel(9, 9), QColor(255, 255, 255)));
    EXPECT_TRUE(near(done.pixel(6, 9), QColor(255, 255, 255), 60));
    EXPECT_TRUE(near(done.pixel(3, 9), kAccent));

    // Half way the dot is half as wide: the centre is lit, the dot's rim not yet.
    const QImage half = render(icon, checking(0.5));
    const QColor fill = blendColors(QColor(Qt::transparent), kAccent, 0.5);
    // An inset of 5 in 18 leaves a dot 8 wide, from 5 to 13. At half width it spans 7 to 11, so
    // column 5 still shows the half-blended fill.
    EXPECT_GT(brightness(half.pixel(9, 9)), brightness(half.pixel(5, 9)) + 60);
    EXPECT_EQ(qAlpha(half.pixel(5, 9)), fill.alpha());
}

TEST(IconAnimated, ToggleKnobSlidesAndTheGlyphTurns)
{
    AccentPalette palette;
    CAnimationIcon::ToggleIcon icon;
    icon.setName(QStringLiteral("ToggleIcon1"));
    palette.applyToggleIcons(&icon);
    const QColor track(0x65, 0x65, 0x65);

    const QImage off = render(icon, CAnimationState());
    // The knob is 18 - 2 * 3 = 12 wide and spans 3 to 15 when off and 13 to 25 when on. Row 4 is
    // read because the glyph covers the knob's centre.
    EXPECT_TRUE(near(off.pixel(9, 4), QColor(255, 255, 255)));
    EXPECT_TRUE(near(off.pixel(21, 9), track));
    EXPECT_LT(brightness(off.pixel(9, 9)), 600); // the cross in the knob's centre

    const QImage on = render(icon, checking(1.0));
    EXPECT_TRUE(near(on.pixel(19, 4), QColor(255, 255, 255)));
    EXPECT_TRUE(near(on.pixel(7, 9), kAccent));

    const QImage half = render(icon, checking(0.5));
    EXPECT_TRUE(near(half.pixel(14, 4), QColor(255, 255, 255))); // the knob exactly half way: 8 to 20
    // Columns 5 and 23 lie on either side of the knob, and the track has the same blended colour
    // on both.
    EXPECT_TRUE(near(half.pixel(5, 9), blendColors(track, kAccent, 0.5)));
    EXPECT_TRUE(near(half.pixel(23, 9), blendColors(track, kAccent, 0.5)));

    const QString cross = CAnimationIcon::ToggleIcon::glyphSvg(0.2, QColor(1, 2, 3, 128));
    // Alpha travels apart from the colour: 128 / 255 gives 0.501961, while the stroke carries just
    // the RGB part.
    EXPECT_TRUE(cross.contains(QStringLiteral("opacity='0.501961'")));
    EXPECT_TRUE(cross.contains(QStringLiteral("stroke='#010203'")));
    EXPECT_TRUE(cross.contains(QStringLiteral("viewBox='0 0 8 8'")));
    // At exactly 0.5 the glyph has already changed from the cross to the mark, which has its own
    // view box.
    const QString mark = CAnimationIcon::ToggleIcon::glyphSvg(0.5, QColor(1, 2, 3));
    EXPECT_TRUE(mark.contains(QStringLiteral("viewBox='0 -1 10 10'")));
    EXPECT_TRUE(mark.contains(QStringLiteral("opacity='1'")));
}
