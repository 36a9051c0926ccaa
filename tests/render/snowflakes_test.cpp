// Snowflakes places its flakes on the CPU and adds, per pixel, only the flakes of the pixel's cell.
// The picture must stay the one the per-pixel shader drew (kept as a fixture): every flake of the
// formula, evaluated at every pixel.

#include "render/snowflakes.h"

#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"
#include "render/clipproperties1.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "tests/support/glcontext.h"
#include "tests/support/testpaths.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// Red and green ramp up to 199 and blue is noise below 60. That leaves a bright flake room to
// raise blue by far more than the 100 levels the test looks for. The fixed seed 27 gives the same
// picture on each run.
QImage testPicture(const QSize &size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(27);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 200 / size.width(), y * 200 / size.height(), random.bounded(60)));
    }
    return picture;
}

// The flakes as the per-pixel shader drew them.
QImage perPixelReference(kvtest::GlContext &gl, gpu::Texture *input, std::uint32_t timeMs)
{
    // The shader comes from the fixture file. A file that does not open, a shader or target that
    // is not created, a failed buffer update or a failed draw all end in a null image, which the
    // test asserts against.
    QFile file(kvtest::testFixturesDir() + QStringLiteral("/shaders/snowflakes-per-pixel.shader"));
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    auto shader = gpu::Shader::create(gl.device(), gpu::ShaderStage::Pixel, file.readAll());
    auto target = gl.createTarget(input->size());
    if (!shader || !target)
        return QImage();
    clipProperties1 block;
    // dummy3 is the field through which the fixture shader gets the time in milliseconds.
    block.dummy3 = timeMs;
    std::shared_ptr<gpu::Buffer> buffer;
    if (FAILED(gl.engine()->updateConstantBuffer(&block, sizeof block, buffer)))
        return QImage();
    gl.engine()->setPixelShader(shader.get());
    gpu::Texture *inputs[] = {input};
    gl.engine()->setPixelResources(inputs, 1, 0);
    gpu::Buffer *buffers[] = {buffer.get()};
    gl.engine()->setPixelConstantBuffers(buffers, 1, 0);
    const HRESULT hr = gl.engine()->draw(target.get(), true);
    gl.engine()->flush();
    return FAILED(hr) ? QImage() : gl.readBack(target.get());
}

// Draws the same input and time through effectBuilder, so this is the picture under test and not
// the reference.
QImage cellReference(kvtest::GlContext &gl, gpu::Texture *input, std::uint32_t timeMs)
{
    auto target = gl.createTarget(input->size());
    effectBuilder builder(snowflakes::shaderId());
    builder.setProperties({{EffectKeys::timeMs(), timeMs}}, 0, 0.0f);
    gpu::Texture *inputs[] = {input};
    const HRESULT hr = builder.apply(gl.engine(), inputs, 1, target.get(), true);
    gl.engine()->flush();
    return FAILED(hr) ? QImage() : gl.readBack(target.get());
}

struct SnowCase
{
    QSize size;
    std::uint32_t timeMs;
};

class SnowflakesPicture : public testing::TestWithParam<SnowCase>
{
};

TEST_P(SnowflakesPicture, MatchesThePerPixelFormula)
{
    const SnowCase &c = GetParam();
    kvtest::GlContext gl(c.size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = testPicture(c.size);
    auto input = gl.upload(picture);

    // Both draws share one context, input texture and time, so a difference can only come from how
    // the flakes are computed.
    const QImage expected = perPixelReference(gl, input.get(), c.timeMs);
    const QImage actual = cellReference(gl, input.get(), c.timeMs);
    ASSERT_FALSE(expected.isNull());
    ASSERT_FALSE(actual.isNull());
    // The flakes are there at all: the picture got brighter.
    EXPECT_GT(kvtest::maxChannelDifference(expected, picture), 100);
    EXPECT_LE(kvtest::maxChannelDifference(actual, expected), 2);
}

INSTANTIATE_TEST_SUITE_P(SizesAndTimes, SnowflakesPicture,
                         testing::Values(SnowCase{QSize(320, 180), 0}, SnowCase{QSize(320, 180), 3000},
                                         SnowCase{QSize(960, 540), 12345}, SnowCase{QSize(180, 320), 777}));

TEST(SnowflakesCells, EveryFlakeFitsTheEntriesAndTheGridStaysSmall)
{
    for (const QSize size : {QSize(320, 180), QSize(1920, 1080), QSize(3840, 2160), QSize(1080, 1920)}) {
        // For 1920 × 1080 the lower bound is int(57.6) + 2 = 59, so the smallest multiple of 8
        // that passes is 64. Such a side gives 30 × 17 = 510 cells; the divisions round up so that
        // a partly covered cell at the right or bottom edge counts too.
        const int side = snowflakes::cellSide(size.width(), size.height());
        EXPECT_EQ(side % 8, 0);
        EXPECT_LE(((size.width() + side - 1) / side) * ((size.height() + side - 1) / side), snowflakes::MaxCells);
        // Two cells per direction at most: four entries per flake.
        EXPECT_GE(side, int(0.03 * size.width()) + 2);
    }
}

} // namespace
