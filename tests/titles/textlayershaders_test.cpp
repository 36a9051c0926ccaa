// Every text layer shader drawn on the headless GL context and compared with the same formula
// evaluated on the CPU at chosen pixels. Tolerance: 2 levels of 255 per channel (8-bit targets and
// the GPU's single precision), unless a case states otherwise.
#include "tests/support/glcontext.h"

#include <QColor>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// The std140 block every effect shader reads, byte for byte.
struct ClipProperties1
{
    // The members fill whole groups of 16 bytes, so the four-float arrays fall on the 16-byte
    // boundaries std140 asks for without padding: ucolor at 32, area at 64, transform at 112. A
    // new member has to keep this grouping.
    float txsize[2] = {0, 0};
    float aux[2] = {0, 0};
    float posProp5 = 0, posProp6 = 0;
    uint32_t direction = 0;
    float progress = 0;
    float ucolor[4] = {0, 0, 0, 1};
    float ucolor2[4] = {0, 0, 0, 1};
    // Left, top, right and bottom as fractions of the picture, with y counted downwards; the
    // default covers all of it.
    float area[4] = {0, 0, 1, 1};
    // The dummy members do carry parameters for some shaders: the vignette test passes its radius
    // in dummy1 and the texture blend test its strength in dummy2.
    uint32_t blendmode = 0, dummy1 = 0, dummy2 = 0, dummy3 = 0;
    float gradient_param[4] = {0, 0, 0, 0};
    // Offset x, offset y, scale and angle in degrees. The default leaves the picture as it is.
    float transform[4] = {0, 0, 1, 0};
    // Contrast, brightness, hue in degrees and saturation. Zero is neutral for the first three,
    // but zero saturation means grey.
    float color_settings[4] = {0, 0, 0, 0};
};
// Catches a change of the total size only; swapping two members of equal size would still compile.
static_assert(sizeof(ClipProperties1) == 144, "the std140 layout of clipProperties1");

constexpr int kTolerance = 2;

struct Rgba
{
    double r, g, b, a; // 0..1, premultiplied as stored
};

Rgba at(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return {qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0, qAlpha(p) / 255.0};
}

// Clamps before rounding, so a formula that goes beyond 1 is compared as the full level 255, which
// is what an 8-bit target can hold. For example, 0.5 gives 127.5 and rounds to 128.
int level(double v)
{
    return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

void expectPixel(const QImage &out, int x, int y, const Rgba &expected, int tolerance = kTolerance)
{
    const QRgb p = out.pixel(x, y);
    EXPECT_NEAR(qRed(p), level(expected.r), tolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(qGreen(p), level(expected.g), tolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(qBlue(p), level(expected.b), tolerance) << "blue at " << x << "," << y;
    EXPECT_NEAR(qAlpha(p), level(expected.a), tolerance) << "alpha at " << x << "," << y;
}

// Opaque pixels of varied colour, no two alike.
QImage opaquePicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba((x * 37 + 11) % 256, (y * 53 + 7) % 256, (x * 13 + y * 29) % 256, 255));
    return image;
}

// Premultiplied pixels with varied alpha.
QImage translucentPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            // The colours are scaled by the alpha, so none of them exceeds it, as premultiplied
            // storage requires. Pixel (3, 2) gets alpha 127, red 127 * 21 / 255 = 10, green 127 *
            // 22 / 255 = 10 and blue 63; pixel (0, 0) is fully transparent.
            const int a = (x * 31 + y * 17) % 256;
            image.setPixel(x, y, qRgba(a * ((x * 7) % 256) / 255, a * ((y * 11) % 256) / 255, a / 2, a));
        }
    return image;
}

// Texture coordinate of the centre of pixel x in a row of w pixels, where the GPU evaluates a
// fragment: pixel 0 of 40 is at 0.0125, not 0.
double u(int x, int w)
{
    return (x + 0.5) / w;
}

class TextLayerShaders : public ::testing::Test
{
protected:
    // Uploads the pictures in the given order and renders one pass with the shader named by id. It
    // takes one or two pictures: any count other than one reads both inputs[0] and inputs[1]. A
    // null result is reported here, but the test goes on.
    QImage draw(const char *id, std::initializer_list<const QImage *> pictures, const ClipProperties1 &block,
                const QSize &size)
    {
        // Holds the textures until the render call has returned, since inputs has only raw
        // pointers to them.
        std::vector<std::shared_ptr<gpu::Texture>> uploaded;
        std::vector<gpu::Texture *> inputs;
        for (const QImage *picture : pictures) {
            uploaded.push_back(m_gl.upload(*picture));
            inputs.push_back(uploaded.back().get());
        }
        QImage out;
        if (inputs.size() == 1)
            out = m_gl.render(QString::fromLatin1(id), {inputs[0]}, &block, sizeof block, size);
        else
            out = m_gl.render(QString::fromLatin1(id), {inputs[0], inputs[1]}, &block, sizeof block, size);
        EXPECT_FALSE(out.isNull()) << id;
        return out;
    }

    // A new fixture, and with it a new context object, is made for each test. The tests assert
    // isValid() before they draw anything.
    kvtest::GlContext m_gl;
};

} // namespace

TEST_F(TextLayerShaders, FadeScalesAllChannels)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage in = translucentPicture(size);
    ClipProperties1 block;
    block.progress = 0.4f;
    const QImage out = draw("0B38993E67A14998AFD3A0B328F3EB54", {&in}, block, size);
    for (int y = 0; y < size.height(); y += 3)
        for (int x = 0; x < size.width(); x += 5) {
            // The pixels are premultiplied, so fading multiplies alpha and colours by the same
            // progress: alpha 200 becomes 80 at 0.4.
            const Rgba c = at(in, x, y);
            expectPixel(out, x, y, {c.r * 0.4, c.g * 0.4, c.b * 0.4, c.a * 0.4});
        }
}

TEST_F(TextLayerShaders, GradientMapByLuma)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage in = translucentPicture(size);
    ClipProperties1 block;
    const QColor dark(QStringLiteral("#4BAAA7")), light(QStringLiteral("#580B47"));
    const float c1[4] = {float(dark.redF()), float(dark.greenF()), float(dark.blueF()), 1};
    const float c2[4] = {float(light.redF()), float(light.greenF()), float(light.blueF()), 1};
    std::copy(c1, c1 + 4, block.ucolor);
    std::copy(c2, c2 + 4, block.ucolor2);
    const QImage out = draw("630FFB4E10014A18B03E4B4D10643C54", {&in}, block, size);
    for (int y = 0; y < size.height(); y += 3)
        for (int x = 0; x < size.width(); x += 4) {
            const Rgba c = at(in, x, y);
            // The luma is taken from the premultiplied colour without dividing by alpha, so a
            // translucent pixel maps closer to the first colour than an opaque one of the same hue
            // would.
            const double l = 0.3 * c.r + 0.59 * c.g + 0.11 * c.b;
            // Luma 0 gives the first colour and luma 1 the second, then alpha is applied again. An
            // opaque pixel of luma 0.5 gets a red halfway between 75 and 88.
            const auto mapped = [&](int i) { return (c1[i] + l * (c2[i] - c1[i])) * c.a; };
            expectPixel(out, x, y, {mapped(0), mapped(1), mapped(2), c.a});
        }
}

TEST_F(TextLayerShaders, TextureFillTakesTheTextShape)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage text = translucentPicture(size);
    const QImage texture = opaquePicture(size);
    ClipProperties1 block;
    block.ucolor[0] = 0.2f;
    block.ucolor[1] = 0.0f;
    block.ucolor[2] = 0.1f;
    const QImage out = draw("C34D9C5A61CC423C9BFD2E33D915F554", {&text, &texture}, block, size);
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 3) {
            const double a = at(text, x, y).a;
            const Rgba t = at(texture, x, y);
            // Only the alpha of the text picture matters; its colours are replaced. The constant
            // colour is added and scaled by the same alpha: texture red 0.6 at alpha 0.5 gives 0.3
            // + 0.1 = 0.4. Sums above 1 are clamped in level().
            expectPixel(out, x, y, {t.r * a + 0.2 * a, t.g * a, t.b * a + 0.1 * a, a});
        }
}

TEST_F(TextLayerShaders, DisplacementShiftsByTheGreenOfTheSecondPicture)
{
    ASSERT_TRUE(m_gl.isValid());
    // With 256 columns the red level equals the column number, so the drawn red tells directly
    // which position was read.
    const QSize size(256, 4);
    QImage ramp(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            ramp.setPixel(x, y, qRgba(x, 0, 0, 255));
    const QImage green = kvtest::solidImage(size, qRgba(0, 255, 0, 255));
    ClipProperties1 block;
    block.progress = 0.5f;
    const QImage out = draw("BD419152F8FE403F8F334567B73A4084", {&ramp, &green}, block, size);
    // Read 0.002 of the width (0.512 pixels) to the right: between two ramp levels.
    for (int x : {10, 100, 200})
        expectPixel(out, x, 1, {(x + 0.512) / 255.0, 0, 0, 1}, 1);
}

TEST_F(TextLayerShaders, VignetteDarkensTheEdges)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(40, 40);
    const QImage white = kvtest::solidImage(size, 0xffffffff);
    for (uint32_t radius : {0u, 100u}) {
        ClipProperties1 block;
        block.progress = 0.75f;
        block.dummy1 = radius;
        const QImage out = draw("0652B964E4254FE2B19CE05A27C8EC93", {&white}, block, size);
        // A radius of 0 selects the default 0.65; other values are fractions of 255, so 100 stands
        // for about 0.39.
        const double r0 = radius == 0 ? 0.65 : radius / 255.0;
        for (const QPoint &p : {QPoint(20, 20), QPoint(0, 0), QPoint(35, 20), QPoint(5, 30), QPoint(30, 2)}) {
            const double r = std::hypot(u(p.x(), 40) - 0.5, u(p.y(), 40) - 0.5);
            // A smoothstep over the 0.2 inside the radius: full brightness up to r0 - 0.2, darkest
            // from r0 outwards. At the corner pixel r is about 0.69, so w is 0 and v = 1 - 0.75 =
            // 0.25; next to the centre w is 1 and white stays white.
            const double t = std::clamp((r0 - r) / 0.2, 0.0, 1.0);
            const double w = t * t * (3 - 2 * t);
            const double v = 1 + 0.75 * (w - 1);
            expectPixel(out, p.x(), p.y(), {v, v, v, 1});
        }
    }
}

TEST_F(TextLayerShaders, RevealUncoversFromTheEdgeInsideTheArea)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(40, 8);
    const QImage in = opaquePicture(size);
    for (uint32_t direction : {1u, 4u, 5u}) {
        ClipProperties1 block;
        block.progress = 0.5f;
        block.direction = direction;
        const float area[4] = {0.2f, 0.25f, 1.0f, 1.0f};
        std::copy(area, area + 4, block.area);
        const QImage out = draw("30B69EFF4DDE43EB8D9FA8EC32C49E22", {&in}, block, size);
        // Bit 4 uncovers from the right only while bit 1 is clear, so direction 5 behaves like 1.
        const bool fromRight = (direction & 4) && !(direction & 1);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const double ux = u(x, 40), vy = u(y, 8);
                const bool inside = ux >= 0.2 && ux <= 1.0 && vy >= 0.25 && vy <= 1.0;
                // Half of the area's width of 0.8 is 0.4, which puts the moving edge at 0.6 from
                // either side. Columns 8 to 23 show from the left and 24 to 39 from the right. No
                // pixel centre lies on an edge, so the pixels can be compared exactly.
                const bool shown = fromRight ? ux >= 1.0 - 0.4 : ux <= 0.2 + 0.4;
                EXPECT_EQ(out.pixel(x, y), inside && shown ? in.pixel(x, y) : 0u)
                    << "direction " << direction << " at " << x << "," << y;
            }
    }
}

TEST_F(TextLayerShaders, InversionInsideTheArea)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage in = translucentPicture(size);
    ClipProperties1 block;
    block.progress = 1.0f;
    block.area[2] = 0.5f; // the left half
    const QImage out = draw("6E8E6437D00F42E2976F70642351D941", {&in}, block, size);
    for (int y = 0; y < size.height(); y += 3)
        for (int x = 0; x < size.width(); ++x) {
            const Rgba c = at(in, x, y);
            // Inverting a premultiplied colour subtracts it from alpha, not from 1: red 50 at
            // alpha 200 becomes 150. Column 7 has its centre at 0.469 and column 8 at 0.531, so
            // the area ends between them and the right half must stay unchanged.
            if (x < 8)
                expectPixel(out, x, y, {c.a - c.r, c.a - c.g, c.a - c.b, c.a});
            else
                EXPECT_EQ(out.pixel(x, y), in.pixel(x, y));
        }
}

// On linear ramps bilinear sampling is exact, so the source position shows in the colour.
TEST_F(TextLayerShaders, TransformScalesAndTurnsAboutTheAreaCentre)
{
    ASSERT_TRUE(m_gl.isValid());
    // The picture is square, so turning in texture coordinates, as the formula below does, is also
    // a true rotation in pixels.
    const QSize size(32, 32);
    QImage ramp(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ramp.setPixel(x, y, qRgba(x * 8, y * 8, 0, 255));
    struct Case
    {
        float angle, scale, dx, dy;
    };
    for (const Case &c : {Case{0, 2, 0, 0}, Case{90, 1, 0, 0}, Case{30, 1.5f, 0.05f, -0.03f}}) {
        ClipProperties1 block;
        block.txsize[0] = 32;
        block.txsize[1] = 32;
        block.transform[0] = c.dx;
        block.transform[1] = c.dy;
        block.transform[2] = c.scale;
        block.transform[3] = c.angle;
        const QImage out = draw("944897F58A474D91B14D544AEA47E9BA", {&ramp}, block, size);
        const double a = c.angle * M_PI / 180.0;
        for (const QPoint &p : {QPoint(16, 16), QPoint(12, 18), QPoint(20, 11), QPoint(14, 14)}) {
            // Works backwards from the drawn pixel to the source: take off the offset and the
            // centre, turn, then divide by the scale. At scale 2 and angle 0, column 12 has dx =
            // -0.109375, so su = 0.4453125 and the expected red is (14.25 - 0.5) * 8 = 110.
            const double dx = u(p.x(), 32) - c.dx - 0.5, dy = u(p.y(), 32) - c.dy - 0.5;
            const double su = 0.5 + (dx * std::cos(a) + dy * std::sin(a)) / c.scale;
            const double sv = 0.5 + (-dx * std::sin(a) + dy * std::cos(a)) / c.scale;
            // Texel centres carry x * 8: the value at a texture position is (u * 32 - 0.5) * 8.
            expectPixel(out, p.x(), p.y(), {(su * 32 - 0.5) * 8 / 255.0, (sv * 32 - 0.5) * 8 / 255.0, 0, 1});
        }
    }
}

TEST_F(TextLayerShaders, ColourAdjustmentInsideTheArea)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage in = opaquePicture(size);
    struct Case
    {
        float contrast, brightness, hue, saturation;
    };
    for (const Case &c :
         {Case{0, 0, 0, 0.2f}, Case{0.3f, -0.1f, 0, 1}, Case{0, 0, 120, 1}, Case{0.1f, 0.1f, 45, 0.5f}}) {
        ClipProperties1 block;
        const float settings[4] = {c.contrast, c.brightness, c.hue, c.saturation};
        std::copy(settings, settings + 4, block.color_settings);
        block.area[1] = 0.5f; // the lower half
        const QImage out = draw("9DA3660AC2EE4A52837E265F1CFD3264", {&in}, block, size);
        // The hue turns the colour about the grey axis. Half the angle is used because w and s are
        // the parts of a unit quaternion, with s shared equally by the three channels.
        const double half = c.hue * M_PI / 360.0;
        const double w = std::cos(half), s = std::sin(half) / std::sqrt(3.0);
        // The three factors add up to 1, so greys keep their value. A hue of 120 gives w = s =
        // 0.5, hence d = 0, ma = 0 and mb = 1: red moves to green, green to blue and blue to red.
        const double d = 1 - 4 * s * s, ma = 2 * (s * s - s * w), mb = 2 * (s * s + s * w);
        for (int y = 0; y < size.height(); y += 2)
            for (int x = 0; x < size.width(); x += 3) {
                if (y < 4) {
                    EXPECT_EQ(out.pixel(x, y), in.pixel(x, y));
                    continue;
                }
                const Rgba p = at(in, x, y);
                // Rows (d, a, b), (b, d, a), (a, b, d) on the column vector rgb.
                double r = d * p.r + ma * p.g + mb * p.b;
                double g = mb * p.r + d * p.g + ma * p.b;
                double b = ma * p.r + mb * p.g + d * p.b;
                // Contrast stretches about the middle value 0.5, then brightness shifts: 0.7 with
                // contrast 0.3 and brightness -0.1 becomes 0.2 * 1.3 - 0.1 + 0.5 = 0.66. Nothing
                // is clamped here, so the luma below is taken from values that may lie outside 0
                // to 1.
                const auto cb = [&](double v) { return (v - 0.5) * (c.contrast + 1) + c.brightness + 0.5; };
                r = cb(r), g = cb(g), b = cb(b);
                const double luma = 0.2125 * r + 0.7154 * g + 0.0721 * b;
                // Saturation moves each channel between the luma at 0 and its own value at 1, and
                // has to come after the hue and contrast steps because it uses their results.
                expectPixel(out, x, y,
                            {luma + c.saturation * (r - luma), luma + c.saturation * (g - luma),
                             luma + c.saturation * (b - luma), 1});
            }
    }
}

// The cards start on the second picture and end on the first; in between both show.
TEST_F(TextLayerShaders, CardsTurnFromTheSecondPictureToTheFirst)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(64, 64);
    const QImage first = kvtest::solidImage(size, 0xffff0000);
    const QImage second = kvtest::solidImage(size, 0xff0000ff);
    // Counts exact matches only, so a pixel blended at a card's edge belongs to neither colour.
    const auto countOf = [](const QImage &image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == colour ? 1 : 0;
        return n;
    };
    ClipProperties1 block;
    block.progress = 0.0f;
    EXPECT_EQ(countOf(draw("95EDE888DF1D4B5C994A57DD2D0090FC", {&first, &second}, block, size), 0xff0000ffu), 64 * 64);
    block.progress = 1.0f;
    EXPECT_EQ(countOf(draw("95EDE888DF1D4B5C994A57DD2D0090FC", {&first, &second}, block, size), 0xffff0000u), 64 * 64);
    block.progress = 0.45f;
    const QImage mid = draw("95EDE888DF1D4B5C994A57DD2D0090FC", {&first, &second}, block, size);
    EXPECT_GT(countOf(mid, 0xffff0000u), 0);
    EXPECT_GT(countOf(mid, 0xff0000ffu), 0);
    // Squeezed cards at the right edge read a little of the transparent border: one column at most.
    EXPECT_GE(countOf(mid, 0xffff0000u) + countOf(mid, 0xff0000ffu), 64 * 63);
}

TEST_F(TextLayerShaders, LightPointsAddWarmLight)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(100, 50);
    // The input is transparent black, so the drawn colour is the added light alone; the expected
    // alpha stays 0 although the colours do not.
    const QImage black = kvtest::solidImage(size, 0x00000000);
    ClipProperties1 block;
    block.progress = 0.3f;
    const QImage out = draw("A6B493751A2849068A30910E6FB84F75", {&black}, block, size);
    const double lights[4][2] = {{0.3, 0.48}, {0.4, 0.5}, {0.5, 0.48}, {0.6, 0.48}};
    for (const QPoint &p : {QPoint(2, 2), QPoint(95, 45), QPoint(10, 40), QPoint(80, 5), QPoint(45, 24)}) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) {
            const double r = std::hypot(u(p.x(), 100) - lights[k][0], u(p.y(), 50) - lights[k][1]);
            const double h = u(p.x(), 100) - lights[k][0];
            // The first light has the steeper falloff, 160 against 130 for the other three, so it
            // fades over a shorter distance.
            const double g = k == 0 ? 100 + 200 * 0.3 : 100 + 100 * 0.3;
            // Each light adds a share that falls with the distance r, with a slight ripple that
            // follows the horizontal offset. The shares are summed before the warm tint of 1.4, 1
            // and 0.1 is applied.
            sum += (1 + 0.3 + 0.1 * r + 0.1 * std::sin(22 * (std::atan(h) + 0.1))) / (1 + r * g);
        }
        expectPixel(out, p.x(), p.y(), {1.4 * sum, sum, 0.1 * sum, 0});
    }
}

TEST_F(TextLayerShaders, TextureBlendMixesByMode)
{
    ASSERT_TRUE(m_gl.isValid());
    const QSize size(16, 8);
    const QImage picture = opaquePicture(size);
    QImage texture = translucentPicture(size);
    texture.setPixel(3, 3, 0); // fully transparent: the picture passes
    for (uint32_t mode : {3u, 9u, 10u}) {
        ClipProperties1 block;
        block.progress = 0.8f;
        block.blendmode = mode;
        block.dummy2 = 128;
        block.area[2] = 0.75f;
        const QImage out = draw("9C8590AD785743E19F499E8A961D2E1E", {&picture, &texture}, block, size);
        const double k = 128 / 255.0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); x += 2) {
                const Rgba s = at(picture, x, y);
                const Rgba f = at(texture, x, y);
                // The area ends at 0.75 * 16 = 12, so the columns from 12 on keep the picture. An
                // empty texel also leaves it unchanged, and both cases are compared exactly.
                if (x >= 12 || (x == 3 && y == 3) || texture.pixel(x, y) == 0) {
                    EXPECT_EQ(out.pixel(x, y), picture.pixel(x, y)) << mode << " at " << x << "," << y;
                    continue;
                }
                // Mode 3 multiplies, mode 9 screens and mode 10 lays the texture over the picture
                // by its alpha. The result is then mixed in by k, about 0.502, so k enters twice
                // in mode 10.
                const auto mix = [&](double sv, double fv) {
                    double r = 0;
                    switch (mode) {
                    case 3:
                        r = sv * fv;
                        break;
                    case 9:
                        r = 1 - (1 - sv) * (1 - fv);
                        break;
                    default:
                        r = sv * (1 - f.a * k) + fv * f.a * k;
                        break;
                    }
                    return sv * (1 - k) + r * k;
                };
                // Mode 10 has already used the texture's alpha in mix, so only progress weighs it
                // here. In mode 3 with s = 0.8, f = 0.5 and alpha 1, mix gives about 0.599 and the
                // output is 0.8 + 0.8 * (0.599 - 0.8) = 0.639.
                const double w = mode == 10 ? 0.8 : 0.8 * f.a;
                expectPixel(out, x, y,
                            {s.r + w * (mix(s.r, f.r) - s.r), s.g + w * (mix(s.g, f.g) - s.g),
                             s.b + w * (mix(s.b, f.b) - s.b), 1});
            }
    }
}
