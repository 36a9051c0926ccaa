// render's placement matrix and shader choice, on the CPU. The matrix maps a destination point
// p = (u - 0.5, (v - 0.5) / daspect, 1) to the source point (p . col0 + 0.5, p . col1 * saspect + 0.5);
// sourcePoint() evaluates exactly that, so the cases read as "this pixel of the frame shows that
// point of the picture".

#include "render/render.h"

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
