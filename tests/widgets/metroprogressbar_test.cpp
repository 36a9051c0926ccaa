// The indeterminate bar's dots, painted at times a test clock gives: where the sweep puts them, when
// the bar is empty, and when the repaint timer runs.
#include "widgets/metroprogressbar.h"

#include "tests/widgets/themetesting.h"

#include <QImage>
#include <QTimerEvent>

#include <gtest/gtest.h>

namespace {

constexpr int BarWidth = 300;
constexpr int BarHeight = 8;
const QColor DotColor(255, 0, 0);

struct DotsBar
{
    DotsBar()
    {
        bar.setDotColor(DotColor);
        bar.setClock([this] { return nowMs; });
        bar.setRange(0, 0);
        bar.resize(BarWidth, BarHeight);
    }

    // The bar as painted now, on a transparent ground: only the dots leave colour.
    QImage paint()
    {
        QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    qint64 nowMs = 100000;
    MetroProgressBar bar{-1};
};

// The columns where the middle row holds a mostly opaque dot pixel.
QList<int> dotColumns(const QImage &image)
{
    QList<int> columns;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (qAlpha(image.pixel(x, y)) > 128)
            columns << x;
    }
    return columns;
}

} // namespace

// Dot i travels (t - 250 i) / 1750 of its way after t ms; at half way the curve passes 0.5 exactly, so
// the first dot's centre is then the middle of the bar: -50 + (300 + 100) x 0.5 = 150. The others trail
// it on the left; the fifth has not started and waits 90 px left of the bar.
TEST(MetroProgressBar, FirstDotIsInTheMiddleHalfWayThroughItsRun)
{
    for (const qint64 cycles : {0, 1, 7}) {
        SCOPED_TRACE(cycles);
        DotsBar f;
        f.paint(); // the sweep starts at the first paint
        f.nowMs += cycles * 3500 + 875;
        const QList<int> columns = dotColumns(f.paint());
        ASSERT_FALSE(columns.isEmpty());
        EXPECT_NEAR(columns.last(), 150 + 1, 1) << "the rightmost dot is the first, centred at 150";
        const QImage image = f.paint();
        const QColor centre = image.pixelColor(150, BarHeight / 2);
        EXPECT_EQ(centre.rgb(), DotColor.rgb());
        // Four dots of radius 2 leave at most four runs of columns; the fifth is still outside.
        int runs = 0;
        for (int i = 0; i < columns.size(); ++i)
            runs += (i == 0 || columns[i] != columns[i - 1] + 1) ? 1 : 0;
        EXPECT_LE(runs, 4);
        EXPECT_GE(runs, 2);
    }
}

// Before any dot has moved, and once the last has left (t >= 1000 + 1750) until the cycle restarts
// at 3500 ms, the bar is empty.
TEST(MetroProgressBar, EmptyBetweenSweeps)
{
    struct Case
    {
        qint64 t;
        bool empty;
    };
    for (const Case c : {Case{0, true}, Case{100, false}, Case{2700, false}, Case{2750, true}, Case{3000, true},
                         Case{3499, true}, Case{3600, false}}) {
        SCOPED_TRACE(c.t);
        DotsBar f;
        f.paint();
        f.nowMs += c.t;
        EXPECT_EQ(dotColumns(f.paint()).isEmpty(), c.empty);
    }
}

TEST(MetroProgressBar, AnimatesOnlyWhileTheRangeIsEmpty)
{
    DotsBar f;
    EXPECT_FALSE(f.bar.isAnimating()) << "nothing runs before the bar is painted";
    f.paint();
    EXPECT_TRUE(f.bar.isAnimating());

    // Each timer tick asks for a repaint, and the next picture has moved on.
    f.nowMs += 500;
    const QImage before = f.paint();
    f.nowMs += 16;
    EXPECT_NE(f.paint(), before);

    f.bar.setRange(0, 100);
    f.bar.setValue(50);
    const QImage normal = f.paint();
    EXPECT_FALSE(f.bar.isAnimating());
    EXPECT_TRUE(dotColumns(normal).size() > BarWidth / 2) << "a value is drawn as an ordinary filled bar";

    f.bar.setRange(0, 0);
    f.paint();
    EXPECT_TRUE(f.bar.isAnimating());
    f.bar.show();
    f.bar.hide();
    EXPECT_FALSE(f.bar.isAnimating()) << "a hidden bar does not keep its timer";
}

class ThemedMetroProgressBar : public themetest::ThemeTest
{
};

// The progress window's bar (kind 1052) under the editor's theme: a thin bar whose dots take the
// theme's colour 1000.
TEST_F(ThemedMetroProgressBar, DotsTakeTheThemeColour)
{
    MetroProgressBar bar(1052);
    qint64 nowMs = 0;
    bar.setClock([&nowMs] { return nowMs; });
    bar.setRange(0, 0);
    bar.resize(BarWidth, bar.height());
    EXPECT_EQ(bar.height(), 4);
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    bar.render(&image);
    nowMs += 875;
    image.fill(Qt::transparent);
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The first dot is centred in the middle at this time (see above).
    EXPECT_TRUE(themetest::nearColor(image.pixelColor(150, 2), themetest::kConfirm))
        << image.pixelColor(150, 2).name().toStdString();
}
