// The two legacy effects: their shaders do not ship, so the draws report the missing shader; what
// they compute for those documents is checked on its own.

#include "render/directional.h"
#include "render/dxengine.h"
#include "render/transformation.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <QEasingCurve>
#include <gtest/gtest.h>

#include <cstring>

TEST(directional, AmountFollowsProgressAndTheMissingShaderIsReported)
{
    kvtest::GlContext gl(QSize(16, 16));
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(gradientPicture(QSize(16, 16)));
    auto target = gl.createTarget(QSize(16, 16));
    directional effect(QStringLiteral("directionalblur.hlsl"));
    effect.setProgress(0.25f);
    gpu::Texture *inputs[] = {input.get()};
    EXPECT_EQ(effect.apply(gl.engine(), inputs, 1, target.get(), true), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_EQ(effect.name(), "motion effect");
    EXPECT_EQ(effect.params().amount, 0.5f);
    EXPECT_EQ(effect.params().progress, 0.25f);
    EXPECT_EQ(effect.params().angle, 0.0f);
}

TEST(transformation, TurnsThroughTheWorldMatrixForOneDrawOnly)
{
    kvtest::GlContext gl(QSize(16, 16));
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(gradientPicture(QSize(16, 16)));
    auto target = gl.createTarget(QSize(16, 16));
    MatrixBuffer before = gl.engine()->matrices();

    transformation effect(QStringLiteral("powerwave.hlsl"));
    effect.setProgress(0.3f);
    gpu::Texture *inputs[] = {input.get()};
    EXPECT_EQ(effect.apply(gl.engine(), inputs, 1, target.get(), true), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_EQ(std::memcmp(&before, &gl.engine()->matrices(), sizeof(MatrixBuffer)), 0);

    float expected[16];
    transformation::edgeTurnMatrix(float(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(0.3)), expected);
    EXPECT_EQ(std::memcmp(expected, effect.block(), sizeof(expected)), 0);
    // Past half way (OutCubic(0.3) = 0.657) the turn is about the right edge: x = 1 stays put.
    const float x = 1.0f;
    const float outX = x * expected[0] + expected[12];
    const float outW = x * expected[3] + expected[15];
    EXPECT_NEAR(outX / outW, 1.0f, 1e-6f);
}
