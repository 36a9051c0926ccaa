/*
 * Writes small one-coloured pictures into a temporary directory, asks the icon repository for them
 * by path and reads the middle pixel to tell which file was drawn. State and scale variants are
 * found by the suffix of the file name next to the plain one. The repository and its pixmap cache
 * are shared by the whole process, so icons outlive the test that asked for them; the temporary
 * directories keep the file names of different tests apart.
 */
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/icons/ciconcustom.h"
#include "uilib/icons/ciconstandard.h"
#include "uilib/icons/cresourcecache.h"
#include "uilib/paint/canimationstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The file is closed when it goes out of scope, so the picture is complete on disk when the caller
// asks for the icon. A failed assertion leaves just this helper, not the calling test.
void writeSvg(const QString &path, const char *fill)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8' viewBox='0 0 8 8'>"
                              "<rect width='8' height='8' fill='%1'/></svg>")
                   .arg(QLatin1String(fill))
                   .toUtf8());
}

void writePng(const QString &path, int side, QRgb fill)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(fill);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// Works in device pixels, so it finds the middle at any ratio, away from blended edges.
QRgb centre(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace

TEST(IconRepo, SvgStatesFallBackAlongTheTable)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("player-start.svg"));
    writeSvg(name, "#ff0000");
    // The one state file besides the plain picture. Hover and pressed must therefore fall back to
    // red, and the checked states to blue instead of going on to the plain file.
    writeSvg(dir.filePath(QStringLiteral("player-start-checked.svg")), "#0000ff");
    CIcon *icon = CIconRepo::instance().icon(name);
    ASSERT_NE(dynamic_cast<CIconCustom *>(icon), nullptr);
    EXPECT_EQ(icon->defaultSize(), QSize(8, 8));
    EXPECT_EQ(icon->name(), name);
    struct Case
    {
        quint32 state;
        QRgb expected;
    };
    const Case cases[] = {{CIcon::Normal, 0xffff0000},  {CIcon::Hover, 0xffff0000},
                          {CIcon::Pressed, 0xffff0000}, {CIcon::Checked, 0xff0000ff},
                          {CIcon::CheckedHover, 0xff0000ff}, {CIcon::CheckedDisabled, 0xff0000ff}};
    for (const Case &c : cases)
        EXPECT_EQ(centre(icon->pixmap(1.0, QSize(), QColor(), c.state)), c.expected) << c.state;
    // Asking again gives the same object, so callers may compare and keep the pointer.
    EXPECT_EQ(CIconRepo::instance().icon(name), icon);
}

TEST(IconRepo, RasterStatesAndScaleVariants)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("x.png"));
    writePng(name, 8, 0xffff0000);
    // Raster files mark hover with "High" before the extension, where SVG files use "-hover".
    writePng(dir.filePath(QStringLiteral("xHigh.png")), 8, 0xff00ff00);
    writePng(dir.filePath(QStringLiteral("x@2x.png")), 16, 0xff0000ff);
    CIcon *icon = CIconRepo::instance().icon(name);
    ASSERT_NE(dynamic_cast<CIconStandard *>(icon), nullptr);
    EXPECT_EQ(icon->defaultSize(), QSize(8, 8));
    EXPECT_EQ(centre(icon->pixmap(1.0, QSize(), QColor(), CIcon::Hover)), 0xff00ff00u);
    // Checked falls back to pressed, pressed to normal.
    EXPECT_EQ(centre(icon->pixmap(1.0, QSize(), QColor(), CIcon::Checked)), 0xffff0000u);
    // At ratio 2 the double-size variant is drawn (the application object asks QIcon for high-density
    // pixmaps).
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    // 8 logical pixels at ratio 2 make 16 device pixels. Blue shows that the variant was taken; an
    // enlarged plain file would be red.
    const QPixmap twice = icon->pixmap(2.0, QSize(), QColor(), CIcon::Normal);
    EXPECT_EQ(twice.size(), QSize(16, 16));
    EXPECT_EQ(centre(twice), 0xff0000ffu);

    // Only the "@2x" file: the name itself does not exist, so nothing is drawn.
    writePng(dir.filePath(QStringLiteral("y@2x.png")), 16, 0xff0000ff);
    CIcon *missing = CIconRepo::instance().icon(dir.filePath(QStringLiteral("y.png")));
    EXPECT_FALSE(missing->isValid());
    // Names that lead nowhere share one invalid icon, so the pointer is the same for different
    // paths and extensions.
    EXPECT_EQ(CIconRepo::instance().icon(dir.filePath(QStringLiteral("nothing.svg"))), missing);

    // A plain file that does not read: the "@2x" variant alone makes the icon, at its pixel size.
    QFile broken(dir.filePath(QStringLiteral("z.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closed by hand, because the object lives on and its bytes must be on disk before the icon is
    // read.
    broken.close();
    writePng(dir.filePath(QStringLiteral("z@2x.png")), 16, 0xff0000ff);
    CIcon *variantOnly = CIconRepo::instance().icon(broken.fileName());
    EXPECT_TRUE(variantOnly->isValid());
    // With no readable plain picture to give the logical size, the 16 pixels of the variant are
    // not halved to 8.
    EXPECT_EQ(variantOnly->defaultSize(), QSize(16, 16));
}

// Spells the cache keys out, so a change in their format fails here. They hold the name, the tint,
// the ratio, the pixel size and the state, and SVG keys carry the tint's alpha as well.
TEST(IconRepo, CacheKeysPerRatioColourAndAlpha)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("k.svg"));
    writeSvg(name, "#000000");
    CIcon *icon = CIconRepo::instance().icon(name);
    CResourceCache *cache = CIconRepo::instance().pixmapCache();
    // Called for the cache entry it leaves: 8 at ratio 1.25 gives the 10-10 in the key, and ratio
    // 2 gives 16-16.
    icon->pixmap(1.25, QSize(), QColor(), CIcon::Normal);
    icon->pixmap(2.0, QSize(), QColor(), CIcon::Normal);
    EXPECT_TRUE(cache->find(QStringLiteral("CIcon-%1-original-original-1.25-10-10-1)").arg(name)));
    EXPECT_TRUE(cache->find(QStringLiteral("CIcon-%1-original-original-2-16-16-1)").arg(name)));

    // The two tints differ in alpha alone. Without alpha in the key the second call would get the
    // half-transparent pixmap of the first.
    const QPixmap half = icon->pixmap(1.0, QSize(), QColor(255, 0, 0, 128), CIcon::Normal);
    const QPixmap full = icon->pixmap(1.0, QSize(), QColor(255, 0, 0, 255), CIcon::Normal);
    EXPECT_NEAR(qAlpha(centre(half)), 128, 1);
    EXPECT_EQ(qRed(centre(half)), 255);
    EXPECT_EQ(qAlpha(centre(full)), 255);
    EXPECT_TRUE(cache->find(QStringLiteral("CIcon-%1-#ff0000-128-1-8-8-1)").arg(name)));
    EXPECT_TRUE(cache->find(QStringLiteral("CIcon-%1-#ff0000-255-1-8-8-1)").arg(name)));

    const QString raster = dir.filePath(QStringLiteral("r.png"));
    writePng(raster, 8, 0xff00ff00);
    // There is no hover file, yet the key ends in 2 for the state asked for, not in the 1 of the
    // picture it falls back to.
    CIconRepo::instance().icon(raster)->pixmap(1.0, QSize(), QColor(255, 0, 0), CIcon::Hover);
    EXPECT_TRUE(cache->find(QStringLiteral("CIcon-%1-#ff0000-1-8-8-2)").arg(raster)));
}

TEST(IconRepo, TintKeepsAlphaOfTheRasterPicture)
{
    CIcon *icon = CIconRepo::instance().icon(QStringLiteral(":/mouse/cropLeft.png"));
    const QImage plain = icon->pixmap(1.0, QSize(), QColor(), CIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage tinted =
        icon->pixmap(1.0, QSize(), Qt::red, CIcon::Normal).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), tinted.size());
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            // Premultiplying and converting back can round alpha by a step, hence the tolerance of
            // 1.
            ASSERT_NEAR(qAlpha(plain.pixel(x, y)), qAlpha(tinted.pixel(x, y)), 1);
            // The exact colour is checked on opaque pixels alone, since premultiplied storage
            // loses colour precision where alpha is lower.
            if (qAlpha(tinted.pixel(x, y)) == 255) {
                ASSERT_EQ(tinted.pixel(x, y), qRgb(255, 0, 0));
            }
        }
    }
}

TEST(IconRepo, RegisteredNamesNeedNoFileAndPaintSnapsAtFractionalRatios)
{
    class Square : public CIconCustom
    {
    public:
        using CIconCustom::CIconCustom;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.svg"));
    writeSvg(file, "#000000");
    auto *icon = new Square(file);
    // Set before registering, since the repository finds the icon by this name. The picture still
    // comes from the path given to the constructor.
    icon->setName(QStringLiteral("no/such/file/Square"));
    ASSERT_TRUE(CIconRepo::instance().registerIcon(icon));
    EXPECT_EQ(CIconRepo::instance().icon(QStringLiteral("no/such/file/Square")), icon);
    // The name is taken, so registering must fail. This object lives on the stack and would be
    // gone after the test if the repository kept it.
    Square duplicate(file);
    duplicate.setName(icon->name());
    EXPECT_FALSE(CIconRepo::instance().registerIcon(&duplicate));

    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(1.5);
    QPainter painter(&image);
    // Centred in 15 logical pixels the 8-pixel icon starts at 3 (integer centring), 4.5 device pixels,
    // which snaps to 5.
    icon->paint(&painter, QRect(0, 0, 15, 15), Qt::AlignCenter, QSize(), QColor(), CIcon::Normal);
    painter.end();
    EXPECT_EQ(qAlpha(image.pixel(4, 8)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 8)), 255);
    // The icon is 8 * 1.5 = 12 device pixels wide, so from column 5 it ends with column 16. Fully
    // opaque ends next to fully transparent neighbours show that no edge was smeared by the half
    // pixel.
    EXPECT_EQ(qAlpha(image.pixel(16, 8)), 255);
    EXPECT_EQ(qAlpha(image.pixel(17, 8)), 0);
}

TEST(IconRepo, AnimatedPixmapCrossFadesHoverOverTheRestingImage)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("a.svg"));
    writeSvg(name, "#ff0000");
    writeSvg(dir.filePath(QStringLiteral("a-hover.svg")), "#0000ff");
    CIcon *icon = CIconRepo::instance().icon(name);
    CAnimationState state;
    // Hover at full progress hides the resting red completely, leaving pure blue.
    state.hoveredProgress = 1.0;
    EXPECT_EQ(centre(icon->animatedPixmap(1.0, QSize(), QColor(), state)), 0xff0000ffu);
    state.hoveredProgress = 0.0;
    state.disabled = true;
    state.disabledProgress = 1.0;
    // Hover is back at 0 and no disabled file exists, so the resting picture itself is faded: 102
    // is 40 % of 255.
    EXPECT_NEAR(qAlpha(centre(icon->animatedPixmap(1.0, QSize(), QColor(), state))), 102, 1);
}
