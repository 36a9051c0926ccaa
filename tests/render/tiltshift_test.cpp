// tiltshift: the band between 0.4 and 0.6 of the height stays sharp (only saturated), the rest
// fades into the blur of the picture, all twice as saturated; checked against the CPU pipeline
// (the blur emulation of gaussianblur_test.cpp, then the band blend).

#include "render/tiltshift.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <cmath>

QImage emulateBlur(const QImage &input, const QSize &targetSize, float strength, int passes, float fromY, float toY,
                   bool outsideOnly);

namespace {

QVector4D saturateTwice(const QVector3D &rgb, float alpha)
{
    const float luma = QVector3D::dotProduct(rgb, QVector3D(0.2125f, 0.7154f, 0.0721f));
    return QVector4D(QVector3D(luma, luma, luma) + 2 * (rgb - QVector3D(luma, luma, luma)), alpha);
}

} // namespace

TEST(tiltshift, KeepsTheBandSharpAndBlursAboveAndBelow)
{
    const QSize size(48, 40);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = stripedPicture(size);
    auto input = gl.upload(picture);

    tiltshift effect;
    effect.setRange(102, 153);
    EXPECT_FLOAT_EQ(effect.params().from, 0.4f);
    EXPECT_FLOAT_EQ(effect.params().to, 0.6f);
    const QImage out = applyEffect(gl, effect, {input.get()}, size);
    ASSERT_FALSE(out.isNull());

    const CpuPicture sharp(picture);
    const CpuPicture blurred(emulateBlur(picture, size, 2.0f, 2, 0.4f, 0.6f, true));
    const QImage expected = evaluate(size, [&](float u, float v) {
        const QVector4D s = sharp.sample(u, v);
        QVector3D rgb = s.toVector3D();
        if (v < 0.4f || v >= 0.6f) {
            const float w = v < 0.4f ? std::fabs(v - 0.4f) / 0.4f : std::fabs(0.6f - v) / 0.4f;
            rgb = blurred.sample(u, v).toVector3D() * w + rgb * (1 - w);
        }
        return saturateTwice(rgb, s.w());
    });
    EXPECT_LE(compare(out, expected, 3).maxDifference, 3);

    // The band itself is the sharp picture, saturated, pixel for pixel.
    for (int y = 16; y < 24; ++y)
        for (int x = 0; x < size.width(); ++x)
            for (int i = 0; i < 4; ++i) {
                const QVector4D e = saturateTwice(sharp.texel(x, y).toVector3D(), 1.0f);
                EXPECT_NEAR(pixelOf(out, x, y)[i], std::clamp(e[i], 0.0f, 1.0f), 1.5f / 255);
            }
}

TEST(tiltshift, WantsExactlyOneInput)
{
    kvtest::GlContext gl(QSize(16, 16));
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(stripedPicture(QSize(16, 16)));
    auto target = gl.createTarget(QSize(16, 16));
    tiltshift effect;
    gpu::Texture *two[] = {input.get(), input.get()};
    EXPECT_EQ(effect.apply(gl.engine(), two, 2, target.get(), true), E_INVALIDARG);
    EXPECT_EQ(effect.apply(gl.engine(), two, 1, nullptr, true), E_INVALIDARG);
    EXPECT_EQ(effect.apply(gl.engine(), two, 1, target.get(), true), S_OK);
}
