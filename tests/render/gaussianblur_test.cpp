// gaussianBlur against a CPU emulation of the same pipeline: passes of the 9-tap blur at half the
// target's size (mirror addressing, 8-bit storage between passes), then the render effect scaling
// the last half-size picture up to the target. Tolerance 3/255: four 8-bit round trips.

#include "render/effectbuilder.h"
#include "render/gaussianblur.h"
#include "render/render.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

QImage blurPass(const QImage &input, const QSize &halfSize, float hstep, float vstep, float fromY, float toY,
                bool outsideOnly)
{
    const CpuPicture p(input);
    const float w[5] = {0.227027f, 0.1945946f, 0.1216216f, 0.0540541f, 0.0162162f};
    return evaluate(halfSize, [&](float u, float v) {
        bool inside = fromY <= v && v < toY;
        if (outsideOnly)
            inside = !inside;
        if (!inside)
            return p.sample(u, v, CpuPicture::Mirror);
        QVector3D sum = p.sample(u, v, CpuPicture::Mirror).toVector3D() * w[0];
        for (int k = 1; k <= 4; ++k)
            sum += (p.sample(u + k * hstep, v + k * vstep, CpuPicture::Mirror).toVector3D() +
                    p.sample(u - k * hstep, v - k * vstep, CpuPicture::Mirror).toVector3D()) *
                   w[k];
        return QVector4D(sum, 1.0f);
    });
}

} // namespace

// The whole blur on the CPU: strength in half-size pixels, passes pairs of draws.
QImage emulateBlur(const QImage &input, const QSize &targetSize, float strength, int passes, float fromY, float toY,
                   bool outsideOnly)
{
    const QSize half(targetSize.width() >> 1, targetSize.height() >> 1);
    QImage current = input;
    for (int i = 0; i < 2 * passes; ++i) {
        const bool horizontal = i % 2 == 0;
        current = blurPass(current, half, horizontal ? strength / half.width() : 0.0f,
                           horizontal ? 0.0f : strength / half.height(), fromY, toY, outsideOnly);
    }
    render placement;
    placement.computeTransform(targetSize, half, QRect());
    const render::renderParams p = placement.params();
    const CpuPicture last(current);
    return evaluate(targetSize, [&](float u, float v) {
        const float x = u - 0.5f, y = (v - 0.5f) / p.daspect;
        return last.sample(x * p.m11 + y * p.m21 + p.m31 + 0.5f, (x * p.m12 + y * p.m22 + p.m32) * p.saspect + 0.5f,
                           CpuPicture::Mirror);
    });
}

TEST(gaussianBlur, TwoPassesAtHalfSizeMatchTheCpuPipeline)
{
    const QSize size(48, 32);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    // Two-pixel cells of seeded random colours: at half size each cell is one texel, so neighbouring
    // texels differ as much as they can, and a tap that reads the wrong texel shows.
    QImage cells(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(20261216);
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            const QRgb colour = qRgb(int(random.bounded(256)), int(random.bounded(256)), int(random.bounded(256)));
            for (int i = 0; i < 4; ++i)
                cells.setPixel(x + i % 2, y + i / 2, colour);
        }

    for (const QImage &picture : {stripedPicture(size), cells}) {
        auto input = gl.upload(picture);
        // From half a texel to eight: the taps of the later passes sit on texel centres, between
        // them, one texel apart (where pairs of taps may share a fetch) and several texels apart
        // (where a fetch between two taps would mix texels that neither tap reads).
        for (float strength : {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 8.0f}) {
            gaussianBlur blur;
            blur.setStrength(strength);
            EXPECT_EQ(blur.name(), "gaussian blur");
            const QImage out = applyEffect(gl, blur, {input.get()}, size);
            EXPECT_EQ(blur.halfSize(), QSize(24, 16));
            const QImage expected = emulateBlur(picture, size, strength, 2, 0.0f, 1.0f, false);
            const PictureDifference d = compare(out, expected, 3);
            EXPECT_LE(d.maxDifference, 3) << "strength " << strength;
            // A blur, not a copy.
            EXPECT_GT(kvtest::maxChannelDifference(out, picture), 40);
        }
    }
}

TEST(gaussianBlur, KeepsItsHalfSizeTargetsForLaterSizes)
{
    kvtest::GlContext gl(QSize(40, 20));
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(stripedPicture(QSize(40, 20)));
    gaussianBlur blur;
    applyEffect(gl, blur, {input.get()}, QSize(40, 20));
    EXPECT_EQ(blur.halfSize(), QSize(20, 10));
    const QImage smaller = applyEffect(gl, blur, {input.get()}, QSize(20, 10));
    EXPECT_EQ(blur.halfSize(), QSize(20, 10));
    EXPECT_FALSE(smaller.isNull());

    gpu::Texture *inputs[] = {input.get()};
    EXPECT_EQ(blur.apply(gl.engine(), inputs, 1, nullptr, true), E_INVALIDARG);
}

TEST(gaussianBlur, BlurPresetOfEffectBuilderIsTheTwoPassBlur)
{
    const QSize size(40, 24);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = stripedPicture(size);
    auto input = gl.upload(picture);

    effectBuilder preset(gaussianBlur::shaderId());
    preset.setProperties({}, 0, 0.5f);
    const QImage viaPreset = applyEffect(gl, preset, {input.get()}, size);
    gaussianBlur blur;
    const QImage direct = applyEffect(gl, blur, {input.get()}, size);
    EXPECT_EQ(kvtest::maxChannelDifference(viaPreset, direct), 0);
    EXPECT_GT(kvtest::maxChannelDifference(viaPreset, picture), 40);
}

// Whatever the target held before, the blur of the whole frame replaces all of it: a target of the
// half-size picture's aspect is not cleared first, one of another aspect (an odd side) is.
TEST(gaussianBlur, ReplacesEveryPixelOfAnUnclearedTarget)
{
    for (const QSize size : {QSize(48, 32), QSize(47, 31)}) {
        kvtest::GlContext gl(size);
        ASSERT_TRUE(gl.isValid());
        auto input = gl.upload(stripedPicture(size));
        gaussianBlur onCleared;
        const QImage expected = applyEffect(gl, onCleared, {input.get()}, size);

        auto target = gl.upload(kvtest::solidImage(size, qRgba(0, 255, 0, 255)));
        gaussianBlur blur;
        gpu::Texture *inputs[] = {input.get()};
        ASSERT_EQ(blur.apply(gl.engine(), inputs, 1, target.get(), false), S_OK);
        EXPECT_EQ(kvtest::maxChannelDifference(gl.readBack(target.get()), expected), 0)
            << size.width() << "x" << size.height();
    }
}
