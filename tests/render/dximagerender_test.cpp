// Reading textures back: the standard read-back sizes, scaling into a box, row order.

#include "platform/gpu/gpu.h"
#include "render/dximagerender.h"
#include "render/rendertargetpool.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace {
// Red and blue change with the column and green with the row, so a flipped or shifted read can't
// pass for the original. In an 8 x 6 picture, green in row 5 comes to 270, which qRgba masks to
// 14; that still differs from the 20 to 220 of the rows above.
QImage asymmetricPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(30 * x, 50 * y + 20, 255 - 30 * x, 255));
    return image;
}
} // namespace

TEST(DxImageRender, ReadbackChoosesTheFirstStandardSizeThatHoldsTheRequest)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    dximagerender reader(gl.device());
    // A size is chosen only if both sides fit. 1280 x 720 passes over 1080 x 1080 because 1280 is
    // too wide, and 1000 x 1500 is too tall for 1920 x 1080, so it gets the portrait size. The
    // last two requests exceed every size, 3841 by a single pixel.
    const struct
    {
        QSize request;
        QSize chosen;
    } cases[] = {
        {QSize(1, 1), QSize(640, 640)},
        {QSize(640, 640), QSize(640, 640)},
        {QSize(641, 100), QSize(1080, 1080)},
        {QSize(1280, 720), QSize(1920, 1080)},
        {QSize(1000, 1500), QSize(1080, 1920)},
        {QSize(3000, 100), QSize(3840, 2160)},
        {QSize(2000, 3000), QSize(2160, 3840)},
        {QSize(4000, 4000), QSize()},
        {QSize(3841, 10), QSize()},
    };
    for (const auto &c : cases) {
        const HRESULT hr = reader.ensureReadback(c.request);
        // An invalid QSize() marks a request that must fail. One reader serves all cases in turn,
        // so a failure must also drop the size left by the request before it.
        if (c.chosen.isValid()) {
            EXPECT_EQ(hr, S_OK) << c.request.width() << "x" << c.request.height();
            EXPECT_EQ(reader.readbackSize(), c.chosen);
        } else {
            EXPECT_EQ(hr, E_FAIL);
            EXPECT_EQ(reader.readbackSize(), QSize(0, 0));
        }
    }
}

TEST(DxImageRender, TextureToImageScalesIntoASquareBox)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    dximagerender reader(gl.device());
    auto frame = gl.createTarget(QSize(1920, 1080));
    ASSERT_NE(frame, nullptr);
    // The longer side is fitted to the box: 1080 * 200 / 1920 = 112.5, rounded up to 113.
    // Expanding fits the shorter side instead: 1920 * 200 / 1080 = 355.6, giving 356.
    EXPECT_EQ(reader.textureToImage(frame.get(), QRect(), 200, Qt::KeepAspectRatio, true).size(), QSize(200, 113));
    EXPECT_EQ(reader.textureToImage(frame.get(), QRect(), 200, Qt::KeepAspectRatioByExpanding, true).size(),
              QSize(356, 200));
    EXPECT_EQ(reader.readbackSize(), QSize(640, 640));
    // A box larger than every read-back size gives nothing.
    EXPECT_TRUE(reader.textureToImage(frame.get(), QRect(), 4000, Qt::KeepAspectRatio, true).isNull());
    EXPECT_TRUE(reader.textureToImage(nullptr, QRect(), 200, Qt::KeepAspectRatio, true).isNull());
}

TEST(DxImageRender, TextureToImageAtTheOriginalScaleIsExactToTheLastRowAndColumn)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    dximagerender reader(gl.device());
    const QImage picture = asymmetricPicture(QSize(8, 5));
    auto texture = gl.upload(picture);
    // The box equals the picture's width, so the scale is 1 and the pixels can be compared
    // exactly. The last argument keeps the row order when true and turns the picture upside down
    // when false.
    EXPECT_EQ(reader.textureToImage(texture.get(), QRect(), 8, Qt::KeepAspectRatio, true), picture);
    EXPECT_EQ(reader.textureToImage(texture.get(), QRect(), 8, Qt::KeepAspectRatio, false),
              picture.mirrored(false, true));
    // A source rectangle is read from its own origin.
    EXPECT_EQ(reader.textureToImage(texture.get(), QRect(2, 1, 4, 4), 4, Qt::KeepAspectRatio, true),
              picture.copy(2, 1, 4, 4));
}

TEST(DxImageRender, RenderToImageKeepsOrFlipsTheRows)
{
    const QSize size(8, 6);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    dximagerender reader(gl.device());
    const QImage picture = asymmetricPicture(size);
    auto texture = gl.upload(picture);
    // The caller allocates the image, and its size decides how large the result is.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(reader.renderToImage(gl.engine()->targetPool(), texture.get(), image, true), S_OK);
    EXPECT_EQ(image, picture);
    ASSERT_EQ(reader.renderToImage(gl.engine()->targetPool(), texture.get(), image, false), S_OK);
    EXPECT_EQ(image, picture.mirrored(false, true));
    // A smaller image gets the whole texture scaled down (here by half: 2 x 2 means).
    QImage half(QSize(4, 3), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(reader.renderToImage(gl.engine()->targetPool(), texture.get(), half, true), S_OK);
    EXPECT_LE(kvtest::maxChannelDifference(half, picture.scaled(4, 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
              1);
    // Both pooled targets went back.
    EXPECT_EQ(gl.engine()->targetPool()->freeCount(), 2);
}

TEST(DxImageRender, RenderToImageRefusesImagesLargerThanThePool)
{
    kvtest::GlContext gl(QSize(4, 4));
    ASSERT_TRUE(gl.isValid());
    dximagerender reader(gl.device());
    auto texture = gl.upload(kvtest::solidImage(QSize(4, 4), 0xffffffff));
    QImage image(QSize(5, 4), QImage::Format_ARGB32_Premultiplied);
    // A marker value: finding it unchanged after the call proves that a refused image isn't
    // written to.
    image.fill(0x12345678);
    EXPECT_EQ(reader.renderToImage(gl.engine()->targetPool(), texture.get(), image, true), E_FAIL);
    EXPECT_EQ(image.pixel(0, 0), 0x12345678u);
    EXPECT_EQ(gl.engine()->targetPool()->freeCount(), 1);
}
