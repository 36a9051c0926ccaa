// Filters driven by hashes of sin(x) * 43758.5469 or by time: the hash amplifies the last bits of
// the GPU's sin, which differ from the C library's, so exact pixels cannot be predicted. These
// tests check what must hold whatever the hash gives (the parts of the formula outside the hash,
// alpha, bounds) and compare statistics with a float CPU evaluation of the whole formula.

#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/oldmovie.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Rounds down, so the result is in 0..1 for negative input too: -0.25 gives 0.75.
float fract(float x)
{
    return x - std::floor(x);
}

// Renders one frame in a context of its own that lasts until the result has been read back. A null
// image comes back if there is no context.
QImage runFilter(const QString &id, const QImage &picture, const QVariantHash &properties, float progress)
{
    kvtest::GlContext gl(picture.size());
    if (!gl.isValid())
        return QImage();
    auto input = gl.upload(picture);
    effectBuilder effect(id);
    effect.setProperties(properties, 0, progress);
    return applyEffect(gl, effect, {input.get()}, picture.size());
}

// Mean of the three colour channels as 0..1. The right and bottom of an integer QRect are the last
// column and row inside it, hence the <= in both loops. The area must not be empty, as its size is
// the divisor.
double meanBrightness(const QImage &image, const QRect &area)
{
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            sum += (qRed(p) + qGreen(p) + qBlue(p)) / (3.0 * 255.0);
        }
    return sum / (area.width() * area.height());
}

} // namespace

TEST(effectBuilderNoise, VintageIsTheCurveOrItsFlicker)
{
    const QSize size(64, 20);
    const QImage picture = gradientPicture(size);
    const QImage out = runFilter(QStringLiteral("{24EF3966-29E5-4FEA-88EA-9B49DBB3C729}"), picture, {}, 0.3f);
    ASSERT_FALSE(out.isNull());
    const CpuPicture source(picture);
    int flickering = 0;
    for (int x = 0; x < size.width(); ++x) {
        bool columnFlickers = false;
        for (int y = 0; y < size.height(); ++y) {
            // Contrast is scaled per channel around 0.5 and lifted to 0.61: mid grey becomes 0.61
            // in all three, and blue is squeezed into about 0.47 to 0.75.
            const QVector3D c = (source.texel(x, y).toVector3D() - QVector3D(0.5f, 0.5f, 0.5f)) *
                                    QVector3D(1.19f, 1.1433334f, 0.2846667f) +
                                QVector3D(0.61f, 0.61f, 0.61f);
            const QVector4D actual = pixelOf(out, x, y);
            // The expected value is clamped as the 8-bit output is. The margin is two steps plus
            // half a step for rounding.
            auto near = [&](const QVector3D &e) {
                for (int i = 0; i < 3; ++i)
                    if (std::fabs(actual[i] - std::clamp(e[i], 0.0f, 1.0f)) > 2.5f / 255)
                        return false;
                return true;
            };
            EXPECT_EQ(qAlpha(out.pixel(x, y)), 255);
            const bool plain = near(c);
            const bool flicker = near(c * 1.5f);
            EXPECT_TRUE(plain || flicker) << x << "," << y;
            // A pixel that fits both readings, for example one clamped to the same value, does not
            // count as flicker, so a column is counted only on clear evidence.
            if (!plain && flicker)
                columnFlickers = true;
        }
        flickering += columnFlickers ? 1 : 0;
    }
    // The flicker hits about 1% of the columns.
    EXPECT_LE(flickering, 6);
}

TEST(effectBuilderNoise, VhsIsCleanInTheFirstHalfOfEachPeriod)
{
    const QSize size(48, 28);
    const QImage picture = gradientPicture(size);
    // The period is 4000 ms, so these times fall at 0, 1000 and 1999 of the first and 0 and 1999
    // of the second: both ends of the undisturbed half, in an even and an odd period.
    for (int t : {0, 1000, 1999, 4000, 5999}) {
        const QImage out = runFilter(QStringLiteral("{B5A37B42-415B-459D-9BA0-A88C4E7FFF46}"), picture,
                                     {{EffectKeys::timeMs(), t}}, 0.0f);
        EXPECT_LE(kvtest::maxChannelDifference(out, picture), 1) << "t = " << t;
    }
}

TEST(effectBuilderNoise, VhsScanLinesAndVignetteOnAUniformPicture)
{
    // On a uniform picture the sideways jitter and the channel split read the same colour, so
    // only the scan lines (and in odd periods the vignette) remain, away from the edges.
    const QSize size(64, 36);
    const QColor grey(128, 140, 150);
    const QImage picture = kvtest::solidImage(size, grey.rgb());
    // Both times are 2500 ms into their period, in the disturbed half; the first period is even
    // and the second odd, which selects the other set of constants.
    for (int t : {2500, 6500}) {
        const QImage out = runFilter(QStringLiteral("{B5A37B42-415B-459D-9BA0-A88C4E7FFF46}"), picture,
                                     {{EffectKeys::timeMs(), t}}, 0.0f);
        ASSERT_FALSE(out.isNull());
        const bool even = (t / 4000) % 2 == 0;
        for (int y = 0; y < size.height(); ++y) {
            const float v = (y + 0.5f) / size.height();
            // The row that is read scrolls with time. At 2500 ms the shift is 3.75 heights, so v =
            // 0.1 reads 0.85; at 6500 ms it is 26 whole heights and the row reads itself.
            const float ry = fract(v + (even ? 0.0015f : 0.004f) * t);
            if (ry < 1.5f / size.height() || ry > 1 - 1.5f / size.height())
                continue; // rows read across the top and bottom border
            // An eighth of the width is left out on each side, 8 of the 64 columns, so that a
            // sample moved sideways does not reach the border.
            for (int x = size.width() / 8; x < size.width() * 7 / 8; ++x) {
                const float u = (x + 0.5f) / size.width();
                const QVector3D c(grey.redF(), grey.greenF(), grey.blueF());
                // The sine takes the row number as radians, so the lines repeat about every 6.3
                // rows. The same amount is taken from all three channels.
                QVector3D e = c - QVector3D(1, 1, 1) * ((even ? 0.03f : 0.08f) * std::sin(ry * size.height()));
                if (!even)
                    e *= 1 - 0.5f * QVector2D(u - 0.5f, v - 0.5f).length();
                const QVector4D actual = pixelOf(out, x, y);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(actual[i], e[i], 2.5f / 255) << "t " << t << " at " << x << "," << y;
                EXPECT_EQ(qAlpha(out.pixel(x, y)), 255);
            }
        }
    }
}

TEST(effectBuilderNoise, ColorBokehMatchesTheFloatFormulaAlmostEverywhere)
{
    const QSize size(96, 54);
    const QImage picture = kvtest::solidImage(size, qRgb(40, 40, 60));
    const int t = 5000;
    const QImage out =
        runFilter(QStringLiteral("{FE50D9DB-12C9-4D23-B659-774150468F3A}"), picture, {{EffectKeys::timeMs(), t}}, 0.0f);
    ASSERT_FALSE(out.isNull());
    const CpuPicture source(picture);
    const QImage expected = evaluate(size, [&](float u, float v) {
        const float aspect = float(size.width()) / size.height();
        // Coordinates from -1 to 1 vertically and wider by the aspect ratio horizontally, so that
        // discs come out round.
        const QVector2D q((2 * u - 1) * aspect, 2 * v - 1);
        // At 5000 ms this is about 0, so the rotation further down leaves the disc centres where
        // they are.
        const float omega = 0.1f - 0.00002f * t;
        QVector3D sum;
        for (int i = 0; i < 20; ++i) {
            const float h1 = 0.5f + 0.5f * std::tan(6.0f * i + 1);
            float h2 = 0.5f + 0.5f * std::cos(2.4f * i + 5);
            h2 *= h2;
            const float x = aspect * std::cos(3.55f * i + 4.1f);
            const float radius = 0.3f + 0.12f * std::sin(float(i));
            const float z = h1 + 0.00004f * t * (0.2f + 0.8f * h2 * h2);
            // Truncation, not fract(): tan can make z negative, and -1.25 has to give -0.25 here,
            // not 0.75.
            const float f = z - std::trunc(z);
            // As f goes from 0 to 1 the disc moves from -(radius + 1) to radius + 1, from wholly
            // outside one edge to wholly outside the other, so its wrap-around is not seen.
            const QVector2D c(std::cos(h1 + h2 * h2 + 0.0000667f * t) + x, (2 * radius + 2) * f - radius - 1);
            const QVector2D p(std::cos(omega) * c.x() + std::sin(omega) * c.y(),
                              std::cos(omega) * c.y() - std::sin(omega) * c.x());
            const float phi = 0.002f * t * x;
            const float m = 0.5f + 0.5f * std::sin(i * std::sin(0.03f * phi) + 1.9f);
            // A blend from (0.996, 0.984, 0.008) at m = 0 to (0.490, 0.259, 0.573) at m = 1.
            const QVector3D k =
                QVector3D(0.9960784f, 0.9843137f, 0.0078431f) + m * QVector3D(-0.5058824f, -0.7254902f, 0.5647059f);
            const float e = 0.65f + 0.2f * std::sin(phi);
            // 0 up to radius * e and 1 from the full radius outwards. The smoothstep in the next
            // line turns this into a soft rim, and 1 - cos(phi) lets each disc fade in and out.
            const float s = std::clamp(((q - p).length() - radius * e) / (radius * (1 - e)), 0.0f, 1.0f);
            sum += 0.2f * (1 - s * s * (3 - 2 * s)) * (1 - std::cos(phi)) * k;
        }
        const QVector4D in = source.sample(u, v);
        return QVector4D(in.toVector3D() + sum, in.w());
    });
    const PictureDifference difference = compare(out, expected, 3);
    // tan near its poles and the truncation of z can move a disc edge by a hair between float
    // implementations: a few pixels may differ.
    EXPECT_LE(difference.overTolerance, 0.02) << "largest difference " << difference.maxDifference;
    // Makes sure the discs are there at all: they have to raise the mean by more than 0.01, about
    // 2.5 steps of 255.
    EXPECT_GT(meanBrightness(out, out.rect()), meanBrightness(picture, picture.rect()) + 0.01);
}

TEST(effectBuilderNoise, SnowflakesOnlyBrightenAndMatchTheFloatFormulaInTheMean)
{
    const QSize size(320, 180);
    const QImage picture = kvtest::solidImage(size, qRgb(20, 30, 50));
    const int t = 3000;
    const QImage out =
        runFilter(QStringLiteral("{DAEB6609-222E-400E-AAFA-6B6BAE56151A}"), picture, {{EffectKeys::timeMs(), t}}, 0.0f);
    ASSERT_FALSE(out.isNull());

    // The hash itself. It multiplies the sine by 43758.5469 before taking the fraction, so an
    // error of one millionth in the sine already moves the result by 0.04; flakes therefore sit
    // elsewhere on the GPU.
    auto rnd = [](float x) {
        return fract(std::sin((x + 47.49f) * 12.9898f + (38.2467f / (x + 2.3f)) * 78.233f) * 43758.5469f);
    };
    const float aspect = float(size.width()) / size.height();
    double expectedSum = 0;
    int brighter = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = out.pixel(x, y);
            ASSERT_EQ(qAlpha(p), 255);
            // Flakes only add.
            ASSERT_GE(qRed(p), 20 - 1);
            ASSERT_GE(qBlue(p), 50 - 1);
            // Above 21 and not 20, so that a rounding step on the background is not taken for a
            // flake.
            brighter += qRed(p) > 21 ? 1 : 0;
            if ((x + y) % 3 != 0)
                continue; // the float reference on a third of the pixels is plenty for a mean
            const float u = (x + 0.5f) / size.width(), v = (y + 0.5f) / size.height();
            float flakes = 0;
            for (int i = 1; i <= 5; ++i) {
                const float speed = rnd(float(i)) * 2 / 3;
                // Five layers of 150, 75, 50, 37 and 30 flakes. Higher layers have larger, fainter
                // flakes; the weight 1 - 0.2 * i is about 0 for the fifth.
                for (int j = 1; j <= 150 / i; ++j) {
                    const float r = 0.002f * i * (1 + 0.5f * rnd(float(j)));
                    const float f = 0.75f * r + speed;
                    const float fx =
                        0.06f * std::cos(std::sin(float(i * j)) + t / 1000.0f) + 1.4f * rnd(float(i * j)) - 0.3f;
                    // The argument of fract falls with time, so fy grows and the flake moves down
                    // the image, starting again at the top when the fraction wraps.
                    const float fy = 1 - fract(std::sin(float(j)) - f * t / 1000.0f);
                    // Dividing by the aspect ratio measures both directions in picture widths,
                    // like the radius r, so flakes are round.
                    const float d = QVector2D(u - fx, (v - fy) / aspect).length();
                    const float q = std::min(d / r, 1.0f);
                    flakes += (1 - 0.2f * i) * (1 - std::sqrt(q * q * (3 - 2 * q)));
                }
            }
            // Limited to 1 for each pixel before summing, as the 8-bit output is; overlapping
            // flakes would otherwise raise the expected mean too far.
            expectedSum += std::min(20 / 255.0 + flakes, 1.0);
        }
    }
    // The divisor is the number of pixels that passed the modulo test. It is exact here, 19200 of
    // 57600, because the height is a multiple of 3; another size may need a counter.
    const double expectedMean = expectedSum / ((size.width() * size.height() + 2) / 3);
    // Red alone is averaged, because the expected sum starts from the red of the background, 20 /
    // 255. The check at the end compares what the flakes add to it.
    double actualRed = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            actualRed += qRed(out.pixel(x, y)) / 255.0;
    actualRed /= size.width() * size.height();
    EXPECT_GT(brighter, 50);
    // The same number of flakes of the same sizes, wherever the hash puts them.
    EXPECT_NEAR(actualRed - 20 / 255.0, expectedMean - 20 / 255.0, 0.5 * (expectedMean - 20 / 255.0));
}

TEST(effectBuilderNoise, OldMovieVignetteDarkensTheEdgesAndKeepsAlpha)
{
    const QSize size(64, 36);
    const QImage picture = kvtest::solidImage(size, qRgba(100, 100, 100, 200));
    for (float progress : {0.1f, 0.37f, 0.8f}) {
        const QImage out = runFilter(QStringLiteral("{7752C8B9-B5E1-4309-8919-7F666FD99572}"), picture, {}, progress);
        ASSERT_FALSE(out.isNull());
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                ASSERT_EQ(qAlpha(out.pixel(x, y)), 200);
        const double edge = meanBrightness(out, QRect(0, 0, size.width(), 1));
        const double centre = meanBrightness(out, QRect(size.width() / 2 - 4, size.height() / 2 - 4, 8, 8));
        // V^0.4 is 0.2 at the outermost pixel centres and 1 in the middle.
        EXPECT_LT(edge, 0.5 * centre) << "progress " << progress;
        // The grey of the picture is 0.39. This asks that the middle stays visibly lit in each of
        // the frames tried.
        EXPECT_GT(centre, 0.05) << "progress " << progress;
    }
}

// The frame's random values come from the CPU, so the picture is the formula at every pixel up to
// the grain, whose per-pixel hash n in [0, 1) scales it by 1 + 0.15 (n - 0.2), between 0.97 and 1.12.
TEST(effectBuilderNoise, OldMovieIsTheFormulaWithTheFramesValuesUpToTheGrain)
{
    const QSize size(96, 54);
    kvtest::GlContext gl(size);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = gradientPicture(size);
    auto input = gl.upload(picture);
    const CpuPicture source(picture);
    int scratches = 0;
    int blotches = 0;
    for (float progress : {0.1f, 0.37f, 0.52f, 0.8f}) {
        oldMovie effect;
        effect.setFrameProgress(progress);
        // Read after setFrameProgress(), so the formula below uses the jitter, flicker, scratches
        // and blotches that the shader is given for this frame.
        const oldMovie::Block &b = effect.block();
        scratches += int(b.scratchCount);
        blotches += int(b.blotchCount);
        const QImage out = applyEffect(gl, effect, {input.get()}, size);
        ASSERT_FALSE(out.isNull());

        // The preset goes through the same class.
        effectBuilder preset(oldMovie::shaderId());
        // The difference has to be exactly 0, grain included, so two objects given the same
        // progress must arrive at the same random values.
        preset.setProperties({}, 0, progress);
        EXPECT_EQ(kvtest::maxChannelDifference(applyEffect(gl, preset, {input.get()}, size), out), 0);

        int outside = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 1; x < size.width() - 1; ++x) {
                const float u = (x + 0.5f) / size.width();
                const float v = (y + 0.5f) / size.height();
                // 1 in the middle and falling to 0 at all four edges.
                const float V = 16 * u * (1 - u) * v * (1 - v);
                float F = std::pow(V, 0.4f) * (b.flicker + V * b.vignetteGain);
                for (std::uint32_t k = 0; k < b.scratchCount; ++k) {
                    const float *s = b.scratches[k];
                    // The distance term of a line s[0] * u + s[1] * v + s[2] = 0. The eighth root
                    // climbs steeply: 0 on the line, 0.56 at 0.01 and 0.75 at 0.1, which gives a
                    // thin dark core with a wide faint halo.
                    const float e = std::pow(std::fabs(s[0] * u + s[1] * v + s[2]), 1.0f / 8);
                    // s[3] is the strength: at 1 the line itself halves the brightness, at 0 the
                    // scratch has no effect.
                    F *= 0.5f + 0.5f * (1 - s[3] + s[3] * e);
                }
                for (std::uint32_t k = 0; k < b.blotchCount; ++k) {
                    const float *c = b.blotches[k];
                    const float dx = 16.0f / 9.0f * (c[0] - u);
                    const float dy = c[1] - v;
                    const float D2 = dx * dx + dy * dy;
                    // T is compared with a squared distance, so c[2] is a squared radius. The sine
                    // varies it by up to 10% with the direction from the centre, which makes the
                    // outline uneven.
                    const float T = c[2] * (1 + 0.1f * std::sin(6.2831001f * c[0] * std::atan(dy / dx)));
                    const float g = D2 < T ? 0.2f : std::pow(D2 - T, 1.0f / 16);
                    // At c[3] = 1 the blotch disappears; at 0 its inside is darkened to 0.2.
                    F *= c[3] + (1 - c[3]) * g;
                }
                const QVector3D expected =
                    source.sample(u + b.jitter[0], v + b.jitter[1], CpuPicture::Mirror).toVector3D() * F;
                const QVector4D actual = pixelOf(out, x, y);
                bool inside = std::fabs(actual[3] - 1.0f) < 0.5f / 255;
                for (int i = 0; i < 3; ++i) {
                    // The grain's range is applied before the limit of 1: an expected 0.95 may
                    // come out anywhere from 0.92 to 1, since 1.12 times it is cut off.
                    const float low = std::min(1.0f, 0.97f * expected[i]) - 2.5f / 255;
                    const float high = std::min(1.0f, 1.12f * expected[i]) + 2.5f / 255;
                    inside = inside && actual[i] >= low && actual[i] <= high;
                }
                outside += inside ? 0 : 1;
            }
        // A pixel on the rim of a blotch may fall either side of it.
        EXPECT_LE(outside, size.width() * size.height() / 200) << "progress " << progress;
    }
    // The frames tried show scratches and blotches, not only the vignette.
    EXPECT_GT(scratches, 0);
    EXPECT_GT(blotches, 0);
}
