#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/csystemtools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CIconRepo, RegistersEachPathOnceAndPaintsAtTheDevicePixelRatio)
{
    const CIcon *icon = CIconRepo::instance().icon(QStringLiteral(":/mouse/openHand.png"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(CIconRepo::instance().icon(QStringLiteral(":/mouse/openHand.png")), icon);
    EXPECT_EQ(icon->size(), QSize(16, 16));

    const QPixmap single = icon->pixmap(1.0);
    EXPECT_EQ(single.size(), QSize(16, 16));
    const QPixmap twice = icon->pixmap(2.0);
    EXPECT_EQ(twice.size(), QSize(32, 32));
    EXPECT_EQ(twice.devicePixelRatio(), 2.0);
    // The double-density picture is the drawn one, not the single one blown up.
    EXPECT_EQ(twice.toImage().convertToFormat(QImage::Format_ARGB32),
              QImage(QStringLiteral(":/mouse/openHand@2x.png")).convertToFormat(QImage::Format_ARGB32));
}

TEST(CIconRepo, SvgIconsRenderAtTheRatioAndMissingOnesAreEmpty)
{
    const CIcon *svg = CIconRepo::instance().icon(QStringLiteral(":/svg/transition-icon-none.svg"));
    EXPECT_EQ(svg->size(), QSize(48, 48));
    EXPECT_EQ(svg->pixmap(1.5).size(), QSize(72, 72));

    const CIcon *missing = CIconRepo::instance().icon(QStringLiteral(":/svg/no-such-icon.svg"));
    EXPECT_TRUE(missing->isNull());
    EXPECT_TRUE(missing->pixmap(1.0).isNull());
}

TEST(CIconRepo, TintReplacesTheColourAndKeepsTheAlpha)
{
    const CIcon *icon = CIconRepo::instance().icon(QStringLiteral(":/mouse/cropLeft.png"));
    const QImage plain = icon->pixmap(1.0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage tinted = icon->pixmap(1.0, Qt::red).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), tinted.size());
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            ASSERT_NEAR(qAlpha(plain.pixel(x, y)), qAlpha(tinted.pixel(x, y)), 1);
            if (qAlpha(tinted.pixel(x, y)) == 255) {
                ASSERT_EQ(tinted.pixel(x, y), qRgb(255, 0, 0));
            }
        }
    }
}

TEST(CSystemTools, MainWindowIsGuardedAndMissingPathsAreNotShown)
{
    EXPECT_EQ(CSystemTools::instance().mainWindow(), nullptr);
    {
        QWidget window;
        CSystemTools::instance().setMainWindow(&window);
        EXPECT_EQ(CSystemTools::instance().mainWindow(), &window);
    }
    EXPECT_EQ(CSystemTools::instance().mainWindow(), nullptr);

    QTemporaryDir dir;
    EXPECT_FALSE(CSystemTools::instance().showInExplorer(dir.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(CSystemTools::instance().showInExplorer(QString()));
}
