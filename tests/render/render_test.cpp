// render's placement matrix and shader choice, on the CPU. The matrix maps a destination point
// p = (u - 0.5, (v - 0.5) / daspect, 1) to the source point (p . col0 + 0.5, p . col1 * saspect + 0.5);
// sourcePoint() evaluates exactly that, so the cases read as "this pixel of the frame shows that
// point of the picture".

#include "render/render.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <QPointF>
#include <gtest/gtest.h>

#include <cmath>

namespace {

QPointF sourcePoint(const render::renderParams &p, double u, double v)
{
    const double x = u - 0.5;
    const double y = (v - 0.5) / p.daspect;
    return QPointF(x * p.m11 + y * p.m21 + p.m31 + 0.5, (x * p.m12 + y * p.m22 + p.m32) * p.saspect + 0.5);
}

void expectPoint(const QPointF &actual, double x, double y)
{
    EXPECT_NEAR(actual.x(), x, 1e-5);
    EXPECT_NEAR(actual.y(), y, 1e-5);
}

} // namespace

TEST(render, SameSizeGivesIdentity)
{
    render r;
    r.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect());
    const render::renderParams &p = r.params();
    EXPECT_EQ(p.m11, 1.0f);
    EXPECT_EQ(p.m12, 0.0f);
    EXPECT_EQ(p.m21, 0.0f);
    EXPECT_EQ(p.m22, 1.0f);
    EXPECT_EQ(p.m31, 0.0f);
    EXPECT_EQ(p.m32, 0.0f);
    EXPECT_EQ(p.m33, 1.0f);
    EXPECT_FLOAT_EQ(p.saspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(p.daspect, 16.0f / 9.0f);
    EXPECT_EQ(p.dummy3, 1.0f);
    expectPoint(sourcePoint(p, 0.0, 0.0), 0.0, 0.0);
    expectPoint(sourcePoint(p, 1.0, 1.0), 1.0, 1.0);
}

TEST(render, QuarterTurnFitsWithLetterbox)
{
    render r;
    r.setRotation(90);
    r.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect());
    const render::renderParams &p = r.params();
    // k = min(1920/1080, 1080/1920) = 0.5625: scale 1/0.5625 then a quarter turn.
    const double s = 1.0 / 0.5625;
    const double c = std::cos(0.5 * 3.14159265);
    EXPECT_NEAR(p.m11, c * s, 1e-6);
    EXPECT_NEAR(p.m12, -s, 1e-6);
    EXPECT_NEAR(p.m21, s, 1e-6);
    EXPECT_NEAR(p.m22, c * s, 1e-6);
    // The centre stays; the picture is 0.5625^2 = 0.3164 of the frame wide, bars left and right.
    expectPoint(sourcePoint(p, 0.5, 0.5), 0.5, 0.5);
    const double halfWidth = 0.5625 * 0.5625 / 2.0;
    EXPECT_NEAR(sourcePoint(p, 0.5 + halfWidth, 0.5).y(), 0.0, 1e-5);
    EXPECT_NEAR(sourcePoint(p, 0.5 - halfWidth, 0.5).y(), 1.0, 1e-5);
    // Top and bottom of the frame reach the picture's left and right edges.
    EXPECT_NEAR(sourcePoint(p, 0.5, 0.0).x(), 0.0, 1e-5);
    EXPECT_NEAR(sourcePoint(p, 0.5, 1.0).x(), 1.0, 1e-5);
}

TEST(render, FitAndCropOfAnotherAspect)
{
    // A 4:3 picture in a 16:9 frame: fit leaves bars left and right, crop fills the width.
    render fit;
    fit.computeTransform(QSize(1920, 1080), QSize(640, 480), QRect());
    const double barFraction = (1920.0 - 1440.0) / 2.0 / 1920.0;
    expectPoint(sourcePoint(fit.params(), barFraction, 0.0), 0.0, 0.0);
    expectPoint(sourcePoint(fit.params(), 1.0 - barFraction, 1.0), 1.0, 1.0);

    render crop;
    crop.setFitToFrame(false);
    crop.computeTransform(QSize(1920, 1080), QSize(640, 480), QRect());
    // Full width; the visible height is 1080 / 1440 of the picture, centred.
    const double cut = (1.0 - 1080.0 / 1440.0) / 2.0;
    expectPoint(sourcePoint(crop.params(), 0.0, 0.0), 0.0, cut);
    expectPoint(sourcePoint(crop.params(), 1.0, 1.0), 1.0, 1.0 - cut);

    // A 16:9 picture cropped into a square frame: full height, the middle 9/16 of the width.
    render square;
    square.setFitToFrame(false);
    square.computeTransform(QSize(1000, 1000), QSize(1920, 1080), QRect());
    const double side = (1.0 - 1080.0 / 1920.0) / 2.0;
    expectPoint(sourcePoint(square.params(), 0.0, 0.0), side, 0.0);
    expectPoint(sourcePoint(square.params(), 1.0, 1.0), 1.0 - side, 1.0);
}

TEST(render, SourceCropRectangleZoomsIn)
{
    render r;
    // The middle half of a 1920x1080 picture fills the frame: k = 2.
    r.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect(480, 270, 960, 540));
    expectPoint(sourcePoint(r.params(), 0.0, 0.0), 0.25, 0.25);
    expectPoint(sourcePoint(r.params(), 1.0, 1.0), 0.75, 0.75);
}

TEST(render, ACropAnywhereInItsTextureIsReadAroundItsOwnCentre)
{
    // A 960x540 picture in the top-left corner of a 1920x1088 texture, its right half cropped away:
    // the frame shows the crop and nothing of the texture around it, upright or turned over.
    const QRectF crop(0.0, 0.0, 480.0, 540.0);
    for (const bool flipped : {false, true}) {
        render r;
        r.setFitToFrame(true);
        r.setFlip(false, flipped);
        r.setFollowCropCentre(true);
        r.computeTransform(QSize(480, 540), QSize(1920, 1088), crop);
        const double top = flipped ? 540.0 / 1088.0 : 0.0;
        const double bottom = flipped ? 0.0 : 540.0 / 1088.0;
        expectPoint(sourcePoint(r.params(), 0.5, 0.5), 240.0 / 1920.0, 270.0 / 1088.0);
        expectPoint(sourcePoint(r.params(), 0.0, 0.0), 0.0, top);
        expectPoint(sourcePoint(r.params(), 1.0, 1.0), 480.0 / 1920.0, bottom);
    }
    // Without it the crop is taken as centred in its texture, as uploads place their pictures.
    render centred;
    centred.computeTransform(QSize(480, 540), QSize(1920, 1088), crop);
    expectPoint(sourcePoint(centred.params(), 0.5, 0.5), 0.5, 0.5);
}

TEST(render, MirrorCentreScaleAndMargins)
{
    render mirrored;
    mirrored.setFlip(true, false);
    mirrored.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect());
    expectPoint(sourcePoint(mirrored.params(), 0.1, 0.2), 0.9, 0.2);

    render flipped;
    flipped.setFlip(false, true);
    flipped.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect());
    expectPoint(sourcePoint(flipped.params(), 0.1, 0.2), 0.1, 0.8);

    render moved;
    moved.setPlacement(true, 0.75, 0.25, 0.5, 0.0);
    moved.setCrop(0.1, 0.05);
    moved.computeTransform(QSize(1920, 1080), QSize(1920, 1080), QRect());
    // Half size, centred on (0.75, 0.25): that point shows the picture's centre, and the picture
    // spans 0.5 .. 1.0 across.
    expectPoint(sourcePoint(moved.params(), 0.75, 0.25), 0.5, 0.5);
    expectPoint(sourcePoint(moved.params(), 0.5, 0.0), 0.0, 0.0);
    expectPoint(sourcePoint(moved.params(), 1.0, 0.5), 1.0, 1.0);
    EXPECT_FLOAT_EQ(moved.params().cropx, 0.1f);
    EXPECT_FLOAT_EQ(moved.params().cropy, 0.05f);
    EXPECT_EQ(moved.params().dummy3, 1.0f);
}

TEST(render, ColourSettersAndShaderChoice)
{
    render r;
    EXPECT_EQ(r.name(), "basic render");
    EXPECT_TRUE(r.hasNeutralColor());
    EXPECT_EQ(r.shaderFor(false), "4BE968C5B8B24E2DA46BAD794F8F3DBF");
    EXPECT_EQ(r.shaderFor(true), "110FDB920F2546C6B6184CE18D5C2BB1");

    r.setBrightness(1);
    EXPECT_FLOAT_EQ(r.params().brightness, 1.0f / 400.0f);
    EXPECT_EQ(r.shaderFor(false), "{174B310F-1345-4AD4-9A7F-92855532AC69}");
    EXPECT_EQ(r.shaderFor(true), "D42562A84D3B4D72986751F40AD53705");
    r.setBrightness(0);
    EXPECT_TRUE(r.hasNeutralColor());

    r.setSaturation(-100);
    EXPECT_EQ(r.params().saturation, 0.0f);
    EXPECT_FALSE(r.hasNeutralColor());
    r.setSaturation(100);
    EXPECT_EQ(r.params().saturation, 2.0f);
    r.setSaturation(0);
    EXPECT_TRUE(r.hasNeutralColor());

    r.setContrast(-200);
    EXPECT_FLOAT_EQ(r.params().contrast, -0.5f);
    r.setContrast(0);
    r.setHue(30.0f);
    EXPECT_EQ(r.params().hue, 30.0f);
    EXPECT_FALSE(r.hasNeutralColor());
}

namespace {

QVector3D hueRotate(const QVector3D &c, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float w = std::cos(half);
    const float s = std::sin(half) / std::sqrt(3.0f);
    const float d = 1 - 4 * s * s;
    const float a = 2 * (s * s - s * w);
    const float b = 2 * (s * s + s * w);
    return QVector3D(d * c.x() + a * c.y() + b * c.z(), b * c.x() + d * c.y() + a * c.z(),
                     a * c.x() + b * c.y() + d * c.z());
}

// The render shaders on the CPU, from the block the effect computed.
QVector4D expectedRender(const render::renderParams &p, const CpuPicture &picture, const CpuPicture *mask,
                         bool adjustColor, float u, float v)
{
    if (!mask && (u < p.cropx || u > 1 - p.cropx || v < p.cropy || v > 1 - p.cropy))
        return QVector4D();
    const QPointF src = sourcePoint(p, u, v);
    QVector4D c = picture.sample(float(src.x()), float(src.y())) * p.dummy3;
    if (mask)
        c *= mask->sample(float(src.x()), float(src.y())).w();
    if (!adjustColor || c.w() <= 0)
        return c;
    QVector3D rgb = hueRotate(c.toVector3D() / c.w(), p.hue);
    rgb = (rgb - QVector3D(0.5f, 0.5f, 0.5f)) * (p.contrast + 1) + QVector3D(1, 1, 1) * (p.brightness + 0.5f);
    const float luma = QVector3D::dotProduct(rgb, QVector3D(0.2125f, 0.7154f, 0.0721f));
    rgb = QVector3D(luma, luma, luma) + p.saturation * (rgb - QVector3D(luma, luma, luma));
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(rgb[i], 0.0f, 1.0f);
    return QVector4D(rgb * c.w(), c.w());
}

QImage drawOnGpu(render &r, const QImage &picture, const QSize &targetSize, double opacity,
                 const QImage &mask = QImage())
{
    kvtest::GlContext gl(targetSize);
    if (!gl.isValid())
        return QImage();
    auto input = gl.upload(picture);
    auto maskTexture = mask.isNull() ? nullptr : gl.upload(mask);
    auto target = gl.createTarget(targetSize);
    if (mask.isNull())
        r.draw(gl.engine(), input.get(), target.get(), true, QRect(), QRectF(), opacity);
    else
        r.drawWithInput(gl.engine(), input.get(), maskTexture.get(), target.get(), QRect(), true, QRectF(), opacity);
    return gl.readBack(target.get());
}

QImage alphaMask(const QSize &size)
{
    return evaluate(size, [](float u, float) { return QVector4D(u, u, u, u); });
}

} // namespace

TEST(render, DrawsTheIdentityAsThePictureItself)
{
    const QImage picture = stripedPicture(QSize(32, 18));
    render r;
    const QImage out = drawOnGpu(r, picture, picture.size(), 1.0);
    EXPECT_LE(kvtest::maxChannelDifference(out, picture), 1);
}

TEST(render, DrawsPlacementsAsTheirMatrixSays)
{
    const QSize source(32, 18);
    const QImage picture = gradientPicture(source);
    const CpuPicture cpu(picture);
    struct Case
    {
        const char *name;
        std::function<void(render &)> setup;
        QSize target;
        double opacity;
    };
    const Case cases[] = {
        {"quarter turn, fit", [](render &r) { r.setRotation(90); }, QSize(32, 18), 1.0},
        {"half turn into a square", [](render &r) { r.setRotation(180); }, QSize(20, 20), 1.0},
        {"crop to frame", [](render &r) { r.setFitToFrame(false); }, QSize(20, 20), 1.0},
        {"mirrored, half opaque", [](render &r) { r.setFlip(true, true); }, QSize(32, 18), 0.5},
        {"moved, scaled, turned, with margins",
         [](render &r) {
             r.setPlacement(true, 0.4, 0.6, 0.7, 0.3);
             r.setCrop(0.1, 0.2);
         },
         QSize(40, 20), 0.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        render r;
        c.setup(r);
        const QImage out = drawOnGpu(r, picture, c.target, c.opacity);
        const QImage expected =
            evaluate(c.target, [&](float u, float v) { return expectedRender(r.params(), cpu, nullptr, false, u, v); });
        EXPECT_LE(compare(out, expected, 2).maxDifference, 2);
    }
}

// A placement whose quad overhangs the frame (as the export's does) and has margins is asked to
// clear: the margins come out transparent, never the target's earlier picture, and inside them the
// picture is what the matrix says, the same as drawn onto a fresh target.
TEST(render, MarginsOfAnOverhangingPlacementClearWhatWasThere)
{
    const QSize size(40, 20);
    const QImage picture = gradientPicture(QSize(32, 18));
    const CpuPicture cpu(picture);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(picture);
    auto target = gl.createTarget(size);
    const QRectF overhanging(-0.0025, -0.0025, 1.005, 1.005);
    render earlier;
    earlier.setFitToFrame(false);
    ASSERT_EQ(earlier.draw(gl.engine(), input.get(), target.get(), true, QRect(), overhanging, 1.0), S_OK);

    render r;
    r.setPlacement(true, 0.45, 0.55, 0.9, 0.0);
    r.setCrop(0.2, 0.25);
    ASSERT_EQ(r.draw(gl.engine(), input.get(), target.get(), true, QRect(), overhanging, 1.0), S_OK);
    const QImage out = gl.readBack(target.get());
    for (const QPoint margin : {QPoint(0, 0), QPoint(7, 10), QPoint(39, 19), QPoint(20, 4), QPoint(20, 15)})
        EXPECT_EQ(out.pixel(margin), 0u) << margin.x() << "," << margin.y();
    // The quad's own coordinates of the target's pixel centres, through the overhang.
    const QImage expected = evaluate(size, [&](float u, float v) {
        return expectedRender(r.params(), cpu, nullptr, false, float((u + 0.0025) / 1.005),
                              float((v + 0.0025) / 1.005));
    });
    EXPECT_LE(compare(out, expected, 2).maxDifference, 2);
}

TEST(render, ColourAdjustmentAndMask)
{
    const QSize size(32, 18);
    const QImage picture = gradientPicture(size);
    const CpuPicture cpu(picture);

    render adjusted;
    adjusted.setBrightness(40);
    adjusted.setContrast(60);
    adjusted.setSaturation(50);
    adjusted.setHue(30.0f);
    QImage out = drawOnGpu(adjusted, picture, size, 1.0);
    QImage expected =
        evaluate(size, [&](float u, float v) { return expectedRender(adjusted.params(), cpu, nullptr, true, u, v); });
    EXPECT_LE(compare(out, expected, 2).maxDifference, 2);

    // Grey at saturation 0.
    render grey;
    grey.setSaturation(-100);
    out = drawOnGpu(grey, picture, size, 1.0);
    for (int x = 0; x < size.width(); x += 5) {
        const QRgb p = out.pixel(x, 9);
        EXPECT_NEAR(qRed(p), qGreen(p), 1);
        EXPECT_NEAR(qGreen(p), qBlue(p), 1);
    }

    const QImage mask = alphaMask(size);
    const CpuPicture cpuMask(mask);
    for (bool colour : {false, true}) {
        render masked;
        if (colour)
            masked.setBrightness(-40);
        out = drawOnGpu(masked, picture, size, 0.9, mask);
        expected = evaluate(
            size, [&](float u, float v) { return expectedRender(masked.params(), cpu, &cpuMask, colour, u, v); });
        EXPECT_LE(compare(out, expected, 2).maxDifference, 2) << (colour ? "with colour" : "plain");
    }
}

TEST(render, AdjustedColourLeavesTransparentBarsTransparent)
{
    // A tall picture fitted into a wide frame leaves bars; brightening must not light them up.
    render r;
    r.setBrightness(200);
    const QImage out = drawOnGpu(r, gradientPicture(QSize(10, 20)), QSize(40, 20), 1.0);
    EXPECT_EQ(out.pixel(0, 10), 0u);
    EXPECT_EQ(out.pixel(39, 10), 0u);
    EXPECT_NE(qAlpha(out.pixel(20, 10)), 0);
}
