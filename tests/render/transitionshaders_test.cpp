// The plain preset transition shaders (run by effectBuilder) against CPU evaluations of their
// formulas, with the clipProperties1 block they read (see transitionpixels.h for the method and
// the tolerance). The transitions that compute per-frame values on the CPU are drawn the way the
// composition draws them, through effectBuilder.

#include "platform/gpu/gpu.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "tests/render/transitionpixels.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace transitiontest;

namespace {

// Passed to gl.render as raw bytes, so member order and size are the contract with the shader.
// Members are grouped in rows of 16 bytes, because std140 starts a vec4 at a multiple of 16: 16 +
// 16 + 48 + 16 + 48 = 144.
struct ClipBlock // the 144-byte std140 layout
{
    float txsize[2];
    float aux[2];
    float posProp5, posProp6;
    std::uint32_t direction;
    float progress;
    float ucolor[4], ucolor2[4], area[4];
    // The three dummies fill the row that blendmode starts, so gradient_param lands at byte 96 and
    // not at 84.
    std::uint32_t blendmode, dummy1, dummy2, dummy3;
    float gradient_param[4], transform[4], color_settings[4];
};
static_assert(sizeof(ClipBlock) == 144, "clipProperties1 is 144 bytes");

// Stays in float throughout: the factor 43758.5469 magnifies the last digits of the sine, so the
// same steps in double would give another fraction. The result is the fractional part; hash(0, 0)
// is 0.
float hash(float x, float y)
{
    const float d = x * 12.9898f + y * 78.233f;
    const float s = std::sin(d) * 43758.5469f;
    return s - std::floor(s);
}

// Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4, where std::round would give 3 and 4.
double roundEven(double x)
{
    return std::nearbyint(x); // the default rounding mode: to nearest, ties to even
}

// One row of the table. The formula member is a factory: it takes the block of one draw and
// returns a function of (u, v) that has copied what it needs from it.
struct Case
{
    const char *name;
    const char *shader;
    std::function<Formula(const ClipBlock &)> formula;
    std::uint32_t direction = 0;
    // Set for a shader that must get its values from effectBuilder instead of from a raw block.
    bool throughBuilder = false;
};

// Only block.progress reaches the builder, so a row drawn this way cannot depend on the block's
// direction or colours. The views are borrowed pointers; inputs must keep the textures alive until
// the picture is read back.
QImage drawThroughBuilder(kvtest::GlContext &gl, const char *shader, const ClipBlock &block, Inputs &inputs)
{
    auto target = gl.createTarget(QSize(side, side));
    effectBuilder builder{QString::fromLatin1(shader)};
    builder.setProperties({}, 0, block.progress);
    gpu::Texture *views[] = {inputs.outgoing.get(), inputs.incoming.get()};
    const HRESULT hr = builder.apply(gl.engine(), views, 2, target.get(), true);
    gl.engine()->flush();
    // A null image has another size than the grid, so expectMatches reports a failed draw as a
    // failure rather than skipping it.
    return FAILED(hr) ? QImage() : gl.readBack(target.get());
}

std::vector<Case> cases()
{
    std::vector<Case> list;
    list.push_back({"Dissolve", "D7D80A6ACD3E4390B9F2D2BD30C5061E", [](const ClipBlock &b) -> Formula {
                        return [p = b.progress](double u, double v) { return mix(out0(u, v), in0(u, v), p); };
                    }});
    list.push_back({"Fade", "4A6D681CAC3440278BA10EC99868FDC1", [](const ClipBlock &b) -> Formula {
                        const Rgba colour{b.ucolor[0], b.ucolor[1], b.ucolor[2], b.ucolor[3]};
                        return [p = double(b.progress), colour](double u, double v) {
                            // f is the weight of the picture over the colour: 1 at both ends, 0 at
                            // half time. At p = 0.35 it is 0.3 of the outgoing picture, at p = 0.7
                            // it is 0.4 of the incoming one.
                            const double f = p < 0.5 ? 1 - 2 * p : 2 * (p - 0.5);
                            const Rgba c = p < 0.5 ? out0(u, v) : in0(u, v);
                            return mix(colour, c, f);
                        };
                    }});
    // The direction is a set of bits: 1 and 4 choose the horizontal sign, 2 and 8 the vertical
    // one. 6 joins 2 and 4 and so covers a diagonal slide.
    for (const std::uint32_t direction : {1u, 2u, 4u, 8u, 6u})
        list.push_back({"Slide", "16C1C49620BC4B629E1F392C3BA0376A",
                        [](const ClipBlock &b) -> Formula {
                            return [p = double(b.progress), d = b.direction](double u, double v) {
                                const double dx = (d & 1) ? 1 : ((d & 4) ? -1 : 0);
                                const double dy = (d & 2) ? -1 : ((d & 8) ? 1 : 0);
                                const double qu = u + dx * p, qv = v + dy * p;
                                // While the shifted point is still inside the unit square the
                                // outgoing picture shows. For direction 1 at p = 0.35, u = 0.5
                                // reads it at 0.85, but u = 0.7 gives 1.05 and falls through to
                                // the incoming one.
                                if (qu >= 0 && qu <= 1 && qv >= 0 && qv <= 1)
                                    return out1(qu, qv);
                                // Subtracting the floor wraps the point back into the square, so
                                // the incoming picture follows edge to edge: 1.05 becomes 0.05 and
                                // -0.15 becomes 0.85.
                                return in1(qu - std::floor(qu), qv - std::floor(qv));
                            };
                        },
                        direction});
    list.push_back({"Wipes", "BBFC0C65B2F4457FB3BD885B62539311", [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            // x is the position inside one of six vertical strips, each uncovered
                            // from its left edge. At p = 0.35, u = 0.2 gives x = 0.2 and shows the
                            // incoming picture.
                            const double x = 6 * u - std::floor(6 * u);
                            return x < p ? in0(u, v) : out0(u, v);
                        };
                    }});
    list.push_back({"Zoom In", "E75681CFB26847DA87FC31D5B0219AC5", [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            // The sampled area shrinks towards the centre as p grows: at p = 0.5
                            // it spans 0.25 to 0.75. The blend below starts at p = 0.8 and has
                            // reached 0.75 at p = 0.95.
                            const Rgba zoomed = out0(0.5 + (u - 0.5) * (1 - p), 0.5 + (v - 0.5) * (1 - p));
                            return mix(zoomed, in0(u, v), qBound(0.0, (p - 0.8) * 5, 1.0));
                        };
                    }});
    list.push_back({"Zoom Out", "ECF208FA2046454D9DE1AA32E2B7F19F", [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            // The incoming picture starts as its centre point and widens with the
                            // square of p, spanning 0.375 to 0.625 at p = 0.5. It is blended in
                            // between p = 0.2 and 0.4.
                            const Rgba zoomed = in0(0.5 + (u - 0.5) * p * p, 0.5 + (v - 0.5) * p * p);
                            return mix(out0(u, v), zoomed, qBound(0.0, (p - 0.2) * 5, 1.0));
                        };
                    }});
    list.push_back({"Pixelate", "AE5466DED5974A8EA8D725C25D049E11", [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            // e is 1 at both ends and 0 at half time, so the cell count n falls
                            // from 1005 to 5 and rises again; at p = 0.35 it is 95.
                            const double e = p < 0.5 ? 1 - 2 * p : 2 * p - 1;
                            const double n = e * e * 1000 + 5;
                            // Moves the point to the nearest multiple of 1/n: with n = 5, u = 0.55
                            // becomes 2.75, rounds to 3 and reads at 0.6.
                            const double su = roundEven(n * u) / n, sv = roundEven(n * v) / n;
                            return mix(out0(su, sv), in0(su, sv), qBound(0.0, (p - 0.4) * 5, 1.0));
                        };
                    }});
    list.push_back({"Cross Zoom", "C844FECA6CDD4E9680896483DC9CD014",
                    [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            // Exponential easing of the blend: 0.0625 at p = 0.35 and 0.96875 at p
                            // = 0.7. The ends are cases of their own because the power would leave
                            // about 0.0005 of the other picture there.
                            double d = p <= 0    ? 0
                                       : p >= 1  ? 1
                                       : p < 0.5 ? 0.5 * std::exp2(10 * (2 * p - 1))
                                                 : (2 - std::exp2(-10 * (2 * p - 1))) * 0.5;
                            // The blur length is 0 at both ends and 0.4 at half time.
                            const double s = 0.2 * (1 - std::cos(2 * M_PI * p));
                            const double cu = 0.5 - u, cv = 0.5 - v;
                            const double r = hash(float(u), float(v));
                            Rgba sum;
                            double total = 0;
                            // Takes 26 samples on the way to the centre, all shifted by the same
                            // fraction r of a step. The weights form a parabola with its peak at f
                            // = 0.5; at t = 25 f is 1 or slightly more, so that weight is zero or
                            // slightly negative.
                            for (int t = 0; t <= 25; ++t) {
                                const double f = (r + t) * 0.04;
                                const double w = 4 * (f - f * f);
                                const double su = u + cu * f * s, sv = v + cv * f * s;
                                sum = sum + w * mix(out0(su, sv), in0(su, sv), d);
                                total += w;
                            }
                            // Dividing by the summed weights keeps the brightness independent of
                            // r.
                            Rgba result = (1 / total) * sum;
                            result.a = 1;
                            return result;
                        };
                    },
                    0, true});
    list.push_back({"Checkerboard", "5036E182FB5242928C7B0B35D210AAB6", [](const ClipBlock &b) -> Formula {
                        return [p = double(b.progress)](double u, double v) {
                            if (p < 0.1)
                                return out0(u, v);
                            if (p >= 0.9)
                                return in0(u, v);
                            const double cx = std::floor(u * 4), cy = std::floor(v * 4);
                            const double m = cx / 4 + 0.125;
                            const double rnd = hash(float(cx), float(cy));
                            // Gives each of the 4 by 4 tiles its own pace: a larger rnd makes the
                            // divisor smaller and the tile finishes earlier. At p = 0.5 a tile
                            // with rnd = 0 has reached about 0.45, one with rnd = 0.6 is done.
                            const double a = qBound(0.0, (p - 0.1) * 1.25 / (1.1 - rnd), 1.0);
                            const double s = a * a * (3 - 2 * a);
                            const double h = std::fabs(s - 0.5);
                            // h is the half width left of the tile, in tile units: 0.5 at rest and
                            // 0 at the turn. Outside it the tile is black, and the test for h <= 0
                            // also keeps the division below from meeting zero.
                            if (h <= 0 || std::fabs(4 * (u - cx / 4) - 0.5) > h)
                                return Rgba{0, 0, 0, 1};
                            // Squeezes the whole tile into the narrowed strip: at its edge u - m
                            // is h / 4, which maps to 0.125, half a tile.
                            const double su = m + (u - m) / h * 0.5;
                            return s <= 0.5 ? out0(su, v) : in0(su, v);
                        };
                    }});
    return list;
}

} // namespace

TEST(TransitionShaders, PresetTransitionsMatchTheirFormulas)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    for (const Case &c : cases()) {
        // The values cover both ends, the exact middle and points on either side of the thresholds
        // in the formulas.
        for (const float p : {0.0f, 0.15f, 0.35f, 0.5f, 0.7f, 0.95f, 1.0f}) {
            ClipBlock block{};
            block.progress = p;
            block.direction = c.direction;
            block.ucolor[0] = block.ucolor[1] = block.ucolor[2] = block.ucolor[3] = 1.0f; // white
            block.txsize[0] = block.txsize[1] = side;
            const QImage drawn =
                c.throughBuilder ? drawThroughBuilder(gl, c.shader, block, inputs)
                                 : gl.render(QLatin1String(c.shader), {inputs.outgoing.get(), inputs.incoming.get()},
                                             &block, sizeof block, QSize(side, side));
            const QByteArray what =
                QByteArray(c.name) + " direction " + QByteArray::number(c.direction) + " at " + QByteArray::number(p);
            // The returned count can be dropped, since expectMatches itself fails when too few
            // pixels qualify.
            expectMatches(drawn, c.formula(block), what.constData());
        }
    }
}

TEST(TransitionShaders, FadeToBlackPassesThroughTheColourAtHalfTime)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    ClipBlock block{};
    block.progress = 0.5f;
    block.ucolor[3] = 1.0f; // opaque black
    const QImage drawn =
        gl.render(QStringLiteral("4A6D681CAC3440278BA10EC99868FDC1"), {inputs.outgoing.get(), inputs.incoming.get()},
                  &block, sizeof block, QSize(side, side));
    // No tolerance here: the weight of the picture is 0 at p = 0.5, so the colour alone must come
    // out.
    EXPECT_EQ(kvtest::maxChannelDifference(drawn, kvtest::solidImage(QSize(side, side), 0xff000000)), 0);
}
