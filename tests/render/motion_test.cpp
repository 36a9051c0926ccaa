// The ten motion presets' matrices at the start, middle and end of the clip, from the pan and zoom
// arithmetic: Z runs 1 -> 1.1 (zoom in), 1.1 -> 1 (zoom out) or stays 1.1 (pan); a pan's offset runs
// from -(Z - 1) / 2Z to +(Z - 1) / 2Z along its direction and passes through the translation row,
// which the scale also multiplies.

#include "render/effectkeys.h"
#include "render/motion.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace {

struct Preset
{
    const char *name;
    unsigned type;
    unsigned flags;
    float refx, refy; // reference point of the zooms
    float dx, dy;     // pan direction
};

const Preset kPresets[] = {
    {"Pan left", 128, 2, 0.5f, 0.5f, -1, 0},     {"Pan right", 128, 8, 0.5f, 0.5f, 1, 0},
    {"Tilt down", 128, 1, 0.5f, 0.5f, 0, 1},     {"Tilt up", 128, 16, 0.5f, 0.5f, 0, -1},
    {"Zoom in center", 32, 4, 0.5f, 0.5f, 0, 0}, {"Zoom in left", 32, 8, 0.0f, 0.5f, 0, 0},
    {"Zoom in right", 32, 2, 1.0f, 0.5f, 0, 0},  {"Zoom out center", 64, 4, 0.5f, 0.5f, 0, 0},
    {"Zoom out left", 64, 8, 0.0f, 0.5f, 0, 0},  {"Zoom out right", 64, 2, 1.0f, 0.5f, 0, 0},
};

float expectedZoom(unsigned type, float progress)
{
    if (type == 32)
        return 1.0f + 0.1f * progress;
    if (type == 64)
        return 1.1f - 0.1f * progress;
    return 1.1f;
}

} // namespace

TEST(motion, TenPresetsAtStartMiddleAndEnd)
{
    for (const Preset &preset : kPresets) {
        for (float progress : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(std::string(preset.name) + " at " + std::to_string(progress));
            motion m;
            m.setProperties({{EffectKeys::motionType(), preset.type}, {EffectKeys::motionDirection(), preset.flags}});
            m.setProgress(progress);
            const motion::renderParams p = m.computeParams();

            const float z = expectedZoom(preset.type, progress);
            const float offset = (2.0f * progress - 1.0f) * (z - 1.0f) * 0.5f / z;
            EXPECT_NEAR(p.m11, 1.0f / z, 1e-6f);
            EXPECT_NEAR(p.m22, 1.0f / z, 1e-6f);
            EXPECT_EQ(p.m12, 0.0f);
            EXPECT_EQ(p.m21, 0.0f);
            EXPECT_NEAR(p.m31, offset * preset.dx / z, 1e-6f);
            EXPECT_NEAR(p.m32, offset * preset.dy / z, 1e-6f);
            EXPECT_EQ(p.refx, preset.refx);
            EXPECT_EQ(p.refy, preset.refy);
        }
    }
}

TEST(motion, ExamplesOfTheEdges)
{
    motion zoomInLeft;
    zoomInLeft.setProperties({{EffectKeys::motionType(), 32}, {EffectKeys::motionDirection(), 8}});
    zoomInLeft.setProgress(0.0f);
    motion::renderParams p = zoomInLeft.computeParams();
    // The whole picture at the start...
    EXPECT_EQ(p.m11, 1.0f);
    EXPECT_EQ(p.m22, 1.0f);
    EXPECT_EQ(p.m31, 0.0f);
    // ...enlarged 1.1 times about the middle of its left edge at the end.
    zoomInLeft.setProgress(1.0f);
    p = zoomInLeft.computeParams();
    EXPECT_FLOAT_EQ(p.m11, 1.0f / 1.1f);
    EXPECT_EQ(p.refx, 0.0f);
    EXPECT_EQ(p.refy, 0.5f);

    motion panRight;
    panRight.setProperties({{EffectKeys::motionType(), 128}, {EffectKeys::motionDirection(), 8}});
    panRight.setProgress(0.5f);
    p = panRight.computeParams();
    EXPECT_EQ(p.m31, 0.0f);
    panRight.setProgress(0.0f);
    p = panRight.computeParams();
    const float tx = -(0.1f * 0.5f) / 1.1f;
    EXPECT_NEAR(p.m31, tx / 1.1f, 1e-7f);
}

TEST(motion, ConflictingFlagsAndOutOfRangeProgress)
{
    motion m;
    // Right wins over left for a zoom, left wins over right for a pan; bottom wins over top in both.
    m.setProperties({{EffectKeys::motionType(), 32}, {EffectKeys::motionDirection(), 2 | 8 | 1 | 16}});
    m.setProgress(1.0f);
    EXPECT_EQ(m.computeParams().refx, 1.0f);
    EXPECT_EQ(m.computeParams().refy, 1.0f);
    m.setProperties({{EffectKeys::motionType(), 128}, {EffectKeys::motionDirection(), 2 | 8 | 1 | 16}});
    EXPECT_GT(m.computeParams().m31, 0.0f);
    EXPECT_LT(m.computeParams().m32, 0.0f);

    m.setProgress(1.5f);
    EXPECT_EQ(m.progress(), 1.0f);
    m.setProgress(-0.1f);
    EXPECT_EQ(m.progress(), 1.0f);

    motion none;
    none.setProperties({});
    none.setProgress(0.3f);
    // No kind: a still picture at the zoom of 1.1 about the centre.
    EXPECT_FLOAT_EQ(none.computeParams().m11, 1.0f / 1.1f);
    EXPECT_EQ(none.computeParams().m31, 0.0f);
}

TEST(motion, DrawsThePictureThroughItsMatrix)
{
    const QSize size(40, 24);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = gradientPicture(size);
    auto input = gl.upload(picture);
    const CpuPicture cpu(picture);

    const struct
    {
        unsigned type, flags;
        float progress;
    } cases[] = {{32, 8, 1.0f}, {128, 8, 0.0f}, {64, 2, 0.3f}, {128, 16, 1.0f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.flags));
        motion m(motion::shaderId());
        m.setProperties({{EffectKeys::motionType(), c.type}, {EffectKeys::motionDirection(), c.flags}});
        m.setProgress(c.progress);
        const QImage out = applyEffect(gl, m, {input.get()}, size);
        const motion::renderParams p = m.params();
        const QImage expected = evaluate(size, [&](float u, float v) {
            const float x = u - p.refx, y = v - p.refy;
            return cpu.sample(x * p.m11 + y * p.m21 + p.m31 + p.refx, x * p.m12 + y * p.m22 + p.m32 + p.refy);
        });
        EXPECT_LE(compare(out, expected, 2).maxDifference, 2);
    }
}
