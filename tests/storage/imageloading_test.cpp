#include "storage/imageloading.h"

#include "document/document.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"
#include "tests/support/hostilefiles.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// A 40 x 20 picture, red in its top-left 10 x 10 corner and blue elsewhere: after a rotation the red
// corner tells which way the picture turned.
QImage markedPicture()
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, 10, 10, Qt::red);
    return image;
}

// An APP1 segment holding a big-endian TIFF header and one IFD entry: Orientation (0x0112), SHORT.
QByteArray exifSegment(quint16 orientation)
{
    QByteArray tiff("MM\0*", 4);
    auto u16 = [&tiff](quint16 v) { tiff.append(char(v >> 8)).append(char(v & 0xff)); };
    auto u32 = [&tiff](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            tiff.append(char((v >> shift) & 0xff));
    };
    u32(8); // offset of the first IFD
    u16(1); // one entry
    u16(0x0112);
    u16(3); // SHORT
    u32(1); // count
    u16(orientation);
    u16(0); // padding of the 4-byte value field
    u32(0); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    const quint16 length = quint16(payload.size() + 2);
    segment.append(char(length >> 8)).append(char(length & 0xff));
    return segment + payload;
}

// Writes the picture as a JPEG carrying the EXIF orientation (1 to 8; 0 writes no EXIF at all).
QString writeJpeg(const QString &folder, const QString &name, const QImage &image, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 100);
    if (orientation)
        jpeg.insert(2, exifSegment(orientation)); // right after the start-of-image marker
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(jpeg);
    return path;
}

bool isReddish(QRgb c)
{
    return qRed(c) > 180 && qBlue(c) < 90;
}
bool isBluish(QRgb c)
{
    return qBlue(c) > 180 && qRed(c) < 90;
}

class ImageLoading : public ::testing::Test
{
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_F(ImageLoading, ReadImageReportsTheExifRotationWithoutApplyingIt)
{
    const struct
    {
        quint16 orientation;
        int rotation;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 180}, {4, 0}, {5, 0}, {6, 90}, {7, 0}, {8, 270}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path =
            writeJpeg(dir.path(), QStringLiteral("o%1.jpg").arg(c.orientation), markedPicture(), c.orientation);
        int rotation = -1;
        const QImage image = readImage(path, QSize(), &rotation);
        EXPECT_EQ(rotation, c.rotation);
        ASSERT_EQ(image.size(), QSize(40, 20)); // stored pixel orientation kept, mirrored ones included
        EXPECT_TRUE(isReddish(image.pixel(2, 2)));
    }
}

// One reading of the orientation for the pictures and for the project loader, which fills in the
// rotation of a photo that an older project file stored without one.
TEST_F(ImageLoading, TheProjectLoaderTakesAPhotosRotationFromThePicture)
{
    const struct
    {
        quint16 orientation;
        int rotation;
    } cases[] = {{1, 0}, {2, 0}, {3, 180}, {6, 90}, {8, 270}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path =
            writeJpeg(dir.path(), QStringLiteral("p%1.jpg").arg(c.orientation), markedPicture(), c.orientation);
        EXPECT_EQ(photoRotation(path), c.rotation);

        const QString uuid = QStringLiteral("{a0000000-0000-4000-8000-00000000000%1}").arg(c.orientation);
        const QJsonObject project{
            {"Meta", QJsonObject{{"DocType", "Pro"}, {"Uuid", "{b0000000-0000-4000-8000-000000000000}"}}},
            {"Library", QJsonObject{{"Clips", QJsonArray{QJsonObject{{"Type", "PhotoClip"},
                                                                     {"Uuid", uuid},
                                                                     {"Folders", QString(MediaItemsUuids::UsersFolder)},
                                                                     {"FilePath", path}}}}}}};
        DocumentSerializer reader;
        std::unique_ptr<Document> document(reader.createFromBytes(QJsonDocument(project).toJson()));
        ASSERT_TRUE(document) << reader.errorText().toStdString();
        EXPECT_EQ(document->libraryModel()->itemByUuid(uuid).properties.value("Rotation"), QVariant(c.rotation));
    }
    EXPECT_EQ(photoRotation(dir.path() + QStringLiteral("/missing.jpg")), 0);
}

TEST_F(ImageLoading, ReadImageFitsIntoTheMaximumSize)
{
    const QString jpeg = writeJpeg(dir.path(), QStringLiteral("a.jpg"), markedPicture(), 0);
    EXPECT_EQ(readImage(jpeg, QSize(20, 20)).size(), QSize(20, 10));
    EXPECT_EQ(readImage(jpeg, QSize()).size(), QSize(40, 20));

    // A format that cannot tell its size before decoding goes through the full decode and a scale.
    const QString ppm = dir.path() + QStringLiteral("/a.ppm");
    ASSERT_TRUE(markedPicture().save(ppm, "PPM"));
    EXPECT_EQ(readImage(ppm, QSize(10, 10)).size(), QSize(10, 5));

    int rotation = -1;
    EXPECT_TRUE(readImage(dir.path() + QStringLiteral("/missing.jpg"), QSize(), &rotation).isNull());
    EXPECT_EQ(rotation, 0);
}

TEST_F(ImageLoading, ReadImageScaledAppliesTheRotationAndReportsTheStoredSize)
{
    const struct
    {
        quint16 orientation;
        QSize size;
        QPoint redAt; // a pixel inside the red corner after the rotation
    } cases[] = {
        {1, QSize(40, 20), QPoint(2, 2)},
        {6, QSize(20, 40), QPoint(17, 2)},  // 90 degrees clockwise: the corner goes top-right
        {8, QSize(20, 40), QPoint(2, 37)},  // 270 degrees: bottom-left
        {3, QSize(40, 20), QPoint(37, 17)}, // 180 degrees: bottom-right
        {2, QSize(40, 20), QPoint(2, 2)},   // mirrored: not corrected
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString path =
            writeJpeg(dir.path(), QStringLiteral("s%1.jpg").arg(c.orientation), markedPicture(), c.orientation);
        QSize fullSize;
        const QImage image = readImageScaled(path, QSize(40, 40), QRectF(0, 0, 1, 1), Qt::KeepAspectRatio, &fullSize);
        EXPECT_EQ(fullSize, QSize(40, 20));
        ASSERT_EQ(image.size(), c.size);
        EXPECT_TRUE(isReddish(image.pixel(c.redAt)));
        EXPECT_TRUE(isBluish(image.pixel(image.width() / 2 + 3, image.height() / 2 + 3)));
    }
}

TEST_F(ImageLoading, ReadImageScaledClipsBeforeScaling)
{
    const QString path = writeJpeg(dir.path(), QStringLiteral("c.jpg"), markedPicture(), 0);
    QSize fullSize;
    // The left quarter of the picture (10 x 20: red above, blue below) doubled.
    const QImage image = readImageScaled(path, QSize(20, 40), QRectF(0, 0, 0.25, 1), Qt::KeepAspectRatio, &fullSize);
    EXPECT_EQ(fullSize, QSize(40, 20));
    ASSERT_EQ(image.size(), QSize(20, 40));
    EXPECT_TRUE(isReddish(image.pixel(10, 8)));
    EXPECT_TRUE(isBluish(image.pixel(10, 32)));

    EXPECT_TRUE(readImageScaled(dir.path() + QStringLiteral("/none.png"), QSize(10, 10), QRectF(0, 0, 1, 1),
                                Qt::KeepAspectRatio, &fullSize)
                    .isNull());
    EXPECT_EQ(fullSize, QSize(0, 0));
}

TEST_F(ImageLoading, ReadImageRectTakesTheTruncatedPixelRectangle)
{
    QImage image(101, 101, QImage::Format_RGB32);
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 101; ++x)
            image.setPixel(x, y, qRgb(x * 2, y * 2, 0));
    const QString png = dir.path() + QStringLiteral("/grid.png");
    ASSERT_TRUE(image.save(png));
    const QString ppm = dir.path() + QStringLiteral("/grid.ppm");
    ASSERT_TRUE(image.save(ppm, "PPM"));

    for (const QString &path : {png, ppm}) {
        SCOPED_TRACE(path.toStdString());
        const QImage part = readImageRect(path, QRectF(0.5, 0.5, 0.5, 0.5));
        ASSERT_EQ(part.size(), QSize(50, 50));
        EXPECT_EQ(part.pixel(0, 0), qRgb(100, 100, 0));
        EXPECT_EQ(part.pixel(49, 49), qRgb(198, 198, 0));
    }
    // A rectangle reaching past the picture is cut to it; one wholly outside gives nothing.
    EXPECT_EQ(readImageRect(png, QRectF(0.9, 0.9, 0.5, 0.5)).size(), QSize(11, 11));
    EXPECT_TRUE(readImageRect(png, QRectF(1.5, 0, 0.5, 0.5)).isNull());
    EXPECT_TRUE(readImageRect(dir.path() + QStringLiteral("/missing.png"), QRectF(0, 0, 1, 1)).isNull());

    // No rotation applied by this reader.
    const QString rotated = writeJpeg(dir.path(), QStringLiteral("r.jpg"), markedPicture(), 6);
    EXPECT_EQ(readImageRect(rotated, QRectF(0, 0, 1, 1)).size(), QSize(40, 20));
}

TEST(RotateImage, ZeroIsTheSameImageAndQuarterTurnsSwapTheSides)
{
    const QImage image = markedPicture();
    const QImage same = rotateImage(image, 0.0, Qt::SmoothTransformation);
    EXPECT_EQ(same.cacheKey(), image.cacheKey());

    const QImage quarter = rotateImage(image, 90.0, Qt::FastTransformation);
    EXPECT_EQ(quarter.size(), QSize(20, 40));
    EXPECT_TRUE(isReddish(quarter.pixel(17, 2)));
    const QImage threeQuarters = rotateImage(image, 270.0, Qt::FastTransformation);
    EXPECT_EQ(threeQuarters.size(), QSize(20, 40));
    EXPECT_TRUE(isReddish(threeQuarters.pixel(2, 37)));
}

// A 4000 x 4000 photo is 64 MB decoded. Asking for a small scaled picture or a small part of it must
// not decode it whole: the process's peak memory stays far below that. The file is made by another
// process so that making it does not itself raise this process's peak.
TEST_F(ImageLoading, LargeJpegIsNotDecodedWholeForAPartOrAThumbnail)
{
    const QString path = dir.path() + QStringLiteral("/large.jpg");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("color=c=orange:s=4000x4000"), QStringLiteral("-frames:v"),
                  QStringLiteral("1"), QStringLiteral("-y"), path});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    auto peakKb = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return long(usage.ru_maxrss);
    };
    const long before = peakKb();
    QSize fullSize;
    const QImage thumbnail = readImageScaled(path, QSize(200, 200), QRectF(0, 0, 1, 1), Qt::KeepAspectRatio, &fullSize);
    EXPECT_EQ(fullSize, QSize(4000, 4000));
    EXPECT_EQ(thumbnail.size(), QSize(200, 200));
    const QImage part = readImageRect(path, QRectF(0.1, 0.1, 0.05, 0.05));
    EXPECT_EQ(part.size(), QSize(200, 200));
    const QImage fitted = readImage(path, QSize(300, 300));
    EXPECT_EQ(fitted.size(), QSize(300, 300));
    const long grownKb = peakKb() - before;
    EXPECT_LT(grownKb, 24 * 1024) << "peak memory grew by " << grownKb << " KB";
}

// A 110 KB PNG of 30000 x 30000 pixels would take 3.6 GB decoded: no reader decodes it, so the
// process's peak memory does not grow with it, and each reader answers as for a broken picture.
TEST_F(ImageLoading, PictureOverTheBudgetIsNotDecoded)
{
    const QString path = dir.path() + QStringLiteral("/huge.png");
    ASSERT_TRUE(kvtest::writeBlackPng(path, 30000, 30000));
    ASSERT_LT(QFileInfo(path).size(), 200 * 1024);
    ASSERT_EQ(QImageReader(path).size(), QSize(30000, 30000));

    const long before = kvtest::peakMemoryKb();
    int rotation = -1;
    EXPECT_TRUE(readImage(path, QSize(900, 900), &rotation).isNull());
    EXPECT_EQ(rotation, 0);
    EXPECT_TRUE(readImage(path, QSize()).isNull());
    QSize fullSize(-1, -1);
    EXPECT_TRUE(readImageScaled(path, QSize(200, 200), QRectF(0, 0, 1, 1), Qt::KeepAspectRatio, &fullSize).isNull());
    EXPECT_EQ(fullSize, QSize(0, 0));
    EXPECT_TRUE(readImageRect(path, QRectF(0.5, 0.5, 0.01, 0.01)).isNull());
    const long grownKb = kvtest::peakMemoryKb() - before;
    EXPECT_LT(grownKb, 16 * 1024) << "peak memory grew by " << grownKb << " KB";

    // The same picture within the budget is read as usual.
    const QString small = dir.path() + QStringLiteral("/small.png");
    ASSERT_TRUE(kvtest::writeBlackPng(small, 300, 200));
    const QImage read = readImage(small, QSize(150, 150));
    EXPECT_EQ(read.size(), QSize(150, 100));
    EXPECT_EQ(qGray(read.pixel(75, 50)), 0);
}

// A picture 3000 pixels wide and one high fitted into a box is less than a pixel high by the
// proportion: it keeps one row, at the box's width, and is never handed out at its full size.
TEST_F(ImageLoading, ALongThinPictureKeepsAPixelAcrossWhenFitted)
{
    const QString path = dir.path() + QStringLiteral("/thin.png");
    ASSERT_TRUE(kvtest::writeBlackPng(path, 3000, 1));
    EXPECT_EQ(readImage(path, QSize(900, 900)).size(), QSize(900, 1));
    EXPECT_EQ(readImageScaled(path, QSize(160, 90), QRectF(0, 0, 1, 1), Qt::KeepAspectRatio).size(), QSize(160, 1));
    EXPECT_EQ(readImageScaled(path, QSize(160, 90), QRectF(0.5, 0, 0.5, 1), Qt::KeepAspectRatio).size(), QSize(160, 1));
}
