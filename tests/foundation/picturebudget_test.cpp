#include "foundation/picturebudget.h"

#include "tests/support/hostilefiles.h"
#include "tests/support/mediafiles.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The budget as the README states it: at most 200,000,000 pixels, whatever the shape.
TEST(PictureBudget, HoldsAtMostTwoHundredMegapixels)
{
    const struct
    {
        QSize size;
        bool fits;
    } cases[] = {
        {QSize(16320, 12240), true},  // the largest phone camera photo, 199.8 megapixels
        {QSize(20000, 10000), true},  // exactly the budget
        {QSize(20000, 10001), false}, // one row more
        {QSize(200000000, 1), true},  {QSize(30000, 30000), false},
        {QSize(65535, 65535), false}, // the largest a 16-bit header field declares; no overflow
        {QSize(0, 100), false},       {QSize(100, -1), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        EXPECT_EQ(fitsPictureBudget(c.size), c.fits);
    }
}

// Asked its size, Qt's WebP reader makes the whole canvas of an animation: 1 GB for the 16000 x 16000
// a 2 KB file declares. The budget reads the canvas from the file's header first, so the process's
// peak memory does not grow with it.
TEST(PictureBudget, AnAnimationsCanvasIsCheckedBeforeTheReaderMakesIt)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.webp"));
    ASSERT_TRUE(kvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=4:duration=1", "-c:v", "libwebp_anim", "-loop", "0", small}));
    const QString huge = dir.filePath(QStringLiteral("huge.webp"));
    ASSERT_TRUE(kvtest::writeWholeFile(huge, kvtest::webpWithCanvas(kvtest::readWholeFile(small), 16000, 16000)));
    const QString png = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(kvtest::writeBlackPng(png, 30000, 30000));

    const long before = kvtest::peakMemoryKb();
    QImageReader hugeReader(huge);
    EXPECT_FALSE(decodablePictureSize(hugeReader).isValid());
    QImageReader pngReader(png);
    EXPECT_FALSE(decodablePictureSize(pngReader).isValid());
    const long grownKb = kvtest::peakMemoryKb() - before;
    EXPECT_LT(grownKb, 16 * 1024) << "peak memory grew by " << grownKb << " KB";

    QImageReader smallReader(small);
    EXPECT_EQ(decodablePictureSize(smallReader), QSize(32, 24));
    EXPECT_EQ(smallReader.imageCount(), 4);
}
