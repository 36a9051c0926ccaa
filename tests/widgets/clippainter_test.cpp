// The pieces tiles are drawn from, as a user sees them: labels of a name or a duration, the
// placeholder of a missing file, and the outlined title of a filter over its picture. Expected sizes
// come from the font's own metrics and the theme's values; expected colours from compositing the
// theme's colours at the opacities the tiles use.

#include "foundation/enums.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/widgets/themetesting.h"
#include "widgets/clippainter.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

using namespace themetest;

namespace clippaintertest {

const QColor kLabelFill(Qt::black);
const QColor kPlaceholderRed = hex("#E43939");

QFont tileFont(int pixelSize)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    font.setWeight(50);
    return font;
}

QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QSize logicalSize(const QPixmap &pixmap)
{
    return QSize(qRound(pixmap.width() / pixmap.devicePixelRatio()),
                 qRound(pixmap.height() / pixmap.devicePixelRatio()));
}

// Source-over of a colour at an opacity onto what is below, as straight (unpremultiplied) colours.
QColor over(const QColor &top, double topAlpha, const QColor &below, double belowAlpha)
{
    const double alpha = topAlpha + belowAlpha * (1 - topAlpha);
    const auto channel = [&](int t, int b) {
        return int((t * topAlpha + b * belowAlpha * (1 - topAlpha)) / alpha + 0.5);
    };
    QColor result(channel(top.red(), below.red()), channel(top.green(), below.green()),
                  channel(top.blue(), below.blue()));
    result.setAlpha(int(alpha * 255 + 0.5));
    return result;
}

// Rows and columns that hold a pixel of the colour.
QRect extentOf(const QImage &image, const std::function<bool(const QColor &)> &match)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (match(image.pixelColor(x, y)))
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

bool isWhiteText(const QColor &c)
{
    return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

class Painter : public ClipPainter
{
public:
    Painter()
    {
        updateStyle();
        retranslate();
    }
};

using ClipPainterTest = ThemeTest;

TEST_F(ClipPainterTest, ANameLabelIsItsTextInTahomaTwelveOnARoundedBlackFillWithTheLabelPadding)
{
    Painter painter;
    const QString text = QStringLiteral("Отпуск 2024");
    const QSize textSize = QFontMetrics(tileFont(12)).size(Qt::TextSingleLine, text);
    for (double ratio : {1.0, 1.5}) {
        painter.setDevicePixelRatio(ratio);
        const QPixmap label = painter.nameLabel(text, QSize());
        // Padding 8, 2, 8, 3.
        const QSize expected(textSize.width() + 16, textSize.height() + 5);
        EXPECT_EQ(logicalSize(label), expected) << ratio;
        EXPECT_EQ(label.size(), QSize(qRound(expected.width() * ratio), qRound(expected.height() * ratio)));
        EXPECT_EQ(label.devicePixelRatio(), ratio);
        const QImage image = imageOf(label);
        // Corners cut by the radius of 5; the fill black; the text white within the padding.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_TRUE(nearColor(image.pixelColor(int(2 * ratio), image.height() / 2), kLabelFill));
        const QRect text = extentOf(image, isWhiteText);
        ASSERT_TRUE(text.isValid());
        EXPECT_GE(text.left(), int(7 * ratio)) << ratio;
        EXPECT_LE(text.right(), image.width() - int(6 * ratio)) << ratio;
    }
    painter.setDevicePixelRatio(1.0);
    // A size elides the text to fit the label into it.
    const QPixmap cut = painter.nameLabel(QStringLiteral("Очень длинное название видеофайла.mp4"), QSize(90, 20));
    EXPECT_LE(logicalSize(cut).width(), 90);
    EXPECT_GT(logicalSize(cut).width(), 60);
}

TEST_F(ClipPainterTest, ADurationLabelRoundsToTheSecondUnlessAFormatIsGiven)
{
    struct Case
    {
        qint64 msecs;
        const char *format;
        const char *text;
    };
    const Case cases[] = {
        {5400, "", "00:05"},
        {5600, "", "00:06"},
        {3725000, "", "1:02:05"},
        {5250, "mm:ss.zzz", "00:05.250"},
    };
    Painter painter;
    const QFontMetrics metrics(tileFont(12));
    for (const Case &c : cases) {
        const QPixmap label = painter.durationLabel(Time::fromMsecs(c.msecs), QString::fromLatin1(c.format));
        const QPixmap expected = painter.nameLabel(QString::fromLatin1(c.text), QSize());
        EXPECT_EQ(imageOf(label), imageOf(expected)) << c.text;
        EXPECT_EQ(logicalSize(label).width(),
                  metrics.size(Qt::TextSingleLine, QString::fromLatin1(c.text)).width() + 16)
            << c.text;
    }
}

TEST_F(ClipPainterTest, AMissingFilePlaceholderIsRedAtThirtyPercentWithItsTextInABoxAndAnOutline)
{
    Painter painter;
    const QSize size(160, 120);
    const QImage withText = imageOf(painter.drawPlaceholder(size, painter.missingFileText()));
    const QImage bare = imageOf(painter.drawPlaceholder(size, QString()));
    ASSERT_EQ(withText.size(), size);

    // The fill: the placeholder colour at opacity 0.3.
    EXPECT_TRUE(nearColor(bare.pixelColor(20, 20), over(kPlaceholderRed, 0.3, Qt::transparent, 0)));
    // The 3-pixel outline: at full opacity after a text, at 0.3 over the fill without one.
    EXPECT_TRUE(nearColor(withText.pixelColor(1, 60), kPlaceholderRed));
    EXPECT_TRUE(nearColor(bare.pixelColor(1, 60), over(kPlaceholderRed, 0.3, kPlaceholderRed, 0.3)));
    EXPECT_TRUE(nearColor(bare.pixelColor(4, 60), bare.pixelColor(20, 20)));

    // "Файл был переименован или перемещен", word-wrapped in white on a black box at 0.3.
    EXPECT_EQ(painter.missingFileText(), QStringLiteral("Файл был переименован или перемещен"));
    const QColor box = over(Qt::black, 0.3, kPlaceholderRed, 0.3);
    const QRect boxExtent = extentOf(withText, [&](const QColor &c) { return nearColor(c, box); });
    const QRect textExtent = extentOf(withText, isWhiteText);
    ASSERT_TRUE(boxExtent.isValid());
    ASSERT_TRUE(textExtent.isValid());
    EXPECT_TRUE(boxExtent.contains(textExtent));
    EXPECT_GT(textExtent.height(), QFontMetrics(tileFont(12)).height()) << "more than one line";
    // Centred, and kept three paddings (8, 2, 8, 3) from the edges, the box itself one padding.
    EXPECT_NEAR(boxExtent.center().x(), 80, 2);
    EXPECT_NEAR(boxExtent.center().y(), 60, 3);
    EXPECT_GE(boxExtent.left(), 24 - 8);
    EXPECT_LE(boxExtent.right(), 160 - 24 + 8);
}

TEST_F(ClipPainterTest, AFilterTitleStandsOutlinedAtTheBottomOfItsPicture)
{
    MediaLibraryModel model;
    const auto add = [&model](const QString &title) {
        MediaLibraryItem item = newLibraryItem();
        item.clipType = Enums::EffectClip;
        item.title = title;
        // A name without a picture behind it: the title alone is drawn.
        item.properties.insert(QStringLiteral("IconPath"), QStringLiteral(":/svg/no-such-picture.svg"));
        model.mergeItems({item});
        return model.index(model.rowCount() - 1, 0);
    };
    const QModelIndex shortTitle = add(QStringLiteral("Сепия"));
    const QModelIndex longTitle = add(QStringLiteral("Очень длинное название фильтра, которое не помещается"));
    Painter painter;
    const QSize size(100, 80);
    const QFontMetrics metrics(tileFont(16));

    bool isPicture = false;
    const QImage one = imageOf(painter.thumbnailForIndex(size, shortTitle, &isPicture));
    EXPECT_TRUE(isPicture);
    const QRect oneText = extentOf(one, isWhiteText);
    const QRect oneOutline = extentOf(one, [](const QColor &c) { return c.alpha() > 200 && c.value() < 40; });
    ASSERT_TRUE(oneText.isValid());
    ASSERT_TRUE(oneOutline.isValid());
    // One line whose box ends at the bottom of the picture less 4: its glyphs above that line.
    EXPECT_TRUE(oneOutline.contains(oneText));
    EXPECT_LE(oneText.bottom(), 80 - 4);
    EXPECT_GE(oneText.top(), 80 - 4 - metrics.height());
    EXPECT_NEAR(oneText.center().x(), 50, 2);
    // The outline is 4 pixels wide: 2 around the fill.
    EXPECT_NEAR(oneText.left() - oneOutline.left(), 2, 1);

    const QImage many = imageOf(painter.thumbnailForIndex(size, longTitle, &isPicture));
    const QRect manyText = extentOf(many, isWhiteText);
    ASSERT_TRUE(manyText.isValid());
    // Lines stack upwards from the same bottom line, and stay 4 pixels inside every edge.
    EXPECT_NEAR(manyText.bottom(), oneText.bottom(), 4);
    EXPECT_GT(manyText.height(), metrics.height() * 2);
    EXPECT_GE(manyText.top(), 4);
    EXPECT_GE(manyText.left(), 4);
    EXPECT_LE(manyText.right(), 100 - 4);
}

TEST_F(ClipPainterTest, AnItemWithoutAPictureGetsTheNoThumbnailPlaceholderAndSaysSo)
{
    MediaLibraryModel model;
    MediaLibraryItem item = newLibraryItem();
    item.clipType = Enums::TransitionClip;
    model.mergeItems({item});
    Painter painter;
    bool isPicture = true;
    const QPixmap pixmap = painter.thumbnailForIndex(QSize(60, 40), model.index(0, 0), &isPicture);
    EXPECT_FALSE(isPicture);
    EXPECT_EQ(logicalSize(pixmap), QSize(60, 40));
}

// The runs of rows that hold white text: one per line of the title.
int textLines(const QImage &image)
{
    int lines = 0;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        bool white = false;
        for (int x = 0; x < image.width() && !white; ++x)
            white = isWhiteText(image.pixelColor(x, y));
        if (white && !inLine)
            ++lines;
        inLine = white;
    }
    return lines;
}

// On a narrow tile (84 pixels, as on a small screen at 150 %) a long filter name breaks between its
// words or after a hyphen, never inside a word: the font gives up to a quarter of its size for the
// longest word to fit, and a word that fits even so is shortened with an ellipsis.
TEST_F(ClipPainterTest, AFilterTitleOnANarrowTileBreaksOnlyBetweenWords)
{
    struct Row
    {
        const char *title;
        int lines;
    };
    const Row rows[] = {{"Телескопическое размытие", 2}, {"Пикселизация", 1}, {"Чёрно-белый", 2}, {"Сепия", 1}};
    Painter painter;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title);
        MediaLibraryModel model;
        MediaLibraryItem item = newLibraryItem();
        item.clipType = Enums::EffectClip;
        item.title = QString::fromUtf8(row.title);
        item.properties.insert(QStringLiteral("IconPath"), QStringLiteral(":/svg/no-such-picture.svg"));
        model.mergeItems({item});
        const QImage picture = imageOf(painter.thumbnailForIndex(QSize(84, 84), model.index(0, 0)));
        EXPECT_EQ(textLines(picture), row.lines);
        const QRect text = extentOf(picture, isWhiteText);
        ASSERT_TRUE(text.isValid());
        EXPECT_GE(text.left(), 4);
        EXPECT_LE(text.right(), 84 - 4);
    }
}

TEST_F(ClipPainterTest, ATextPixmapIsLeftAlignedAndReportsWhereItsTextStands)
{
    Painter painter;
    QRect bounds;
    const QPixmap text = painter.textPixmap(QStringLiteral("Заголовок"), QSize(), &bounds);
    EXPECT_EQ(logicalSize(text), QFontMetrics(tileFont(12)).size(Qt::TextSingleLine, QStringLiteral("Заголовок")));
    EXPECT_EQ(bounds.left(), 0);
    const QRect white = extentOf(imageOf(text), isWhiteText);
    EXPECT_LE(white.left(), 2);
    const QPixmap cut = painter.textPixmap(QStringLiteral("Заголовок, который не помещается"), QSize(70, 20));
    EXPECT_LE(logicalSize(cut).width(), 70);
}

TEST(RotatedPixmap, KeepsTheRatioAndGrowsToTheTurnedBounds)
{
    QPixmap square(150, 150);
    square.setDevicePixelRatio(1.5);
    square.fill(Qt::red);
    const QPixmap turned = rotatedPixmap(square, 2.25);
    EXPECT_EQ(turned.devicePixelRatio(), 1.5);
    // 150 cos 2.25 + 150 sin 2.25 = 155.8, aligned up.
    EXPECT_EQ(turned.size(), QSize(156, 156));
    const QImage image = imageOf(turned);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(nearColor(image.pixelColor(78, 78), Qt::red));
}

} // namespace clippaintertest
