// Copies between images and textures keep the row order they are asked for.

#include "platform/gpu/gpu.h"
#include "render/texturehelpers.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace {
// Red changes with the column and green with the row, so a mirrored or shifted copy cannot equal
// the original. Alpha is 255 throughout, which keeps the colours unchanged by premultiplication.
QImage asymmetricPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 5) % 256, (y * 3) % 256, (x + y) % 256, 255));
    return image;
}

// The content of a CPU-written (dynamic) texture, read through a staging copy.
QImage contentOf(kvtest::GlContext &gl, gpu::Texture *texture)
{
    // copyStagingToImage reads staging textures only, so the dynamic texture is first copied whole
    // into one of the same size.
    auto staging = gpu::Texture::create(gl.device(), texture->width(), texture->height(), gpu::TextureKind::Staging);
    EXPECT_EQ(staging->copyFrom(*texture, QRect(QPoint(0, 0), texture->size()), QPoint(0, 0)), S_OK);
    QImage image(texture->size(), QImage::Format_ARGB32_Premultiplied);
    // Top-down here means that row 0 of the returned image is texture row 0. The tests rely on
    // this to see how the copy under test placed its rows.
    EXPECT_EQ(copyStagingToImage(gl.device().get(), staging.get(), image, true), S_OK);
    return image;
}
} // namespace

TEST(TextureHelpers, ImageRowsKeepTheirOrderTopDownAndAreMirroredOtherwise)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    // Picture and texture have the same size, so no spare row or column mixes with the question of
    // row order.
    const QImage picture = asymmetricPicture(QSize(9, 5));
    auto texture = gpu::Texture::create(gl.device(), 9, 5, gpu::TextureKind::Dynamic);
    QRect rect;
    ASSERT_EQ(copyImageToTexture(gl.device().get(), picture, texture.get(), rect, true), S_OK);
    EXPECT_EQ(rect, QRect(0, 0, 9, 5));
    // Drawn through the engine, texture row 0 (v = 0) is image row 0.
    EXPECT_EQ(gl.render("BF42DF943DCD47DEA33B6DA0A0C00B8C", {texture.get()}, nullptr, 0, QSize(9, 5)), picture);
    // The second copy overwrites the same texture bottom-up: texture row 0 now holds image row 4,
    // and row 4 holds image row 0.
    ASSERT_EQ(copyImageToTexture(gl.device().get(), picture, texture.get(), rect, false), S_OK);
    EXPECT_EQ(contentOf(gl, texture.get()), picture.mirrored(false, true));
}

TEST(TextureHelpers, SpareColumnGoesRightAndSpareRowBeforeTheImageTopDown)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    const QImage picture = asymmetricPicture(QSize(100, 50));
    auto texture = gpu::Texture::create(gl.device(), 101, 51, gpu::TextureKind::Dynamic);
    QRect rect;
    ASSERT_EQ(copyImageToTexture(gl.device().get(), picture, texture.get(), rect, true), S_OK);
    // The rect gives the image's size at (0, 0), although top-down the image's first line lies in
    // texture row 1.
    EXPECT_EQ(rect, QRect(0, 0, 100, 50));
    QImage content = contentOf(gl, texture.get());
    QImage expected(101, 51, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared first. Column 100 and row 0 then stay
    // transparent black, which is what the copy must leave in the spare places.
    expected.fill(0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            expected.setPixel(x, y + 1, picture.pixel(x, y));
    EXPECT_EQ(content, expected);

    // Bottom-up: the image's last line first, the spare row after it.
    ASSERT_EQ(copyImageToTexture(gl.device().get(), picture, texture.get(), rect, false), S_OK);
    // Clearing again matters because the previous expectation filled row 50, which is now the
    // spare one.
    expected.fill(0);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            expected.setPixel(x, y, picture.pixel(x, 49 - y));
    EXPECT_EQ(contentOf(gl, texture.get()), expected);
}

TEST(TextureHelpers, CopiesRefuseWhatDoesNotFitOrCannotBeMapped)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    const QImage picture = asymmetricPicture(QSize(8, 8));
    // One column too narrow for the 8 × 8 picture, while gpuOnly fits exactly. The refusal of
    // gpuOnly therefore comes from its kind, not its size.
    auto small = gpu::Texture::create(gl.device(), 7, 8, gpu::TextureKind::Dynamic);
    auto gpuOnly = gpu::Texture::create(gl.device(), 8, 8, gpu::TextureKind::RenderTarget);
    // An unusual start value, so the check after the four refused copies shows that a failure
    // leaves the caller's rect alone.
    QRect rect(1, 2, 3, 4);
    EXPECT_EQ(copyImageToTexture(gl.device().get(), picture, small.get(), rect, true), E_INVALIDARG);
    EXPECT_EQ(copyImageToTexture(gl.device().get(), picture, gpuOnly.get(), rect, true), E_INVALIDARG);
    EXPECT_EQ(copyImageToTexture(gl.device().get(), QImage(), small.get(), rect, true), E_INVALIDARG);
    EXPECT_EQ(copyImageToTexture(nullptr, picture, small.get(), rect, true), E_INVALIDARG);
    EXPECT_EQ(rect, QRect(1, 2, 3, 4));

    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    // One row too short for the 8 × 8 image; the gpuOnly call after it again has the right size
    // but the wrong kind.
    auto smallStaging = gpu::Texture::create(gl.device(), 8, 7, gpu::TextureKind::Staging);
    EXPECT_EQ(copyStagingToImage(gl.device().get(), smallStaging.get(), image, true), E_INVALIDARG);
    EXPECT_EQ(copyStagingToImage(gl.device().get(), gpuOnly.get(), image, true), E_INVALIDARG);
}

TEST(TextureHelpers, CopyImageToViewScalesOnlyWhatDoesNotMatch)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    auto texture = gpu::Texture::create(gl.device(), 100, 100, gpu::TextureKind::Dynamic);
    QRect rect;
    // As wide as the texture and not taller: copied as it is, centred.
    ASSERT_EQ(copyImageToView(gl.device().get(), asymmetricPicture(QSize(100, 40)), texture.get(), rect, true), S_OK);
    // The free 100 - 40 = 60 rows are split evenly, so the image starts at row 30.
    EXPECT_EQ(rect, QRect(0, 30, 100, 40));
    // Wider: scaled down keeping its aspect ratio.
    ASSERT_EQ(copyImageToView(gl.device().get(), asymmetricPicture(QSize(200, 100)), texture.get(), rect, true), S_OK);
    // The scale is 100 / 200 = 0.5, giving 100 × 50 with 25 free rows on either side.
    EXPECT_EQ(rect, QRect(0, 25, 100, 50));
    // Smaller in both directions: scaled up to fit.
    ASSERT_EQ(copyImageToView(gl.device().get(), asymmetricPicture(QSize(10, 20)), texture.get(), rect, true), S_OK);
    // Height limits the scale: min(100 / 10, 100 / 20) = 5, giving 50 × 100 with 25 free columns
    // on either side.
    EXPECT_EQ(rect, QRect(25, 0, 50, 100));
}
