// Cross Zoom mixes the two pictures once and blurs the mix. The picture must stay the one the
// single-pass shader drew (kept as a fixture), which mixed at each of its 26 taps, on pictures with
// fine detail; the mix target goes back to the pool.

#include "render/crosszoom.h"

#include "platform/gpu/gputexture.h"
#include "render/clipproperties1.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/rendertargetpool.h"
#include "tests/render/fixtureshader.h"
#include "tests/support/glcontext.h"

#include <QRandomGenerator>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Fine detail, different in the two pictures, from a seeded generator.
QImage detailedPicture(const QSize &size, quint32 seed)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(int(random.bounded(256)), (x * 7 + y * 3) % 256, (x / 4 + y / 4) % 2 * 200));
    return picture;
}

class CrossZoomPicture : public testing::TestWithParam<float>
{
};

TEST_P(CrossZoomPicture, MatchesTheSinglePassShader)
{
    const float progress = GetParam();
    const QSize size(160, 90);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    auto outgoing = gl.upload(detailedPicture(size, 11));
    auto incoming = gl.upload(detailedPicture(size, 12));

    clipProperties1 block;
    block.progress = progress;
    const QImage expected = drawFixtureShader(gl, QStringLiteral("crosszoom-single-pass.shader"),
                                              {outgoing.get(), incoming.get()}, &block, sizeof block, size);
    ASSERT_FALSE(expected.isNull());

    auto target = gl.createTarget(size);
    effectBuilder builder(crossZoom::shaderId());
    builder.setProperties({}, 0, progress);
    gpu::Texture *inputs[] = {outgoing.get(), incoming.get()};
    ASSERT_TRUE(SUCCEEDED(builder.apply(gl.engine(), inputs, 2, target.get(), true)));
    gl.engine()->flush();
    const QImage actual = gl.readBack(target.get());

    // The mix is kept in 8 bits between the passes: half a level at most, averaged by the blur.
    EXPECT_LE(kvtest::maxChannelDifference(actual, expected), 1) << "at " << progress;
    // The target taken for the mix is back in the pool.
    EXPECT_EQ(gl.engine()->targetPool()->liveCount(), gl.engine()->targetPool()->freeCount());
}

// Both ends (no mix), just inside them (a mix of almost one picture), and the strongest blur.
INSTANTIATE_TEST_SUITE_P(Progress, CrossZoomPicture, testing::Values(0.0f, 0.02f, 0.3f, 0.5f, 0.77f, 0.99f, 1.0f));

TEST(CrossZoom, PerFrameValuesFollowTheFormula)
{
    EXPECT_EQ(crossZoom::dissolveAt(0.0f), 0.0f);
    EXPECT_EQ(crossZoom::dissolveAt(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(crossZoom::dissolveAt(0.5f), 0.5f);
    EXPECT_NEAR(crossZoom::dissolveAt(0.25f), 0.5f * std::exp2(-5.0f), 1e-7f);
    EXPECT_NEAR(crossZoom::strengthAt(0.5f), 0.4f, 1e-6f);
    EXPECT_NEAR(crossZoom::strengthAt(0.0f), 0.0f, 1e-7f);
}

} // namespace
