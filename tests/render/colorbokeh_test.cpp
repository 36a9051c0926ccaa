// Color Bokeh computes its discs once per frame on the CPU. The picture must stay the one the
// per-pixel shader drew (kept as a fixture), which computed every disc at every pixel.

#include "render/colorbokeh.h"

#include "render/clipproperties1.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "tests/render/cpupicture.h"
#include "tests/render/fixtureshader.h"
#include "tests/support/glcontext.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct BokehCase
{
    QSize size;
    std::uint32_t timeMs;
};

class ColorBokehPicture : public testing::TestWithParam<BokehCase>
{
};

TEST_P(ColorBokehPicture, MatchesThePerPixelShader)
{
    const BokehCase &c = GetParam();
    kvtest::GlContext gl(c.size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = gradientPicture(c.size);
    auto input = gl.upload(picture);

    clipProperties1 block;
    block.txsize[0] = float(c.size.width());
    block.txsize[1] = float(c.size.height());
    block.dummy3 = c.timeMs;
    const QImage expected = drawFixtureShader(gl, QStringLiteral("colorbokeh-per-pixel.shader"), {input.get()}, &block,
                                              sizeof block, c.size);
    ASSERT_FALSE(expected.isNull());

    auto target = gl.createTarget(c.size);
    effectBuilder builder(colorBokeh::shaderId());
    builder.setProperties({{EffectKeys::timeMs(), c.timeMs}}, 0, 0.0f);
    gpu::Texture *inputs[] = {input.get()};
    ASSERT_TRUE(SUCCEEDED(builder.apply(gl.engine(), inputs, 1, target.get(), true)));
    gl.engine()->flush();
    const QImage actual = gl.readBack(target.get());

    // The discs' terms in the CPU's single precision instead of the GPU's: a hair at a disc's edge.
    const PictureDifference difference = compare(actual, expected, 2);
    EXPECT_LE(difference.overTolerance, 0.001) << "largest difference " << difference.maxDifference;
    if (c.timeMs > 0) { // the discs are there at all
        EXPECT_GT(kvtest::maxChannelDifference(expected, picture), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(SizesAndTimes, ColorBokehPicture,
                         testing::Values(BokehCase{QSize(192, 108), 0}, BokehCase{QSize(192, 108), 5000},
                                         BokehCase{QSize(320, 180), 61234}, BokehCase{QSize(108, 192), 2500}));

TEST(ColorBokeh, DarkDiscsAndDiscsOutsideThePictureAreLeftOut)
{
    // At time 0 every disc is dark (1 - cos 0).
    EXPECT_EQ(colorBokeh::discsAt(0, 16.0f / 9.0f).count, 0u);
    const colorBokeh::Block block = colorBokeh::discsAt(5000, 16.0f / 9.0f);
    EXPECT_GT(block.count, 0u);
    EXPECT_LE(block.count, std::uint32_t(colorBokeh::DiscCount));
    for (std::uint32_t i = 0; i < block.count; ++i) {
        const colorBokeh::Disc &disc = block.discs[i];
        EXPECT_GT(disc.colour[0] + disc.colour[1] + disc.colour[2], 0.0f);
        EXPECT_GT(disc.inverseFalloff, 0.0f);
    }
}

// A pixel measures only its cell's discs: every disc that lights a point must be in that point's
// cell; and no disc that lights nothing is carried at all (it would only cost time).
TEST(ColorBokeh, EveryLitPointFindsItsDiscsInItsCell)
{
    for (const float aspect : {16.0f / 9.0f, 9.0f / 16.0f, 1.0f}) {
        for (const std::uint32_t timeMs : {2500u, 5000u, 61234u, 400000u}) {
            const colorBokeh::Block block = colorBokeh::discsAt(timeMs, aspect);
            std::uint32_t used = 0;
            // Eight points a cell's side, its corners included.
            const int steps = colorBokeh::GridColumns * 8;
            for (int y = 0; y <= steps; ++y) {
                for (int x = 0; x <= steps; ++x) {
                    const float u = float(x) / steps;
                    const float v = float(y) / steps;
                    const int column = std::min(int(u * colorBokeh::GridColumns), colorBokeh::GridColumns - 1);
                    const int row = std::min(int(v * colorBokeh::GridRows), colorBokeh::GridRows - 1);
                    const std::uint32_t cell = block.cells[row * colorBokeh::GridColumns + column];
                    const float qx = (2.0f * u - 1.0f) * aspect;
                    const float qy = 2.0f * v - 1.0f;
                    for (std::uint32_t i = 0; i < block.count; ++i) {
                        const colorBokeh::Disc &disc = block.discs[i];
                        const float distance = std::hypot(qx - disc.centre[0], qy - disc.centre[1]);
                        if ((distance - disc.inner) * disc.inverseFalloff < 1.0f) {
                            EXPECT_TRUE(cell & (1u << i))
                                << "disc " << i << " at " << u << ", " << v << ", time " << timeMs;
                            used |= 1u << i;
                        }
                    }
                }
            }
            // Every disc the block keeps lights some point, so each is in some cell.
            std::uint32_t inCells = 0;
            for (const std::uint32_t cell : block.cells)
                inCells |= cell;
            EXPECT_EQ(inCells, used) << "time " << timeMs;
        }
    }
}

} // namespace
