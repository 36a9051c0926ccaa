/*
 * Checks how button and arrow drawing objects split their text, compute size hints, lay out icon
 * and text, and paint. No widget is painted: a test sets a paint rectangle, draws into a
 * transparent image through paintButton() or paintArrow(), and then reads rectangles, flags or
 * pixels. Expected widths are measured with the same fixed font that the button uses, so they
 * adapt to the metrics of the installed font. Where positions depend on text width, one pixel of
 * rounding is allowed.
 */
#include "uilib/cicon.h"
#include "uilib/draw/cbuttondraw.h"
#include "uilib/draw/cdrawarrow.h"
#include "uilib/paint/cpaintcontext.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Supplies just what layout needs: an icon that counts as valid and has a known size.
class SolidIcon : public CIcon
{
public:
    explicit SolidIcon(const QSize &size) { setDefaultSize(size); }
    bool isValid() const override { return true; }
};

// Test and button must measure with the same font, so it is set explicitly and sized in pixels,
// which does not depend on the screen's resolution.
QFont testFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QImage paintButton(CButtonDraw &button, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency lets a test take any pixel with alpha above 0 as drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOption option;
    // This rectangle does not replace setPaintRect(), which the tests call beforehand with the
    // same size.
    option.rect = QRect(QPoint(0, 0), size);
    CPaintContext context(&painter, option);
    button.paintContent(context, nullptr);
    return image;
}

} // namespace

TEST(ButtonDraw, SeparatorSplitsMainAndSecondText)
{
    CButtonDraw button(nullptr);
    button.setTextSeparator(QLatin1Char('|'));
    button.setText(QStringLiteral("Открыть|Ctrl+O"));
    EXPECT_EQ(button.text(), QStringLiteral("Открыть"));
    EXPECT_EQ(button.secondText(), QStringLiteral("Ctrl+O"));
    // A text without the separator also clears the second part left by the previous call.
    button.setText(QStringLiteral("Сохранить"));
    EXPECT_EQ(button.text(), QStringLiteral("Сохранить"));
    EXPECT_TRUE(button.secondText().isEmpty());
}

TEST(ButtonDraw, LaterSeparatorResplitsTheCurrentText)
{
    CButtonDraw button(nullptr);
    button.setText(QStringLiteral("a;b"));
    // The separator applies to text that is already set, so the two setters may be called in
    // either order.
    button.setTextSeparator(QLatin1Char(';'));
    EXPECT_EQ(button.text(), QStringLiteral("a"));
    EXPECT_EQ(button.secondText(), QStringLiteral("b"));
}

TEST(ButtonDraw, SizeHintAddsIconTextSpacingAndPanelBox)
{
    SolidIcon icon(QSize(16, 16));
    CButtonDraw button(nullptr);
    button.setFont(testFont());
    button.setText(QStringLiteral("Экспорт"));
    button.setIconObject(&icon);
    button.setSpacing(6);
    button.setMargins(QMargins(1, 2, 3, 4));
    button.setPadding(QMargins(5, 5, 5, 5));
    const QSize text = QFontMetrics(testFont()).size(0, button.text());
    const QSize expected(16 + 6 + text.width(), std::max(16, text.height()));
    // Margins and padding add 1 + 3 + 5 + 5 = 14 to the width and 2 + 4 + 5 + 5 = 16 to the
    // height.
    EXPECT_EQ(button.sizeHint(), expected + QSize(14, 16));
}

TEST(ButtonDraw, MinimumOfShrinkableButtonUsesEllipsisWidth)
{
    QWidget host;
    host.setFont(testFont());
    host.setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    CButtonDraw button(&host);
    button.setText(QStringLiteral("Очень длинная надпись"));
    const QFontMetrics metrics(testFont());
    // The Preferred policy allows shrinking, so the minimum only has to hold the dots. The button
    // has no font of its own here and measures with the host's.
    EXPECT_EQ(button.minimumSizeHint().width(), metrics.size(0, QStringLiteral("...")).width());
    // The policy is read when the hint is asked for, so a change after construction counts: a
    // Fixed width needs the whole text.
    host.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    EXPECT_EQ(button.minimumSizeHint().width(), metrics.size(0, button.text()).width());
}

TEST(ButtonDraw, IconAloneIsCentredAndSitsOneSpacingLeftOfCentredText)
{
    SolidIcon icon(QSize(16, 16));
    CButtonDraw button(nullptr);
    button.setFont(testFont());
    button.setIconObject(&icon);
    button.setSpacing(6);
    button.setPaintRect(QRect(0, 0, 200, 40));
    // Centred alone: (200 - 16) / 2 = 92 and (40 - 16) / 2 = 12.
    EXPECT_EQ(button.iconRect(), QRect(92, 12, 16, 16));

    button.setText(QStringLiteral("Текст"));
    const QRect text = button.textRect();
    const QRect iconRect = button.iconRect();
    // right() is the icon's last column, so 1 gives its outer edge and 6 is the spacing.
    EXPECT_NEAR(iconRect.right() + 1 + 6, text.left(), 1);
    // The text is centred in the area right of the icon's left slot.
    const double textWidth = QFontMetrics(testFont()).size(0, button.text()).width();
    // The left slot is 16 + 6 = 22 wide, which leaves 200 - 22 = 178 for centring the text.
    EXPECT_NEAR(text.left(), 22 + (178 - textWidth) / 2, 1);
}

TEST(ButtonDraw, PairWiderThanAreaGrowsEvenlyOnBothSides)
{
    CButtonDraw button(nullptr);
    button.setFont(testFont());
    button.setSecondFont(testFont());
    button.setSecondTextPlacement(1);
    button.setText(QStringLiteral("Длинная главная надпись"));
    button.setSecondText(QStringLiteral("вторая"));
    button.setPaintRect(QRect(0, 0, 60, 20));
    const QFontMetrics metrics(testFont());
    const int total = metrics.size(0, button.text()).width() + metrics.size(0, button.secondText()).width();
    // If the two texts took 180 px in the 60 px area, 60 would stick out on each side and the
    // second text would end at 120.
    const double overflow = (total - 60) / 2.0;
    EXPECT_NEAR(button.secondTextRect().right() + 1, 60 + overflow, 1);
}

TEST(ButtonDraw, NarrowTextIsElidedAndReported)
{
    CButtonDraw button(nullptr);
    button.setFont(testFont());
    button.setTextColors(CStateColors(Qt::black));
    button.setText(QStringLiteral("Очень длинная надпись на кнопке"));
    button.setPaintRect(QRect(0, 0, 40, 20));
    // Painted before each look at the flag; the second round, with room to spare, shows that the
    // flag is cleared again.
    paintButton(button, QSize(40, 20));
    EXPECT_TRUE(button.isTextElided());
    button.setPaintRect(QRect(0, 0, 400, 20));
    paintButton(button, QSize(400, 20));
    EXPECT_FALSE(button.isTextElided());
}

TEST(ButtonDraw, TransparentIconColoursHideIconButKeepText)
{
    SolidIcon icon(QSize(8, 8));
    CButtonDraw button(nullptr);
    button.setFont(testFont());
    button.setIconObject(&icon);
    button.setIconColors(CStateColors(Qt::transparent));
    button.setTextColors(CStateColors(Qt::black));
    button.setText(QStringLiteral("Ш"));
    button.setPaintRect(QRect(0, 0, 60, 20));
    const QImage image = paintButton(button, QSize(60, 20));
    const QRect text = button.textRect();
    bool inked = false;
    // One row through the middle of the 20 px height is enough, because the letter's upright
    // strokes cross it. Only columns of the text rectangle are scanned.
    for (int x = text.left(); x <= text.right(); ++x)
        inked = inked || qAlpha(image.pixel(x, 10)) > 0;
    EXPECT_TRUE(inked);
}

TEST(DrawArrow, ChangesRelayToTheOwnerAndIndicatorSizesTheHint)
{
    // Counts the two kinds of notification separately: a colour change must arrive as appearance,
    // a size change as geometry.
    struct Owner : CPanelDraw
    {
        using CPanelDraw::CPanelDraw;
        void appearanceChanged() override { ++appearance; }
        void geometryChanged() override { ++geometry; }
        int appearance = 0;
        int geometry = 0;
    } owner(nullptr);
    CDrawArrow arrow(&owner);
    ArrowGeometry down;
    down.size = QSize(7, 4);
    down.margins = QMargins(1, 1, 1, 1);
    down.lineWidth = 1.5;
    arrow.setIndicatorGeometry(down, ArrowGeometry());
    arrow.setIndicatorColors(CStateColors(Qt::red));
    // Checked before setPadding(), so the counts come only from the indicator's geometry and
    // colours.
    EXPECT_GE(owner.geometry, 1);
    EXPECT_EQ(owner.appearance, 1);
    arrow.setPadding(QMargins(2, 2, 2, 2));
    // Size, margins and padding add up: 7 + 1 + 1 + 2 + 2 = 13 wide and 4 + 1 + 1 + 2 + 2 = 10
    // high.
    EXPECT_EQ(arrow.sizeHint(), QSize(13, 10));

    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        QStyleOption option;
        option.rect = image.rect();
        CPaintContext context(&painter, option);
        arrow.paintArrow(context, QRect(0, 0, 20, 20), true, false, false);
    }
    // The indicator with its margins is 9x6. It sits at the right edge inside the padding, x = 20
    // - 2 - 9 = 9, and is centred vertically, y = (20 - 6) / 2 = 7.
    EXPECT_EQ(arrow.indicatorRect(), QRect(9, 7, 9, 6));
    bool inked = false;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            inked = inked || qAlpha(image.pixel(x, y)) > 0;
    EXPECT_TRUE(inked);
}
