/*
 * Paints small display widgets into off-screen images and reads the pixels back, together with the
 * size hints and text state that go with them. Images start fully transparent, so any alpha found
 * later was painted by the widget. Elided text and the panel's content rectangle are read after a
 * render, since painting is what brings them up to date.
 */
#include "uilib/anim/canimationinactive.h"
#include "uilib/cicon.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOption>
#include <gtest/gtest.h>

namespace {

// A solid black square that ignores the requested colour and state, so any transparency in the
// result comes from the widget that draws it.
class SquareIcon : public CIcon
{
public:
    SquareIcon() { setDefaultSize(QSize(10, 10)); }
    bool isValid() const override { return true; }
    QPixmap pixmap(double ratio, const QSize &size, const QColor &, quint32) const override
    {
        // Allocated in device pixels; setting the ratio afterwards keeps the logical size equal to
        // the requested one.
        QPixmap pixmap(size * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::black);
        return pixmap;
    }
};

QImage render(QWidget *widget, double ratio)
{
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the window background out of the image.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Counts device rows with any alpha at all, so a line smeared over a neighbouring row by
// antialiasing counts as thicker.
int inkedRows(const QImage &image, int column)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += qAlpha(image.pixel(column, y)) > 0 ? 1 : 0;
    return rows;
}

} // namespace

TEST(Delimiter, LineSnapsToWholeDevicePixelsAtFractionalScale)
{
    CDelimiter line(-1, Qt::Horizontal);
    line.setColor(Qt::red);
    line.setLineOffset(2);
    line.resize(40, 6);
    EXPECT_EQ(line.sizeHint(), QSize(0, 1));
    EXPECT_EQ(line.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QImage image(QSize(40, 6) * 1.5, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.5);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QStyleOption option;
        option.rect = line.rect();
        CPaintContext context(&painter, option);
        line.paint(context);
    }
    // A thickness of 1 at scale 1.5 is 1.5 device pixels, drawn as 2 whole rows. The offset gives
    // 2 x 1.5 = 3, so rows 3 and 4 are pure red.
    EXPECT_EQ(inkedRows(image, 10), 2);
    EXPECT_EQ(image.pixel(10, 3), qRgb(255, 0, 0)); // offset 2 lands on device row 3
    EXPECT_EQ(image.pixel(10, 4), qRgb(255, 0, 0));
}

TEST(Delimiter, DisabledLinePaintsAtDisabledOpacity)
{
    CDelimiter line(-1, Qt::Vertical);
    line.setColor(Qt::black);
    line.resize(4, 20);
    line.stateAnimation()->setDisabledOpacityDrop(0.5);
    // Puts the animation at its end state directly, so no time has to pass. Black at opacity 1 -
    // 0.5 has an alpha of about 128.
    line.stateAnimation()->setDisabledProgress(1.0);
    const QImage image = render(&line, 1.0);
    EXPECT_NEAR(qAlpha(image.pixel(0, 10)), 128, 2);
}

TEST(WidgetText, ElidesPlainTextKeepsFullTextAndRecomputesOnResize)
{
    CWidgetText label(-1);
    label.setElideMode(Qt::ElideRight);
    // The elide mode also drives the size policy: Maximum while eliding, and Preferred again once
    // it is switched off at the end.
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    const QString text = QStringLiteral("Очень длинная строка для проверки сокращения");
    label.setText(text);
    label.resize(80, 20);
    render(&label, 1.0);
    EXPECT_TRUE(label.isElided());
    EXPECT_EQ(label.text(), text);
    EXPECT_EQ(label.elidedText(), QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, 80));

    // A narrower widget must drop the text elided for 80 pixels and work it out again for 60.
    label.resize(60, 20);
    render(&label, 1.0);
    EXPECT_EQ(label.elidedText(), QFontMetrics(label.font()).elidedText(text, Qt::ElideRight, 60));

    // Rich text is left whole, since cutting it by characters could split a tag.
    label.setText(QStringLiteral("<b>Очень длинная строка для проверки</b>"));
    render(&label, 1.0);
    EXPECT_FALSE(label.isElided());

    label.setElideMode(Qt::ElideNone);
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
}

TEST(WidgetText, TextChangedOncePerRealChange)
{
    CWidgetText label(-1);
    QSignalSpy spy(&label, &CWidgetText::textChanged);
    label.setText(QStringLiteral("Готово"));
    label.setText(QStringLiteral("Готово"));
    EXPECT_EQ(spy.count(), 1);
}

TEST(WidgetText, WrapAnywhereBreaksWordsWithoutSpaces)
{
    CWidgetText label(-1);
    // Forty letters without a space offer ordinary word wrap no place to break.
    label.setText(QString(40, QLatin1Char('W')));
    label.setWordWrap(true);
    const int lineHeight = QFontMetrics(label.font()).height();
    label.setWrapAnywhere(true);
    label.setWrapAnywhere(true);
    EXPECT_TRUE(label.wrapAnywhere());
    EXPECT_TRUE(label.hasHeightForWidth());
    const int height = label.heightForWidth(60);
    EXPECT_GE(height, 3 * lineHeight);
    label.resize(60, height);
    const QImage image = render(&label, 1.0);
    int rows = 0;
    for (int x = 0; x < 60; ++x)
        rows = std::max(rows, inkedRows(image, x));
    // A single line inks at most one cap height in a column, so more than two means that at least
    // three lines were really painted.
    EXPECT_GT(rows, 2 * QFontMetrics(label.font()).capHeight());

    label.setWrapAnywhere(false);
    EXPECT_FALSE(label.wrapAnywhere());
}

TEST(WidgetIcon, DisabledIconPaintsAtSeventyPercent)
{
    SquareIcon icon;
    CWidgetIcon widget;
    widget.setIconObject(&icon);
    widget.setContentsMargins(1, 2, 3, 4);
    // Width is 10 + 1 + 3 and height is 10 + 2 + 4, the icon plus its margins. Pixel (6, 8) falls
    // inside the icon.
    EXPECT_EQ(widget.sizeHint(), QSize(14, 16));
    widget.resize(widget.sizeHint());
    EXPECT_EQ(qAlpha(render(&widget, 1.0).pixel(6, 8)), 255);
    widget.setEnabled(false);
    // 70 percent of 255 is 178.5.
    EXPECT_NEAR(qAlpha(render(&widget, 1.0).pixel(6, 8)), 178, 1);
}

TEST(Panel, PaintsItsBoxAtTheWidgetSize)
{
    CPanel panel;
    panel.setBackgroundColors(CStateColors(Qt::blue));
    panel.resize(30, 20);
    // The content rectangle stays null until the first paint.
    EXPECT_EQ(panel.contentRect(), QRect());
    const QImage image = render(&panel, 1.0);
    EXPECT_EQ(image.pixel(29, 19), qRgb(0, 0, 255));
    EXPECT_EQ(panel.contentRect(), QRect(0, 0, 30, 20));
}
