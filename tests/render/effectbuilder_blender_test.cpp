// The "Blender" shader: fourteen blend modes of a fill colour or a two-colour gradient over the
// picture inside an area, weakened by dummy2 / 255 and faded in by progress times the fill's alpha.
// Each case renders a small gradient picture and compares with the CPU evaluation of the same
// mode at every pixel, within 2/255.

#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <QColor>
#include <QRectF>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const QSize kSize(40, 24);
const QString kBlender = QStringLiteral("{12945A11-8730-425A-BFE1-79ACA40E4432}");

// The components stay straight, not premultiplied; the blend formulas apply the alpha in w
// themselves.
QVector4D colorOf(const QColor &c)
{
    return QVector4D(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Hue, saturation and lightness all lie in 0..1. For (0.2, 0.6, 0.9) the lightness is 0.55, the
// saturation 0.7 / 0.9 = 0.778 and the hue (4 - 0.4 / 0.7) / 6 = 0.571.
QVector3D rgbToHsl(const QVector3D &c)
{
    const float mx = std::max({c.x(), c.y(), c.z()});
    const float mn = std::min({c.x(), c.y(), c.z()});
    const float l = (mx + mn) / 2;
    const float d = mx - mn;
    // Greys leave early: the hue would divide by a zero spread, and for black or white the
    // saturation's divisor would be zero too.
    if (d <= 0)
        return QVector3D(0, 0, l);
    const float s = (mx + mn) < 1 ? d / (mx + mn) : d / (2 - mx - mn);
    float h;
    if (mx == c.x())
        h = (c.y() - c.z()) / d;
    else if (mx == c.y())
        h = 2 + (c.z() - c.x()) / d;
    else
        h = 4 + (c.x() - c.y()) / d;
    h /= 6;
    // Reds with more blue than green give a negative hue, which wraps round: -1/6 becomes 5/6.
    h -= std::floor(h);
    return QVector3D(h, s, l);
}

// One channel as a function of hue: it rises from p to q over the first sixth, holds q up to a
// half, falls back by two thirds and then stays at p. Callers pass the hue shifted by a third
// either way, hence the wrap at the start.
float hueToChannel(float p, float q, float t)
{
    t -= std::floor(t);
    if (t < 1.0f / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5f)
        return q;
    if (t < 2.0f / 3)
        return p + (q - p) * (2.0f / 3 - t) * 6;
    return p;
}

QVector3D hslToRgb(const QVector3D &hsl)
{
    if (hsl.y() <= 0)
        return QVector3D(hsl.z(), hsl.z(), hsl.z());
    const float q = hsl.z() < 0.5f ? hsl.z() * (1 + hsl.y()) : hsl.z() + hsl.y() - hsl.z() * hsl.y();
    const float p = 2 * hsl.z() - q;
    return QVector3D(hueToChannel(p, q, hsl.x() + 1.0f / 3), hueToChannel(p, q, hsl.x()),
                     hueToChannel(p, q, hsl.x() - 1.0f / 3));
}

// Blends the picture's colour s with the fill f. Most modes ignore the fill's alpha and the
// strength k, which expectedBlend applies afterwards; only mode 10 uses k here.
QVector4D blendMode(int mode, const QVector4D &s, const QVector4D &f, float k)
{
    auto each = [&](auto op) { return QVector4D(op(s.x(), f.x()), op(s.y(), f.y()), op(s.z(), f.z()), 1.0f); };
    switch (mode) {
    case 0:
        return s;
    case 1:
        return each([](float a, float b) { return std::fabs(a - b); });
    case 2:
        return each([](float a, float b) { return a + b - 2 * a * b; });
    case 3:
        return each([](float a, float b) { return a * b; });
    case 4:
        // The test on b avoids a division by zero, and the maximum stops dark pixels going
        // negative: a = 0.3 with b = 0.5 gives 1 - 1.4, so 0.
        return each([](float a, float b) { return b > 0 ? std::max(1 - (1 - a) / b, 0.0f) : 0.0f; });
    case 5:
        return each([](float a, float b) { return std::min(a, b); });
    case 6:
        return each([](float a, float b) { return std::max(a, b); });
    case 7: {
        const QVector3D fr = f.toVector3D();
        const float spread = std::max({fr.x(), fr.y(), fr.z()}) - std::min({fr.x(), fr.y(), fr.z()});
        const float lightness = rgbToHsl(s.toVector3D()).z();
        // The bound lies just under one 8-bit step, 1/255, so an 8-bit fill takes this branch only
        // when its three channels are equal. Other fills lend their hue and saturation to the
        // picture's lightness.
        if (spread <= 1.0f / 256)
            return QVector4D(lightness, lightness, lightness, 1);
        const QVector3D fh = rgbToHsl(fr);
        return QVector4D(hslToRgb(QVector3D(fh.x(), fh.y(), lightness)), 1);
    }
    case 8: {
        // The floor of 1/256 keeps a fully transparent colour from dividing by zero.
        const QVector3D ss = s.toVector3D() / std::max(s.w(), 1.0f / 256);
        const QVector3D fs = f.toVector3D() / std::max(f.w(), 1.0f / 256);
        const float alpha = std::max(s.w(), f.w());
        return QVector4D(alpha * (ss + f.w() * (fs - ss)), alpha);
    }
    case 9:
        return each([](float a, float b) { return 1 - (1 - a) * (1 - b); });
    case 10:
        return QVector4D(s.toVector3D() * (1 - f.w() * k) + f.toVector3D() * f.w() * k, 1);
    case 11:
        // Left unclamped on purpose of the later fade: a = b = 0.2 gives -0.6, and at a weight of
        // 0.75 the pixel becomes -0.4, stored as 0. Clamping here first would give 0.05.
        return each([](float a, float b) { return a + b - 1; });
    case 12:
        return each([](float a, float b) { return std::min(a + b, 1.0f); });
    case 13:
        return each([](float a, float b) { return a < 0.5f ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b); });
    default:
        return QVector4D(0, 0, 0, 1);
    }
}

struct BlendCase
{
    int mode;
    QColor color;
    int strength; // dummy2
    float progress;
    bool gradient;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BlendCase.
void PrintTo(const BlendCase &c, std::ostream *os)
{
    *os << "mode " << c.mode << (c.gradient ? " gradient" : "");
}

QVector4D expectedBlend(const CpuPicture &picture, const BlendCase &c, const QRectF &area, float u, float v)
{
    const QVector4D s = picture.sample(u, v);
    // No pixel centre falls on the edge of the test's area, so rounding can't decide a pixel: on
    // the 40 x 24 picture, columns 4 to 35 and rows 2 to 19 are inside.
    if (u < area.left() || v < area.top() || u > area.right() || v > area.bottom())
        return s;
    QVector4D f = colorOf(c.color);
    if (c.gradient) {
        // This colour, the 30 degrees and the stops 0.3 and 0.7 repeat the properties set in the
        // test body; change both together.
        const QVector4D f2 = colorOf(QColor(20, 200, 60));
        const float a = 30.0f * 3.14159265f / 180.0f;
        const float cx = float(area.center().x()), cy = float(area.center().y());
        const float dx = u - cx, dy = v - cy;
        // The gradient position is 1 - cy at the area's centre, grows with u and falls with v.
        // Here cy is 0.475, so the centre has 0.525 and lies (0.525 - 0.3) / 0.4 = 56% of the way
        // to the second colour.
        const float g = 1 - (cy - dx * std::sin(a) + dy * std::cos(a));
        if (g <= 0.3f)
            f = colorOf(c.color);
        else if (g >= 0.7f)
            f = f2;
        else
            f = f + (g - 0.3f) / 0.4f * (f2 - f);
    }
    // A strength of 0 means full effect, not none.
    const float k = c.strength == 0 ? 1.0f : c.strength / 255.0f;
    QVector4D r = blendMode(c.mode, s, f, k);
    if (c.mode != 0 && k < 1)
        r = QVector4D(s.toVector3D() * (1 - k) + r.toVector3D() * k, r.w());
    // Mode 10 has already used the fill's alpha inside blendMode, so only progress fades it. With
    // alpha 200 and strength 150 the fill's share is 0.784 * 0.588 = 0.461, weakened again by
    // 0.588 to 0.271, then halved by a progress of 0.5.
    const float w = c.mode == 10 ? c.progress : c.progress * f.w();
    return s + w * (r - s);
}

class Blender : public ::testing::TestWithParam<BlendCase>
{
};

std::vector<BlendCase> blendCases()
{
    std::vector<BlendCase> cases;
    // Runs one past the last mode, 13, so that the default branch, opaque black, is compared as
    // well.
    for (int mode = 0; mode <= 14; ++mode)
        cases.push_back({mode, QColor(51, 153, 230), 0, 0.75f, false});
    cases.push_back({3, QColor(230, 90, 20, 128), 0, 1.0f, false}); // half-transparent fill
    cases.push_back({9, QColor(230, 90, 20), 100, 1.0f, false});    // weakened to 100/255
    cases.push_back({10, QColor(230, 90, 20, 200), 150, 0.5f, false});
    cases.push_back({7, QColor(100, 101, 100), 0, 1.0f, false}); // near-grey fill: grey result
    cases.push_back({13, QColor(240, 30, 90), 0, 1.0f, true});   // gradient fill
    return cases;
}

} // namespace

TEST_P(Blender, MatchesTheCpuFormula)
{
    const BlendCase c = GetParam();
    kvtest::GlContext gl(kSize);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = gradientPicture(kSize);
    auto input = gl.upload(picture);
    const QRectF area(0.1, 0.1, 0.8, 0.75);

    QVariantHash properties{{EffectKeys::color(), c.color},
                            {EffectKeys::area(), area},
                            {EffectKeys::blendMode(), c.mode},
                            {EffectKeys::parameter2(), c.strength}};
    if (c.gradient) {
        properties.insert(EffectKeys::parameter1(), 1);
        properties.insert(EffectKeys::color2(), QColor(20, 200, 60));
        properties.insert(EffectKeys::gradientAngle(), 30.0);
        properties.insert(EffectKeys::gradientFrom(), 0.3);
        properties.insert(EffectKeys::gradientTo(), 0.7);
    }
    effectBuilder effect(kBlender);
    effect.setProperties(properties, 0, c.progress);
    const QImage out = applyEffect(gl, effect, {input.get()}, kSize);

    const CpuPicture source(picture);
    const QImage expected = evaluate(kSize, [&](float u, float v) { return expectedBlend(source, c, area, u, v); });
    const PictureDifference difference = compare(out, expected, 2);
    EXPECT_LE(difference.maxDifference, 2);
}

INSTANTIATE_TEST_SUITE_P(effectBuilder, Blender, ::testing::ValuesIn(blendCases()),
                         [](const ::testing::TestParamInfo<BlendCase> &info) {
                             // Several modes occur more than once, so the index is needed to keep
                             // the test names unique.
                             return "Mode" + std::to_string(info.param.mode) + "_" + std::to_string(info.index);
                         });
