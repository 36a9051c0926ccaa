// Drawing a frame with crop, scale and aspect correction.

#include "platform/gpu/gpu.h"
#include "render/croprender.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

TEST(CropRender, WideFrameIntoSquareTargetIsLetterboxed)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    croprender crop(gl.device());
    auto frame = gl.createTarget(QSize(1920, 1080));
    auto target = gl.createTarget(QSize(1000, 1000));
    QRect destination;
    ASSERT_EQ(crop.draw(frame.get(), target.get(), QRect(), destination, Qt::KeepAspectRatio), S_OK);
    EXPECT_FLOAT_EQ(crop.renderParams().cropy, 0.21875f);
    EXPECT_FLOAT_EQ(crop.renderParams().cropx, 0.0f);
    EXPECT_FLOAT_EQ(crop.renderParams().scale, 1.0f);
    EXPECT_FLOAT_EQ(crop.renderParams().offsetx, 0.5f);
    EXPECT_EQ(destination, QRect(0, 220, 1000, 560));
}

TEST(CropRender, DrawsTheSourceRowsInsideTheBandOnly)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    croprender crop(gl.device());
    // A 4 x 2 frame into a 4 x 4 target: rows 1 and 2 show the frame's rows 0 and 1 exactly.
    QImage frame(4, 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            frame.setPixel(x, y, qRgba(60 * x, 100 * y, 90, 255));
    auto source = gl.upload(frame);
    auto target = gl.upload(kvtest::solidImage(QSize(4, 4), 0xffffffff));
    QRect destination;
    ASSERT_EQ(crop.draw(source.get(), target.get(), QRect(), destination, Qt::KeepAspectRatio), S_OK);
    const QImage out = gl.readBack(target.get());
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(out.pixel(x, 0), 0u) << x;
        EXPECT_EQ(out.pixel(x, 1), frame.pixel(x, 0)) << x;
        EXPECT_EQ(out.pixel(x, 2), frame.pixel(x, 1)) << x;
        EXPECT_EQ(out.pixel(x, 3), 0u) << x;
    }
}

TEST(CropRender, CropCentreMovesToTheMiddle)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    croprender crop(gl.device());
    QImage frame(4, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            frame.setPixel(x, y, qRgba(60 * x, 60 * y, 0, 255));
    auto source = gl.upload(frame);
    auto target = gl.createTarget(QSize(2, 2));
    QRect destination;
    // The bottom-right quarter fills the target.
    ASSERT_EQ(
        crop.drawRelative(source.get(), target.get(), QRectF(0.5, 0.5, 0.5, 0.5), destination, Qt::KeepAspectRatio),
        S_OK);
    EXPECT_FLOAT_EQ(crop.renderParams().offsetx, 0.75f);
    EXPECT_FLOAT_EQ(crop.renderParams().scale, 0.5f);
    EXPECT_EQ(destination, QRect(0, 0, 2, 2));
    EXPECT_EQ(gl.readBack(target.get()), frame.copy(2, 2, 2, 2));
}

// The very first draw of a fresh renderer: where the crop reaches past the frame's right edge the
// target must stay transparent, not show the frame's left edge again (GL's default addressing
// repeats the texture; ours is a transparent border).
TEST(CropRender, FirstDrawLeavesTransparencyPastTheFramesEdge)
{
    kvtest::GlContext gl;
    ASSERT_TRUE(gl.isValid());
    QImage frame(4, 4, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            frame.setPixel(x, y, qRgba(60 * x + 20, 60 * y, 200, 255));
    auto source = gl.upload(frame);
    auto target = gl.upload(kvtest::solidImage(QSize(4, 4), 0xffffffff));
    croprender crop(gl.device());
    QRect destination;
    // The right half of the frame and as much again beyond it; target column c samples the frame
    // at u = c / 4 + 5 / 8, the centres of columns 2 and 3, then past the edge.
    ASSERT_EQ(crop.drawRelative(source.get(), target.get(), QRectF(0.5, 0.0, 1.0, 1.0), destination,
                                Qt::KeepAspectRatioByExpanding),
              S_OK);
    EXPECT_FLOAT_EQ(crop.renderParams().offsetx, 1.0f);
    const QImage out = gl.readBack(target.get());
    for (int y = 0; y < 4; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(out.pixel(0, y), frame.pixel(2, y));
        EXPECT_EQ(out.pixel(1, y), frame.pixel(3, y));
        EXPECT_EQ(out.pixel(2, y), 0u);
        EXPECT_EQ(out.pixel(3, y), 0u);
    }
}
