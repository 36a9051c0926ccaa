// Transitions: the eased blocks and edge-turn matrices, the engine state around a draw, and the
// seven shaders against CPU evaluations of their formulas (see transitionpixels.h for the method
// and the tolerance).

#include "platform/gpu/gpu.h"
#include "render/effectbuilder.h"
#include "render/transitionfactory.h"
#include "tests/render/transitionpixels.h"
#include "tests/support/glcontext.h"

#include <QEasingCurve>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace transitiontest;

namespace {

// The ids are compared as exact strings, braces and upper case included, so their spelling here
// matters.
const QString layoutId = QStringLiteral("{F19DF3F4-7345-4085-84D1-D4D7FA4B8004}");
const QString elasticFallId = QStringLiteral("{7D1942E7-60D3-41CB-A5C9-DD4ADF0E1FD1}");
const QString elasticZoomId = QStringLiteral("{DD64BC3C-8792-4780-811E-7C771F557E18}");
const QString warpSimpleId = QStringLiteral("{03990930-6FCE-440F-8BDD-3DA66C824AD1}");
const QString spinId = QStringLiteral("{343E4A27-A5F5-4DC5-92A6-F03B2A685D66}");
const QString edgeSimpleId = QStringLiteral("{CD92A31A-E481-4FD1-AB23-24B17CC8BC8D}");
const QString edgeBounceId = QStringLiteral("{E4F45859-64DD-4365-A345-7D3ADACD6ED4}");
const QString allIds[] = {layoutId, elasticFallId, elasticZoomId, warpSimpleId, spinId, edgeSimpleId, edgeBounceId};

// A negative overshoot means that the curve keeps Qt's default. The result is rounded to float
// because it is compared with the float values of the blocks.
double ease(QEasingCurve::Type type, double p, double overshoot = -1)
{
    QEasingCurve curve(type);
    if (overshoot >= 0)
        curve.setOvershoot(overshoot);
    return float(curve.valueForProgress(p));
}

// Runs the arithmetic alone, without an engine or a draw. The transition is returned by value and
// owns its block and matrix, so a caller that keeps a pointer to either must keep the transition
// as well.
transitionFactory computed(const QString &id, float progress)
{
    transitionFactory transition(id);
    transition.setProgress(progress);
    transition.compute();
    return transition;
}

// The outgoing picture goes first and the incoming one second. No compute() call is needed before
// it: apply brings the block and matrix up to date, and callers read them from the same transition
// after the draw.
QImage drawTransition(kvtest::GlContext &gl, const Inputs &inputs, transitionFactory &transition)
{
    auto target = gl.createTarget(QSize(side, side));
    gpu::Texture *views[] = {inputs.outgoing.get(), inputs.incoming.get()};
    EXPECT_EQ(transition.apply(gl.engine(), views, 2, target.get(), true), S_OK);
    return gl.readBack(target.get());
}

// The CPU forms of the seven shaders, from the block the transition computed.
Formula cpuFormula(const transitionFactory &transition)
{
    const float *b = transition.block();
    // The two 48-byte blocks begin with a matrix, a shift and a pivot and hold the eased progress
    // at index 8; the others hold it at index 0.
    const double progress =
        transition.kind() == transitionFactory::ElasticFall || transition.kind() == transitionFactory::Spin180 ? b[8]
                                                                                                               : b[0];
    switch (transition.kind()) {
    case transitionFactory::Layout:
        // The two diagonals cut the picture into four triangles, each sampled with its own shift
        // of twice the progress. At progress 0.25 the point (0.5, 0.1) lies in the top triangle
        // and reads (0.5, 0.6). The shift grows to 2, so out1 and in1 must accept coordinates
        // outside 0 to 1.
        return [progress](double u, double v) {
            const double w = 2 * progress;
            double su = u, sv = v;
            if (v < u && v < 1 - u)
                sv = v + w;
            else if (v >= u && v >= 1 - u)
                sv = v - w;
            else if (v < u)
                su = u + w;
            else
                su = u - w;
            return progress < 0.5 ? out1(su, sv) : in1(su, sv);
        };
    case transitionFactory::WarpSimple:
        // The geometry changes sides at 0.5 but the picture already changes at 0.3, so between the
        // two the incoming picture is drawn with the first half's warp. At progress 0.2 the point
        // (0.5, 0) reads su = 0.5 × 1.05 + 0.2 = 0.725 and sv = 0.1 from the outgoing picture.
        return [progress](double u, double v) {
            const bool c = progress <= 0.5;
            const double x = c ? u : 1 - u;
            const double q = c ? progress : 1 - progress;
            const double o = c ? progress : -(1 - progress);
            const double su = u * (1 + q * x / 2) + o;
            const double sv = v - (2 * v - 1) * (1 - x) * q;
            return progress > 0.3 ? in1(su, sv) : out1(su, sv);
        };
    case transitionFactory::ElasticZoom: {
        // The sign of this value picks the distortion: tan above zero, atan below. It is above
        // zero only while the back curve dips under 0 near either end of the transition.
        const double dummy = b[1];
        return [progress, dummy](double u, double v) {
            const double du = u - 0.5, dv = v - 0.5;
            const double r = std::hypot(du, dv);
            const double k = dummy * 1.4142135;
            // The distance from the centre that the distortion leaves in place, since f is 1 when
            // r equals m. That is the corners (0.7071) for tan and the middles of the edges (0.5)
            // for atan.
            const double m = dummy > 0 ? 0.7071068 : 0.5;
            double su = u, sv = v;
            // Around zero neither branch runs and the picture is sampled unchanged. At exactly
            // zero the quotient would be 0 / 0.
            if (dummy > 0.0000707) {
                const double f = std::tan(r * k) * m / std::tan(k * m) / r;
                su = 0.5 + du * f;
                sv = 0.5 + dv * f;
            } else if (dummy < -0.0000707) {
                const double f = std::atan(-10 * k * r) * m / std::atan(-10 * k * m) / r;
                su = 0.5 + du * f;
                sv = 0.5 + dv * f;
            }
            return progress > 0.3 ? in1(su, sv) : out1(su, sv);
        };
    }
    case transitionFactory::ElasticFall: {
        // Copied, so the returned formula does not depend on the transition's own storage. Twelve
        // floats are the whole 48-byte block.
        const std::vector<double> m(b, b + 12);
        return [m](double u, double v) {
            // Indices 0 to 3 are the 2 × 2 matrix, 4 and 5 a shift, 6 and 7 the pivot. The point
            // is taken relative to the pivot, transformed and put back, then moved by twice the
            // progress in v. At progress 0.5, where the pictures change, that is one full height.
            const double du = u - m[6], dv = v - m[7];
            const double su = du * m[0] + dv * m[2] + m[4] + m[6];
            const double sv = du * m[1] + dv * m[3] + m[5] + m[7] - 2 * m[8];
            return m[8] >= 0.5 ? in1(su, sv) : out1(su, sv);
        };
    }
    case transitionFactory::Spin180: {
        const std::vector<double> m(b, b + 12);
        return [m](double u, double v) {
            // The factor stretches v so that a turn keeps its shape on inputs that are not square;
            // here it has no effect.
            const double k = 1.0; // square inputs
            const double du = u - m[6], dv = (v - m[7]) / k;
            const double su = du * m[0] + dv * m[2] + m[6];
            const double sv = (du * m[1] + dv * m[3]) * k + m[7];
            // The threshold travels in the block at index 9, next to the progress at index 8, so
            // the formula reads it from there instead of repeating the number.
            return m[9] < m[8] ? in1(su, sv) : out1(su, sv);
        };
    }
    case transitionFactory::EdgeSimple:
    case transitionFactory::EdgeBounce:
        // Only the choice of picture is made per pixel. The turn itself is in the world matrix,
        // which moves the quad, so this formula alone does not describe the drawn result.
        return [progress](double u, double v) { return progress > 0.5 ? in1(u, v) : out1(u, v); };
    case transitionFactory::Unsupported:
        break;
    }
    return {};
}

// The edge turns in closed form (products worked out by hand): T(b) R P T(-b).
// clang-format off
std::array<double, 16> edgeSimpleMatrix(double a)
{
    // The matrices are for row vectors, with the translation in the last four entries. The turn is
    // about the edge x = -b: the left edge up to a = 0.5 and the right edge after it.
    const double b = a > 0.5 ? -1 : 1;
    // The angle grows from 0 at a = 0 to 65 degrees at a = 0.5 and falls back to 0 at a = 1; a =
    // 0.875 gives 65 × 0.25 = 16.25 degrees. The 3.14 has to stay: a more exact pi moves the
    // largest angle by about 0.0006 radians, which the tolerance of 1e-5 would not accept.
    const double theta = b * -65 * (1 - 2 * std::fabs(0.5 - a)) * 3.14 / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    return {c - 0.5 * s * b,           0, -s,     0.5 * s,          //
            0,                         1, 0,      0,                //
            s + 0.5 * c * b,           0, c,      -0.5 * c,         //
            b * c - b * (1 + 0.5 * b * s), 0, -b * s, 1 + 0.5 * b * s};
}
std::array<double, 16> edgeBounceMatrix(double a)
{
    // The same turn about a horizontal edge, y = -b, with the opposite sign of the angle. Once a
    // passes 0.5 the fixed edge is y = 1, the top of the target.
    const double b = a > 0.5 ? -1 : 1;
    const double theta = b * 65 * (1 - 2 * std::fabs(0.5 - a)) * 3.14 / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    return {1, 0,                             0,     0,                //
            0, c + 0.5 * s * b,               s,     -0.5 * s,         //
            0, -s + 0.5 * c * b,              c,     -0.5 * c,         //
            0, b * c - b * (1 - 0.5 * b * s), b * s, 1 - 0.5 * b * s};
}
// clang-format on

} // namespace

TEST(TransitionFactory, KnowsTheSevenIdsExactly)
{
    for (const QString &id : allIds) {
        transitionFactory transition(id);
        EXPECT_TRUE(transition.isSupported()) << qPrintable(id);
        EXPECT_EQ(transition.name(), QStringLiteral("transition factory"));
        EXPECT_EQ(transition.id(), id);
        // The same GUID in another spelling must be refused, first in lower case and then without
        // its braces.
        EXPECT_FALSE(transitionFactory(id.toLower()).isSupported()) << qPrintable(id);
        QString bare = id;
        bare.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        EXPECT_FALSE(transitionFactory(bare).isSupported()) << qPrintable(bare);
    }
    // "Dissolve" is a plain preset shader.
    EXPECT_FALSE(transitionFactory(QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}")).isSupported());
}

TEST(TransitionFactory, EasedBlocksAtStartMiddleAndEnd)
{
    for (const float p : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(p);
        auto layout = computed(layoutId, p);
        EXPECT_EQ(layout.blockSize(), 16);
        EXPECT_FLOAT_EQ(layout.block()[0], ease(QEasingCurve::InOutCubic, p));
        auto warp = computed(warpSimpleId, p);
        EXPECT_EQ(warp.blockSize(), 16);
        EXPECT_FLOAT_EQ(warp.block()[0], ease(QEasingCurve::InOutCirc, p));

        auto zoom = computed(elasticZoomId, p);
        EXPECT_EQ(zoom.blockSize(), 16);
        // The zoom passes on the plain progress in its first value; only the distortion beside it
        // is eased.
        EXPECT_FLOAT_EQ(zoom.block()[0], p);
        // Progress is folded at the middle, so the second half runs the curve backwards and the
        // distortion returns to 0 at the end. Without the fold, p = 1 would give -20.
        EXPECT_FLOAT_EQ(zoom.block()[1], -20 * ease(QEasingCurve::InOutBack, p <= 0.5f ? p : 1 - p, 1.2));

        // Five of the transitions move only the sampling coordinates and leave the quad alone. The
        // two edge turns may differ from the identity at 0.5, but at both ends their angle is 0
        // and the matrix must be the identity again.
        for (const QString &id : allIds)
            EXPECT_TRUE(transitionFactory::isIdentity(computed(id, p).worldMatrix()) ||
                        (p == 0.5f && (id == edgeSimpleId || id == edgeBounceId)))
                << qPrintable(id);
    }
    // Compared exactly, because any remainder would distort the first or last picture. A negative
    // zero from -20 × 0 would still compare equal.
    EXPECT_EQ(computed(elasticZoomId, 0).block()[1], 0.0f);
    EXPECT_EQ(computed(elasticZoomId, 1).block()[1], 0.0f);
    // InOutBack(0.5) is 0.5 whatever the overshoot.
    EXPECT_FLOAT_EQ(computed(elasticZoomId, 0.5f).block()[1], -10.0f);
    EXPECT_FLOAT_EQ(computed(layoutId, 0.5f).block()[0], 0.5f);
}

TEST(TransitionFactory, ElasticFallScalesOnlyWhileTheCurveOvershoots)
{
    struct Case
    {
        float p;
        float a;
        float m11;
        float m22;
    };
    // With Qt's default overshoot this is about -0.0375, so the expected scales are about 0.964
    // across and 1.0375 down.
    const float early = float(ease(QEasingCurve::InOutBack, 0.1));
    // Makes sure that the 0.1 case really lies where the curve overshoots; otherwise it would
    // expect no more than its neighbours.
    ASSERT_LT(early, 0.0f);
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},
        {0.1f, early, 1.0f / (std::fabs(early) + 1), std::fabs(early) + 1},
        {0.5f, 0.5f, 1.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.p);
        auto fall = computed(elasticFallId, c.p);
        const float *b = fall.block();
        EXPECT_EQ(fall.blockSize(), 48);
        EXPECT_FLOAT_EQ(b[0], c.m11);
        EXPECT_EQ(b[1], 0.0f);
        EXPECT_EQ(b[2], 0.0f);
        EXPECT_FLOAT_EQ(b[3], c.m22);
        // No shift, and the pivot in the centre: the fall itself is not in the matrix but comes
        // from the progress at index 8.
        EXPECT_EQ(b[4], 0.0f);
        EXPECT_EQ(b[5], 0.0f);
        EXPECT_EQ(b[6], 0.5f);
        EXPECT_EQ(b[7], 0.5f);
        EXPECT_FLOAT_EQ(b[8], c.a);
    }
    EXPECT_LT(computed(elasticFallId, 0.1f).block()[0], 1.0f);
    EXPECT_GT(computed(elasticFallId, 0.1f).block()[3], 1.0f);
}

TEST(TransitionFactory, SpinTurnsHalfWayAtMidTransition)
{
    // The angle is 180 degrees times the eased progress, and that is 0.5 here, hence the quarter
    // turn.
    auto spin = computed(spinId, 0.5f);
    const float *b = spin.block();
    EXPECT_EQ(spin.blockSize(), 48);
    EXPECT_NEAR(b[0], 0.0f, 1e-6); // 0.9 cos 90
    EXPECT_NEAR(b[1], 0.9f, 1e-6); // 0.9 sin 90
    EXPECT_NEAR(b[2], -0.9f, 1e-6);
    EXPECT_NEAR(b[3], 0.0f, 1e-6);
    EXPECT_EQ(b[6], 1.0f); // a = 0.5 >= 0.3
    EXPECT_EQ(b[7], 1.0f);
    EXPECT_FLOAT_EQ(b[8], 0.5f);
    EXPECT_FLOAT_EQ(b[9], 0.3f);

    // At both ends the scale is back at 1 instead of the 0.9 of the middle, and the pivot has
    // moved from the corner (0, 0) to (1, 1).
    auto start = computed(spinId, 0.0f);
    EXPECT_FLOAT_EQ(start.block()[0], 1.0f);
    EXPECT_FLOAT_EQ(start.block()[3], 1.0f);
    EXPECT_EQ(start.block()[6], 0.0f);
    auto end = computed(spinId, 1.0f);
    EXPECT_NEAR(end.block()[0], -1.0f, 1e-6);
    EXPECT_NEAR(end.block()[1], 0.0f, 1e-6);
    EXPECT_EQ(end.block()[6], 1.0f);
    EXPECT_FLOAT_EQ(end.block()[8], 1.0f);
}

TEST(TransitionFactory, EdgeTurnMatricesWithPerspective)
{
    // At 0.2 the eased values are 0.488 for the simple turn and 0.3025 for the bounce, both below
    // 0.5. At 0.5 and 0.7 both are above it, so the matrices are checked for either fixed edge.
    for (const float p : {0.2f, 0.5f, 0.7f}) {
        SCOPED_TRACE(p);
        auto simple = computed(edgeSimpleId, p);
        const double a = ease(QEasingCurve::OutCubic, p);
        EXPECT_FLOAT_EQ(simple.block()[0], a);
        const auto expectedSimple = edgeSimpleMatrix(a);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(simple.worldMatrix()[i], expectedSimple[i], 1e-5) << i;

        auto bounce = computed(edgeBounceId, p);
        const double ab = ease(QEasingCurve::OutBounce, p);
        EXPECT_FLOAT_EQ(bounce.block()[0], ab);
        const auto expectedBounce = edgeBounceMatrix(ab);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(bounce.worldMatrix()[i], expectedBounce[i], 1e-5) << i;
    }
    // Mid-transition OutCubic is already 0.875: the incoming picture turns about the right edge,
    // which stays in place (x = 1 maps to x = 1, w = 1).
    // The transition is kept while its matrix is read: the pointer points into it.
    auto mid = computed(edgeSimpleId, 0.5f);
    const float *m = mid.worldMatrix();
    EXPECT_FLOAT_EQ(mid.block()[0], 0.875f);
    EXPECT_NEAR(m[0] + m[12], 1.0, 1e-6);
    EXPECT_NEAR(m[3] + m[15], 1.0, 1e-6);
    // The 0.25 is 1 - 2 × |0.5 - 0.875|, the share of the full 65 degrees left at this point.
    EXPECT_NEAR(m[11], -0.5 * std::cos(65 * 0.25 * 3.14 / 180), 1e-6);
}

TEST(TransitionFactory, ProgressOutsideTheRangeKeepsThePreviousValue)
{
    transitionFactory transition(layoutId);
    // A value out of range is ignored, not clamped: clamping would give 1 here and 0 for the -0.01
    // below.
    transition.setProgress(1.0001f);
    EXPECT_EQ(transition.progress(), 0.0f);
    transition.setProgress(0.4f);
    transition.setProgress(-0.01f);
    EXPECT_EQ(transition.progress(), 0.4f);
}

TEST(TransitionFactory, ApplyPutsTheEnginesMatrixAndAspectBack)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    // A reference to the engine's own matrices, so the comparison after the draw sees what the
    // transition left there.
    MatrixBuffer &matrices = gl.engine()->matrices();
    // Values that differ from the ones restored at the end of the test. A transition that merely
    // reset the matrix and aspect to those, instead of saving and restoring them, would fail.
    matrices.aspect = 1.5f;
    matrices.worldMatrix[12] = 0.25f;
    MatrixBuffer before = matrices;
    // An edge turn at 0.5 has a world matrix of its own, so the engine's matrix has to be replaced
    // for the draw.
    transitionFactory edge(edgeSimpleId);
    edge.setProgress(0.5f);
    drawTransition(gl, inputs, edge);
    EXPECT_EQ(std::memcmp(&before, &matrices, sizeof before), 0);
    matrices.aspect = 1.0f;
    matrices.worldMatrix[12] = 0.0f;
}

TEST(TransitionFactory, EachEndShowsExactlyOneInput)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    const QImage outgoing = gl.readBack(inputs.outgoing.get());
    const QImage incoming = gl.readBack(inputs.incoming.get());
    for (const QString &id : allIds) {
        // One transition serves both ends, so the second draw also shows that apply follows a
        // changed progress and does not reuse the first block.
        transitionFactory transition(id);
        transition.setProgress(0.0f);
        EXPECT_LE(kvtest::maxChannelDifference(drawTransition(gl, inputs, transition), outgoing), 1) << qPrintable(id);
        transition.setProgress(1.0f);
        EXPECT_LE(kvtest::maxChannelDifference(drawTransition(gl, inputs, transition), incoming), 1) << qPrintable(id);
    }
}

TEST(TransitionFactory, ShadersMatchTheirFormulas)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    // The edge turns are left out because their per-pixel formula lacks the turn of the quad; they
    // have their own test below.
    for (const QString &id : {layoutId, warpSimpleId, elasticZoomId, elasticFallId, spinId}) {
        // The steps 0.28 and 0.33 lie on either side of the zoom's change of picture at 0.3, and
        // 0.45 and 0.6 on either side of the layout's change at 0.5.
        for (const float p : {0.1f, 0.28f, 0.33f, 0.45f, 0.6f, 0.85f}) {
            transitionFactory transition(id);
            transition.setProgress(p);
            const QImage drawn = drawTransition(gl, inputs, transition);
            const QByteArray what = (id + QStringLiteral(" at ") + QString::number(p)).toUtf8();
            // The formula is built only after the draw, since it reads the block that apply
            // computed.
            expectMatches(drawn, cpuFormula(transition), what.constData());
        }
    }
}

TEST(TransitionFactory, EdgeTurnDrawsTheIncomingPictureInPerspective)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    for (const QString &id : {edgeSimpleId, edgeBounceId}) {
        transitionFactory transition(id);
        transition.setProgress(0.5f);
        const QImage drawn = drawTransition(gl, inputs, transition);
        const float *m = transition.worldMatrix();
        // Past 0.5 the shader shows the incoming picture, which the colour check below relies on.
        // The eased values here are 0.875 and about 0.766.
        ASSERT_GT(transition.block()[0], 0.5f);
        // Where the point (u, v) of the quad lands after the matrix and the perspective division,
        // the incoming picture's colour at (u, v) must be.
        int checked = 0;
        for (double u = 0.05; u < 1; u += 0.1)
            for (double v = 0.05; v < 1; v += 0.1) {
                // From picture coordinates, where v runs down, to clip coordinates, where y runs
                // up: (0, 0) becomes (-1, 1).
                const double x = 2 * u - 1, y = 1 - 2 * v;
                // A row vector times the matrix. The quad lies at z = 0, so the third row (m[8] to
                // m[11]) adds nothing.
                const double cx = x * m[0] + y * m[4] + m[12];
                const double cy = x * m[1] + y * m[5] + m[13];
                const double cw = x * m[3] + y * m[7] + m[15];
                const double px = (cx / cw + 1) / 2 * side, py = (1 - cy / cw) / 2 * side;
                // The turn carries part of the quad out of the target. Points there have no pixel
                // to read, and those within one pixel of the border are left out too.
                if (px < 1 || py < 1 || px >= side - 1 || py >= side - 1)
                    continue;
                const Rgba c = incomingAt(u, v);
                const QRgb pixel = drawn.pixel(int(px), int(py));
                // The ramps change by up to 8 levels per pixel after the turn's magnification.
                EXPECT_NEAR(qRed(pixel), level(c.r), 12) << qPrintable(id) << " " << u << ", " << v;
                EXPECT_NEAR(qBlue(pixel), level(c.b), 12) << qPrintable(id) << " " << u << ", " << v;
                EXPECT_EQ(qAlpha(pixel), 255);
                ++checked;
            }
        // Of the 100 points tried at least 20 must have landed inside; without this a quad drawn
        // wholly outside the target would pass.
        EXPECT_GE(checked, 20) << qPrintable(id);
    }
}

TEST(TransitionFactory, OtherIdsGoToTheEffectBuilder)
{
    kvtest::GlContext gl(QSize(side, side));
    ASSERT_TRUE(gl.isValid());
    Inputs inputs(gl);
    gpu::Texture *views[] = {inputs.outgoing.get(), inputs.incoming.get()};
    auto target = gl.createTarget(QSize(side, side));

    // A plain preset transition: "Dissolve" half-way through.
    const QString dissolve = QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}");
    ASSERT_FALSE(transitionFactory(dissolve).isSupported());
    effectBuilder builder(dissolve);
    builder.setProperties(QVariantHash(), 0, 0.5f);
    // The builder gets the views in the same order as the factory, outgoing first, so at 0.5 each
    // pixel must be the even mix of both.
    ASSERT_EQ(builder.apply(gl.engine(), views, 2, target.get(), true), S_OK);
    expectMatches(
        gl.readBack(target.get()), [](double u, double v) { return mix(out0(u, v), in0(u, v), 0.5); },
        "Dissolve through effectBuilder");

    // One of the seven in lower case is not one of them, and its shader is not found.
    const QString lower = edgeSimpleId.toLower();
    ASSERT_FALSE(transitionFactory(lower).isSupported());
    effectBuilder fallback(lower);
    fallback.setProperties(QVariantHash(), 0, 0.5f);
    // The fallback must report the unknown id as an error instead of drawing something else.
    EXPECT_EQ(fallback.apply(gl.engine(), views, 2, target.get(), true), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
}
