// The engine's quad on the headless context: exact copies, the viewport, and premultiplied "over".

#include "platform/gpu/gpu.h"
#include "render/dxengine.h"
#include "render/shadercache.h"
#include "tests/support/glcontext.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const char *copyShader = "BF42DF943DCD47DEA33B6DA0A0C00B8C";

// Every pixel different, and no symmetry, so that a flip or a shift shows.
QImage asymmetricPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(10 + 20 * x, 5 + 40 * y, (x * 7 + y * 13) % 256, 255));
    return image;
}

} // namespace

TEST(GpuDisplay, OpensHeadlessWithoutAWindowSystem)
{
    gpu::Display *display = gpu::Display::instance();
    ASSERT_NE(display, nullptr);
    // Mesa offers the surfaceless platform; the fallbacks are for drivers that do not.
    EXPECT_EQ(display->platform(), gpu::Display::Platform::Surfaceless);
    HRESULT hr = E_FAIL;
    auto device = gpu::Device::create(&hr);
    ASSERT_TRUE(SUCCEEDED(hr));
    ASSERT_NE(device, nullptr);
    EXPECT_GE(device->majorVersion() * 10 + device->minorVersion(), 33);
    EXPECT_FALSE(device->renderer().isEmpty());
    // Creating a device leaves the calling thread as it found it.
    EXPECT_FALSE(device->isCurrent());
}

TEST(DxEngine, CopyShaderReproducesThePictureExactly)
{
    kvtest::GlContext gl(QSize(7, 5));
    ASSERT_TRUE(gl.isValid());
    const QImage picture = asymmetricPicture(QSize(7, 5));
    auto input = gl.upload(picture);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(gl.readBack(input.get()), picture);
    const QImage copied = gl.render(copyShader, {input.get()}, nullptr, 0, picture.size());
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied, picture);
}

TEST(DxEngine, DestinationRectangleIsAFractionOfTheTarget)
{
    kvtest::GlContext gl(QSize(8, 4));
    ASSERT_TRUE(gl.isValid());
    const QImage white = kvtest::solidImage(QSize(8, 4), 0xffffffff);
    auto input = gl.upload(white);
    auto target = gl.createTarget(QSize(8, 4));
    std::shared_ptr<gpu::Shader> shader;
    ASSERT_EQ(gl.engine()->shaderCache()->shader(copyShader, shader), S_OK);
    gl.engine()->setPixelShader(shader.get());
    gpu::Texture *inputs[] = {input.get()};
    gl.engine()->setPixelResources(inputs, 1);
    // The right half, top row only: x from 4 to 8, y from 0 to 1 (v = 0 is memory row 0).
    ASSERT_EQ(gl.engine()->draw(target.get(), true, QRectF(0.5, 0.0, 0.5, 0.25)), S_OK);
    const QImage out = gl.readBack(target.get());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const QRgb expected = (x >= 4 && y == 0) ? 0xffffffff : 0x00000000;
            EXPECT_EQ(out.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(DxEngine, FractionalViewportCoversPixelsWhoseCentresItHolds)
{
    kvtest::GlContext gl(QSize(10, 1));
    ASSERT_TRUE(gl.isValid());
    auto input = gl.upload(kvtest::solidImage(QSize(1, 1), 0xffffffff));
    auto target = gl.createTarget(QSize(10, 1));
    std::shared_ptr<gpu::Shader> shader;
    ASSERT_EQ(gl.engine()->shaderCache()->shader(copyShader, shader), S_OK);
    gl.engine()->setPixelShader(shader.get());
    gpu::Texture *inputs[] = {input.get()};
    gl.engine()->setPixelResources(inputs, 1);
    // Mirrored, a one-pixel picture reads the same everywhere, also at the quad's edges.
    gl.engine()->setSamplers(dxbaseengine::MirrorSampler);
    // From 2.4 to 6.6: the centres 2.5 .. 6.5 are inside, 1.5 and 7.5 are not.
    gl.engine()->setViewport(QRectF(2.4, -1.0, 4.2, 3.0));
    ASSERT_EQ(gl.engine()->drawQuad(target.get(), true), S_OK);
    const QImage out = gl.readBack(target.get());
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(qAlpha(out.pixel(x, 0)), (x >= 2 && x <= 6) ? 255 : 0) << x;
}

TEST(DxEngine, BlendsPremultipliedOverOntoTransparentBlack)
{
    kvtest::GlContext gl(QSize(2, 2));
    ASSERT_TRUE(gl.isValid());
    std::shared_ptr<gpu::Shader> shader;
    ASSERT_EQ(gl.engine()->shaderCache()->shader(copyShader, shader), S_OK);
    auto target = gl.createTarget(QSize(2, 2));
    const auto drawOver = [&](QRgb premultiplied, bool clear) {
        auto input = gl.upload(kvtest::solidImage(QSize(2, 2), premultiplied));
        gl.engine()->setPixelShader(shader.get());
        gpu::Texture *inputs[] = {input.get()};
        gl.engine()->setPixelResources(inputs, 1);
        return gl.engine()->draw(target.get(), clear);
    };
    // Onto the cleared target the premultiplied source arrives unchanged.
    ASSERT_EQ(drawOver(qRgba(100, 40, 20, 128), true), S_OK);
    EXPECT_EQ(gl.readBack(target.get()).pixel(1, 1), qRgba(100, 40, 20, 128));
    // Then a second layer: out = src + dst * (1 - src.a), per channel, alpha included.
    ASSERT_EQ(drawOver(qRgba(0, 60, 0, 64), false), S_OK);
    const QRgb result = gl.readBack(target.get()).pixel(0, 0);
    const double keep = 1.0 - 64.0 / 255.0;
    EXPECT_NEAR(qRed(result), 100 * keep, 1.0);
    EXPECT_NEAR(qGreen(result), 60 + 40 * keep, 1.0);
    EXPECT_NEAR(qBlue(result), 20 * keep, 1.0);
    EXPECT_NEAR(qAlpha(result), 64 + 128 * keep, 1.0);
}

TEST(DxEngine, ClearingDrawOverTheWholeTargetLeavesOnlyWhatItDraws)
{
    kvtest::GlContext gl(QSize(2, 1));
    ASSERT_TRUE(gl.isValid());
    std::shared_ptr<gpu::Shader> shader;
    ASSERT_EQ(gl.engine()->shaderCache()->shader(copyShader, shader), S_OK);
    auto target = gl.createTarget(QSize(2, 1));
    const auto draw = [&](const QImage &picture, const QRectF &destination) {
        auto input = gl.upload(picture);
        gl.engine()->setPixelShader(shader.get());
        gpu::Texture *inputs[] = {input.get()};
        gl.engine()->setPixelResources(inputs, 1);
        return gl.engine()->draw(target.get(), true, destination);
    };
    QImage picture(2, 1, QImage::Format_ARGB32_Premultiplied);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(1, 0, qRgba(30, 60, 10, 128));
    // Over an opaque red frame, a clearing draw whose quad covers the target (exactly, or past its
    // edges) leaves the picture itself: nothing of the red, the transparent pixel included.
    for (const QRectF &destination : {QRectF(), QRectF(-0.25, -0.5, 1.5, 2.0)}) {
        ASSERT_EQ(draw(kvtest::solidImage(QSize(2, 1), 0xffff0000), QRectF()), S_OK);
        ASSERT_EQ(draw(picture, destination), S_OK);
        const QImage out = gl.readBack(target.get());
        if (destination.isNull()) {
            EXPECT_EQ(out.pixel(0, 0), qRgba(0, 0, 0, 0));
            EXPECT_EQ(out.pixel(1, 0), qRgba(30, 60, 10, 128));
        } else {
            for (int x = 0; x < 2; ++x)
                EXPECT_LE(qRed(out.pixel(x, 0)), qGreen(out.pixel(x, 0))) << x;
        }
    }
}

TEST(DxEngine, DrawWithoutTargetFailsAndWithoutPixelShaderStillClears)
{
    kvtest::GlContext gl(QSize(2, 2));
    ASSERT_TRUE(gl.isValid());
    EXPECT_EQ(gl.engine()->draw(nullptr, true), E_INVALIDARG);
    auto target = gl.upload(kvtest::solidImage(QSize(2, 2), 0xffffffff));
    gl.engine()->setPixelShader(nullptr);
    EXPECT_TRUE(FAILED(gl.engine()->draw(target.get(), true)));
    EXPECT_EQ(gl.readBack(target.get()).pixel(0, 0), 0u);
}
