// Every built-in filter shader run through effectBuilder on a small picture made here, read back
// and compared with the same formula evaluated on the CPU at every pixel centre.
//
// Tolerances: 2/255 where the shader reads the input at texel centres or interpolates smoothly
// (8-bit inputs, float arithmetic on both sides, rounding on write-back). Shaders with thresholds
// (posterising, bands) may flip a pixel whose value sits within rounding of a threshold, so those
// cases allow a small fraction of pixels over the tolerance; it is stated per case.

#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "storage/presetfile.h"
#include "tests/render/cpupicture.h"
#include "tests/support/glcontext.h"

#include <QColor>
#include <QRectF>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// With x + 0.5 as the centre, u * 100 is (2x + 1) * 25 / 24, an odd numerator over an even
// denominator, so it is never whole; the height gives (2y + 1) * 25 / 14. Another size has to keep
// this property, or rounding decides which cell a pixel reads.
const QSize kSize(48, 28); // no pixel centre lands on a cell or tile edge of the shaders below

QVector3D rgb(const QVector4D &c)
{
    return c.toVector3D();
}

QVector4D withAlpha(const QVector3D &c, float a)
{
    return QVector4D(c, a);
}

// The weights add up to 1, so a grey pixel keeps its value.
float luma(const QVector3D &c)
{
    return QVector3D::dotProduct(c, QVector3D(0.3f, 0.59f, 0.11f));
}

// Turns the colour about the grey axis by the matrix of a unit quaternion. For 180 degrees w is 0
// and s * s is 1/3, so d = -1/3 and a = b = 2/3: pure red becomes (-1/3, 2/3, 2/3). Results may
// therefore leave 0..1.
QVector3D hueRotate(const QVector3D &c, float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const float w = std::cos(half);
    const float s = std::sin(half) / std::sqrt(3.0f);
    // d + a + b is 1 for any angle, which is what leaves greys unchanged.
    const float d = 1 - 4 * s * s;
    const float a = 2 * (s * s - s * w);
    const float b = 2 * (s * s + s * w);
    return QVector3D(d * c.x() + a * c.y() + b * c.z(), b * c.x() + d * c.y() + a * c.z(),
                     a * c.x() + b * c.y() + d * c.z());
}

// One direction of a separable nine-tap Gaussian: (du, dv) is the distance between taps, and one
// of the two is 0 in the cases below. Alpha is set to 1 whatever the input holds.
QVector4D blur9(const CpuPicture &p, float u, float v, float du, float dv)
{
    // The centre weight plus twice the other four adds up to 1, so a flat area keeps its
    // brightness.
    const float w[5] = {0.227027f, 0.1945946f, 0.1216216f, 0.0540541f, 0.0162162f};
    QVector3D sum = rgb(p.sample(u, v)) * w[0];
    for (int k = 1; k <= 4; ++k)
        sum += (rgb(p.sample(u + k * du, v + k * dv)) + rgb(p.sample(u - k * du, v - k * dv))) * w[k];
    return withAlpha(sum, 1.0f);
}

// All four edges count as inside. QRectF::right() and bottom() are left + width and top + height,
// without the off-by-one of the integer QRect.
bool insideArea(float u, float v, const QRectF &a)
{
    return !(u < a.left() || v < a.top() || u > a.right() || v > a.bottom());
}

// HSV hue from 0 up to 360. Greys have no hue and get 0, the same as pure red.
float hueDegrees(const QVector3D &c)
{
    const float mx = std::max({c.x(), c.y(), c.z()});
    const float mn = std::min({c.x(), c.y(), c.z()});
    const float delta = mx - mn;
    if (delta <= 0)
        return 0;
    float h;
    // Adding 6 before the fmod keeps hues just below red positive: magenta gives (0 - 1) / 1 + 6 =
    // 5, which is 300 degrees instead of -60. A tie for the maximum, as in yellow, takes the first
    // matching branch.
    if (mx == c.x())
        h = std::fmod((c.y() - c.z()) / delta + 6.0f, 6.0f);
    else if (mx == c.y())
        h = (c.z() - c.x()) / delta + 2;
    else
        h = (c.x() - c.y()) / delta + 4;
    return h * 60;
}

// Colour blocks of known hues, eight pixels wide: red, orange, yellow, green, cyan, blue, then
// magenta and grey.
QImage hueBlocks(const QSize &size)
{
    const QRgb colours[] = {qRgb(255, 0, 0),   qRgb(255, 128, 0), qRgb(255, 255, 0), qRgb(0, 255, 0),
                            qRgb(0, 255, 255), qRgb(0, 0, 255),   qRgb(255, 0, 255), qRgb(128, 128, 128)};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // At 48 pixels wide the upper half shows entries 0 to 5. The lower half starts at entry 6 and
    // wraps: magenta, grey, red, orange, yellow, green. A picture narrower than 16 pixels would
    // not show the grey.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, colours[(x / 8 + (y >= size.height() / 2 ? 6 : 0)) % 8]);
    return image;
}

// One row of the table that drives the Filters test: what to hand to effectBuilder, which picture
// to draw on, and the CPU formula the result has to match.
struct FilterCase
{
    // Becomes the suffix of the test's name, so it has to be unique in the table and made of
    // characters googletest accepts there, letters and digits.
    const char *name;
    QString shaderId;
    QVariantHash properties;
    float progress;
    // A function instead of an image, so that building the table draws nothing; the test body
    // calls it with kSize.
    QImage (*picture)(const QSize &);
    // Gets the input picture and a pixel centre in 0..1 coordinates, and returns RGBA. Values
    // outside 0..1 may come back, as from Sepia.
    std::function<QVector4D(const CpuPicture &, float, float)> formula;
    // In steps of an 8-bit channel, so 2 stands for 2/255.
    int tolerance;
    double allowedFraction; // of pixels over the tolerance
    // Last and defaulted, so that cases of single-pass shaders can leave it out of their
    // initialiser.
    int pass = 0;
};

// Qt reads eight digits as #AARRGGBB, alpha first: "#4fd9ccbc" has alpha 0x4f, about 0.31, and red
// 0xd9. The channels are not premultiplied.
QVector4D colorOf(const char *name)
{
    const QColor c(name);
    return QVector4D(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

// Builds the table when the suite is instantiated, before a test has a GL context, so nothing here
// may touch GL. The formulas outlive this function; what they take from a loop has to be captured
// by value.
std::vector<FilterCase> filterCases()
{
    std::vector<FilterCase> cases;
    cases.push_back({"Sepia",
                     "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F31}",
                     {},
                     0.0f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         const QVector4D c = p.sample(u, v);
                         // The red weights add up to 1.351 and the green ones to 1.203, so bright
                         // pixels go past 1 and rely on clamping when the result is stored.
                         return QVector4D(0.393f * c.x() + 0.769f * c.y() + 0.189f * c.z(),
                                          0.349f * c.x() + 0.686f * c.y() + 0.168f * c.z(),
                                          0.272f * c.x() + 0.534f * c.y() + 0.131f * c.z(), c.w());
                     },
                     2,
                     0.0});
    cases.push_back({"BlackAndWhite",
                     "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}",
                     {},
                     0.0f,
                     stripedPicture,
                     [](const CpuPicture &p, float u, float v) {
                         const QVector4D c = p.sample(u, v);
                         // A plain average, not the weighted luma() that the isolation and PopArt
                         // cases use.
                         const float m = (c.x() + c.y() + c.z()) / 3;
                         return QVector4D(m, m, m, c.w());
                     },
                     1,
                     0.0});
    cases.push_back({"Pixelate",
                     "{A086471C-5A5C-4919-8321-D3E7EA22C67F}",
                     {},
                     0.0f,
                     stripedPicture,
                     [](const CpuPicture &p, float u, float v) {
                         // Reads the middle of a cell in a 100 by 100 grid: u = 0.234 falls in
                         // cell 23 and reads 0.235. The cells are smaller than the pixels of this
                         // picture, so a sample moves by at most 0.005, about a quarter of a pixel
                         // across.
                         return p.sample(std::floor(u * 100) * 0.01f + 0.005f, std::floor(v * 100) * 0.01f + 0.005f);
                     },
                     2,
                     0.0});
    for (const char *preset : {"#f76300", "#0057ba00", "#00847f00"}) {
        // The colour is a carrier for two numbers: red is the hue to keep as a fraction of 360
        // degrees, green the accepted distance as a fraction of 60. "#f76300" means hue 348.7
        // within 23.3 degrees.
        const QVector4D key = colorOf(preset);
        // Tells the three presets apart by single characters of the string, so a changed or added
        // preset needs this expression checked, or two cases could end up with one name.
        cases.push_back({preset[1] == 'f' ? "RedIsolation" : (preset[3] == '5' ? "GreenIsolation" : "BlueIsolation"),
                         "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}",
                         {{EffectKeys::color(), QString::fromLatin1(preset)}},
                         0.0f,
                         hueBlocks,
                         [key](const CpuPicture &p, float u, float v) {
                             const QVector4D c = p.sample(u, v);
                             float distance = std::fabs(hueDegrees(rgb(c)) - key.x() * 360);
                             // Hue is a circle, so the shorter way round counts. For "#f76300"
                             // pure red is 348.7 away one way and 11.3 the other, and is kept; the
                             // orange block at 30.1 is 41.4 away and turns grey.
                             distance = std::min(distance, 360 - distance);
                             if (distance <= key.y() * 60)
                                 return c;
                             // The grey block has hue 0 and may land in either branch, but its
                             // luma equals its channels, so the result is the same.
                             const float l = luma(rgb(c));
                             return QVector4D(l, l, l, c.w());
                         },
                         1,
                         0.0});
    }
    cases.push_back({"HueShift",
                     "{55A78796-DF4E-451D-9C3A-C496F5C70C86}",
                     {{EffectKeys::parameter1(), 180}},
                     0.0f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         // Half a turn exchanges a and b without effect, since both are 2/3, so
                         // this case does not tell the direction of rotation.
                         const QVector4D c = p.sample(u, v);
                         return withAlpha(hueRotate(rgb(c), 180), c.w());
                     },
                     2,
                     0.0});
    cases.push_back({"SplitScreen",
                     "{B33748E0-A7C9-43F9-8DDA-B0D039B026F2}",
                     {{EffectKeys::parameter1(), 4}, {EffectKeys::parameter2(), 4}},
                     0.0f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         // The fractional part repeats the whole picture four times each way: u =
                         // 0.3 gives 1.2 and reads 0.2.
                         return p.sample(u * 4 - std::floor(u * 4), v * 4 - std::floor(v * 4));
                     },
                     2,
                     0.0});
    // The same shader with no counts stored. The expected picture is the input itself, one tile
    // each way, not the result of multiplying the coordinates by zero.
    cases.push_back({"SplitScreenAtLeastOnce",
                     "{B33748E0-A7C9-43F9-8DDA-B0D039B026F2}",
                     {},
                     0.0f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) { return p.sample(u, v); },
                     1,
                     0.0});
    cases.push_back({"TelescopicBlur",
                     "{5A0B2E25-2546-463F-9623-187B486106EB}",
                     {},
                     0.0f,
                     stripedPicture,
                     [](const CpuPicture &p, float u, float v) {
                         const QVector2D d(u - 0.5f, v - 0.5f);
                         // The blur grows with the fourth power of the distance from the centre.
                         // In a corner the length is 0.7071, its fourth power 0.25 and k 0.625; in
                         // the middle k is almost 0 and the picture stays sharp.
                         const float k = 2.5f * std::pow(d.length(), 4.0f);
                         QVector4D sum;
                         // Seventeen samples, the pixel itself included, on the line towards the
                         // centre, hence the division by 17. In a corner the last one lies at 1 -
                         // 16 * 0.625 / 30 = 2/3 of the distance.
                         for (int i = 0; i <= 16; ++i)
                             sum += p.sample(QVector2D(0.5f, 0.5f) + d * (1 - i * k / 30));
                         return sum / 17;
                     },
                     2,
                     0.0});
    cases.push_back({"ColorEffect",
                     "{592EFF77-C7EE-42E4-89BA-4F77789A367F}",
                     {{EffectKeys::color(), QStringLiteral("#ff0000")},
                      {EffectKeys::area(), QRectF(0.25, 0.25, 0.5, 0.5)},
                      {EffectKeys::parameter1(), 128}},
                     0.5f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         const QVector4D c = p.sample(u, v);
                         if (!insideArea(u, v, QRectF(0.25, 0.25, 0.5, 0.5)))
                             return c;
                         // The opacity of the colour is stored as 0 to 255, so 128 gives 0.502.
                         const float k = 128.0f / 255.0f;
                         const QVector4D mixed = c * (1 - k) + QVector4D(1, 0, 0, 1) * k;
                         // Progress fades the whole effect in. At 0.5 a channel that is 0 in the
                         // picture and 1 in the colour ends at 0.251.
                         return c + 0.5f * (mixed - c);
                     },
                     2,
                     0.0});
    cases.push_back({"PopArt",
                     "{078C815B-F5E3-4D57-8743-6DC5B0A61215}",
                     {},
                     0.0f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         static const float colours[12][3] = {{0.549f, 0.698f, 0.114f},
                                                              {0.125f, 0.122f, 0.486f},
                                                              {1.0f, 0.98f, 0.0275f},
                                                              {0.996f, 0.984f, 0.00784f},
                                                              {0.925f, 0.00392f, 0.482f},
                                                              {0.0118f, 0.475f, 0.918f},
                                                              {0.49f, 0.733f, 0.957f},
                                                              {0.49f, 0.259f, 0.573f},
                                                              {0.933f, 0.525f, 0.0314f},
                                                              {1, 0, 0},
                                                              {0, 0, 0},
                                                              {1, 1, 1}};
                         // The table holds three colours for each quadrant. u = 0.75, v = 0.25 is
                         // quadrant 1; with a luma of 0.5 the level is 1, so entry 1 * 3 + 1 = 4
                         // is drawn.
                         const int quadrant = (u >= 0.5f ? 1 : 0) + (v >= 0.5f ? 2 : 0);
                         // Each quadrant shows the whole picture at half size.
                         const float l = luma(rgb(p.sample(2 * u - std::floor(2 * u), 2 * v - std::floor(2 * v))));
                         // A luma within rounding of 0.3 or 0.6 may pick the neighbouring colour,
                         // which is far outside the tolerance. The 3% allowed below is 40 of the
                         // 1344 pixels.
                         const int level = l < 0.3f ? 0 : (l < 0.6f ? 1 : 2);
                         const float *c = colours[quadrant * 3 + level];
                         return QVector4D(c[0], c[1], c[2], 1);
                     },
                     2,
                     0.03});
    // The two passes are checked separately, each on the original picture; the output of the first
    // is not fed to the second.
    for (int pass : {0, 1}) {
        cases.push_back({pass == 0 ? "BlurEdgeAcross" : "BlurEdgeDown",
                         "{E4677BB5-3E0D-479D-B218-58FA172CEA71}",
                         {{EffectKeys::area(), QRectF(0.0, 0.0, 0.75, 1.0)}},
                         1.0f,
                         stripedPicture,
                         [pass](const CpuPicture &p, float u, float v) {
                             if (!insideArea(u, v, QRectF(0.0, 0.0, 0.75, 1.0)))
                                 return p.sample(u, v);
                             // Taps lie 2.5 pixels apart and reach 10 pixels each way. The area
                             // decides which pixels are blurred, not which are read: those near
                             // its right edge also take in colour from beyond it.
                             return pass == 0 ? blur9(p, u, v, 2.5f / kSize.width(), 0)
                                              : blur9(p, u, v, 0, 2.5f / kSize.height());
                         },
                         2,
                         0.0,
                         pass});
    }
    cases.push_back({"InnerShadowBox",
                     "{8114C83F-DD81-47D6-B40A-2E6B41B10D20}",
                     {{EffectKeys::color(), QStringLiteral("#4fd9ccbc")},
                      {EffectKeys::area(), QRectF(0.1, 0.1, 0.8, 0.8)},
                      {EffectKeys::parameter1(), 40}},
                     0.8f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         QVector4D c = p.sample(u, v);
                         const QRectF area(0.1, 0.1, 0.8, 0.8);
                         if (!insideArea(u, v, area))
                             return c;
                         const float b = 40.0f / 255.0f;
                         // The border is given as a fraction of the width. Multiplying by the
                         // aspect ratio makes it as thick vertically, about 7.5 pixels on each
                         // side.
                         const float aspect = float(kSize.width()) / kSize.height();
                         const float l = float(area.left()) + b, t = float(area.top()) + b * aspect;
                         const float r = float(area.right()) - b, bo = float(area.bottom()) - b * aspect;
                         // Distances to the inner rectangle, which is the area shrunk by the
                         // border. Both are 0 within it, so e is 0 there and the picture stays
                         // untouched.
                         const float dx = std::max({l - u, u - r, 0.0f});
                         const float dy = std::max({t - v, v - bo, 0.0f});
                         const float e = std::min(std::sqrt(dx * dx + dy * dy), 1.0f);
                         if (e > 0) {
                             // An exponential ease-out: halfway down the left edge e is about
                             // 0.157 and f about 0.66, which progress scales to 0.53. Reaching
                             // exactly 1 needs the separate case, as the power does not get to 0.
                             const float f = e == 1 ? 1 : 1 - std::exp2(-10 * e);
                             c = c + f * 0.8f * (colorOf("#4fd9ccbc") - c);
                         }
                         return c;
                     },
                     2,
                     0.0});
    // One amount of each sign, because the shader uses tan for positive and atan for negative
    // values.
    for (double amount : {0.8, -0.1}) {
        cases.push_back({amount > 0 ? "FishEye" : "AntiFishEye",
                         "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}",
                         {{EffectKeys::rawParameter(), amount}},
                         0.0f,
                         gradientPicture,
                         [amount](const CpuPicture &p, float u, float v) {
                             const float a = float(amount);
                             const QVector2D d(u - 0.5f, v - 0.5f);
                             // Not 0 here: both sides of kSize are even, so no pixel centre lies
                             // at (0.5, 0.5). With two odd sides d / r would be 0 / 0 in the
                             // middle pixel.
                             const float r = d.length();
                             const float k = a * 1.4142135f;
                             // The radius that stays in place, since r = m maps to m: the corners
                             // for a positive amount, the circle of radius 0.5 for a negative one.
                             // For 0.8 a pixel at 0.25 reads at 0.20, which enlarges the middle;
                             // for -0.1 it reads at about 0.28, which shrinks it.
                             const float m = a > 0 ? 0.7071068f : 0.5f;
                             QVector2D src(u, v);
                             if (a > 0.0000707f)
                                 src = QVector2D(0.5f, 0.5f) + (d / r) * std::tan(r * k) * m / std::tan(k * m);
                             else if (a < -0.0000707f)
                                 src = QVector2D(0.5f, 0.5f) +
                                       (d / r) * std::atan(-10 * k * r) * m / std::atan(-10 * k * m);
                             return p.sample(src);
                         },
                         2,
                         0.0});
    }
    cases.push_back({"DiagonalHighlight",
                     "{C9EA119C-74E4-470B-80EB-EF92C0FB95A3}",
                     {},
                     0.25f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         QVector4D c = p.sample(u, v);
                         const float progress = 0.25f;
                         // The centre line of a slanted band 0.1 to either side. At progress 0.25
                         // the middle term is 0, so it runs from u = 0.3 at v = 0 to u = 0 at v =
                         // 1. Pixels within rounding of the band's rim account for the allowed 3%.
                         if (std::fabs(u - 2 * (0.5f - std::fabs(1 - 2 * progress)) - 0.3f * (1 - v)) < 0.1f) {
                             for (int i = 0; i < 3; ++i)
                                 c[i] = c[i] < 0.5f ? c[i] * 2 : 1.0f;
                         }
                         return c;
                     },
                     2,
                     0.03});
    cases.push_back({"Fashion",
                     "{5BB48D54-637A-4434-A78D-487520C2FC77}",
                     {{EffectKeys::timeMs(), 7000}},
                     0.5f,
                     gradientPicture,
                     [](const CpuPicture &p, float u, float v) {
                         const QVector4D c = p.sample(u, v);
                         // Progress scales both the sideways shift and the zoom; at 0.5 they are
                         // 0.02 and 0.95.
                         const float o = 0.04f * 0.5f, z = 1 - 0.1f * 0.5f;
                         // 7000 ms: the second half-period, x = 1 - 2000 / 5000.
                         const float x = 1 - 2000.0f / 5000.0f;
                         // 0.176327 is the tangent of 10 degrees, so a constant w is a line
                         // leaning by that angle and the bands below are slanted.
                         const float w = u - 0.176327f * (1 - v);
                         const float sy = (v - 0.5f) * z + 0.5f;
                         const QVector4D a = p.sample((u + o - 0.5f) * z + 0.5f, sy);
                         const QVector4D b = p.sample((u - o - 0.5f) * z + 0.5f, sy);
                         // With x = 0.6 the bands are w in 0.6 to 0.8, then 0.3 to 0.4, then 0.9
                         // to 1.15. They do not overlap at this time; where they would, the order
                         // of these tests decides.
                         if (x <= w && w <= x + 0.2f)
                             return a;
                         if (0.9f - x <= w && w <= 1 - x)
                             return b;
                         if (x + 0.3f <= w && w <= x + 0.55f)
                             return a;
                         return c;
                     },
                     2,
                     0.03});
    cases.push_back({"WaterColor",
                     "{63D9EF1B-871E-4AD5-9E03-0AF844DA1693}",
                     {},
                     0.0f,
                     stripedPicture,
                     [](const CpuPicture &p, float u, float v) {
                         // The top left corners of four 3 by 3 windows that share the pixel
                         // itself. The mean of the window with the least variance wins, which
                         // smooths flat parts and keeps edges.
                         const int origins[4][2] = {{-2, -2}, {0, -2}, {-2, 0}, {0, 0}};
                         float best = 1e30f;
                         QVector3D result;
                         for (const auto &origin : origins) {
                             QVector3D sum, sumSq;
                             for (int y = 0; y <= 2; ++y)
                                 for (int x = 0; x <= 2; ++x) {
                                     // The steps are fixed at 1/640 and 1/360 of the picture, not
                                     // one of its pixels. On 48 by 28 two steps are only about
                                     // 0.15 of a pixel, so the samples are interpolated ones.
                                     const QVector3D c =
                                         rgb(p.sample(u + (origin[0] + x) / 640.0f, v + (origin[1] + y) / 360.0f));
                                     sum += c;
                                     sumSq += c * c;
                                 }
                             const QVector3D mean = sum / 9;
                             const QVector3D variance = sumSq / 9 - mean * mean;
                             const float total = variance.x() + variance.y() + variance.z();
                             // On a tie the earlier window stays. Where two variances are nearly
                             // equal, rounding may choose differently on the GPU, hence the 2%
                             // allowed.
                             if (total < best) {
                                 best = total;
                                 result = mean;
                             }
                         }
                         return withAlpha(result, 1);
                     },
                     2,
                     0.02});
    return cases;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FilterCase. Without it a failure prints the raw bytes of the struct.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.name;
}

class Filters : public ::testing::TestWithParam<FilterCase>
{
};

} // namespace

// Draws the case's picture through the shader, reads the result back and compares it with the
// formula. Each case has its own context, so no GL state carries over to the next.
TEST_P(Filters, MatchesTheCpuFormula)
{
    const FilterCase &c = GetParam();
    kvtest::GlContext gl(kSize);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = c.picture(kSize);
    auto input = gl.upload(picture);
    ASSERT_NE(input, nullptr);

    effectBuilder effect(c.shaderId);
    effect.setProperties(c.properties, c.pass, c.progress);
    const QImage out = applyEffect(gl, effect, {input.get()}, kSize);
    ASSERT_FALSE(out.isNull());

    // Taken from the same 8-bit image that was uploaded, so both sides start from equally rounded
    // input.
    const CpuPicture source(picture);
    const QImage expected = evaluate(kSize, [&](float u, float v) { return c.formula(source, u, v); });
    const PictureDifference difference = compare(out, expected, c.tolerance);
    EXPECT_LE(difference.overTolerance, c.allowedFraction) << "largest difference " << difference.maxDifference;
    // Cases with thresholds are left out, because one flipped pixel can differ by the full range:
    // in PopArt's last quadrant the upper two levels are black and white.
    if (c.allowedFraction == 0.0) {
        EXPECT_LE(difference.maxDifference, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(effectBuilder, Filters, ::testing::ValuesIn(filterCases()),
                         [](const ::testing::TestParamInfo<FilterCase> &info) { return std::string(info.param.name); });

TEST(effectBuilder, DirectionalBlurShaderReadsItsOwnBlock)
{
    // The shader's block is (angle in degrees, amount in pixels, offset x, offset y).
    kvtest::GlContext gl(kSize);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = stripedPicture(kSize);
    auto input = gl.upload(picture);
    effectBuilder effect(QStringLiteral("{7347DF16-EB79-4A89-AECA-4F51AEC6215E}"));
    effect.setRawParameters({30.0f, 3.0f, 0.01f, 0.0f});
    const QImage out = applyEffect(gl, effect, {input.get()}, kSize);

    const CpuPicture source(picture);
    const QImage expected = evaluate(kSize, [&](float u, float v) {
        const float a = 30.0f * 3.14159265f / 180.0f;
        // The step is 3 pixels long at 30 degrees, 2.6 across and 1.5 down. Each part is divided
        // by its own side, because texture coordinates are not square here.
        const QVector2D step(std::cos(a) * 3.0f / kSize.width(), std::sin(a) * 3.0f / kSize.height());
        // Counting from 8 steps ahead, i = 1 to 16 covers +7 to -8 steps. The window is thus one
        // step off centre, and starting at i = 0 would shift the picture.
        const QVector2D start = QVector2D(u, v) + 8 * step + QVector2D(0.01f, 0.0f);
        QVector4D sum;
        for (int i = 1; i <= 16; ++i)
            sum += source.sample(start - i * step);
        return sum / 16;
    });
    EXPECT_LE(compare(out, expected, 2).maxDifference, 2);
}

// A clip of a preset whose shader reads a block of its own (Directional Blur: angle, amount and
// offsets; the lens distortion: amount) may come without those values: the shipped "Directional
// Blur" preset has none, and clips read from a project file have what the file stored. The shader
// then reads zeros, which leave the frame as it is, not the general block's size and offset fields
// (a blur of the frame's height in pixels that drew a mostly transparent frame).
TEST(effectBuilder, OwnBlockShadersWithoutStoredValuesLeaveTheFrameAsItIs)
{
    bool ok = false;
    const MediaLibraryItem preset =
        presetItemFromJson(readPresetJson(QStringLiteral(":/builtin/effects/Directional_Blur.json")), -1, &ok);
    // Stops here if the preset cannot be read, since its properties fill the first case below.
    ASSERT_TRUE(ok);
    const struct Case
    {
        const char *what;
        QVariantHash properties;
    } cases[] = {
        {"the shipped Directional Blur preset", preset.properties},
        {"a Directional Blur clip with the shader alone",
         {{LibraryItemKeys::ShaderId, QStringLiteral("{7347DF16-EB79-4A89-AECA-4F51AEC6215E}")}}},
        {"a lens distortion clip with the shader alone",
         {{LibraryItemKeys::ShaderId, QStringLiteral("{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}")}}},
    };
    kvtest::GlContext gl(kSize);
    ASSERT_TRUE(gl.isValid());
    const QImage picture = stripedPicture(kSize);
    auto input = gl.upload(picture);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The shader id comes from the properties themselves, so the shipped preset is tested with
        // the id it stores.
        effectBuilder effect(c.properties.value(LibraryItemKeys::ShaderId).toString());
        effect.setProperties(c.properties, 0, 0.5f);
        const QImage out = applyEffect(gl, effect, {input.get()}, kSize);
        ASSERT_FALSE(out.isNull());
        // Compared with the input picture and no formula: one step of rounding is all that may
        // change.
        EXPECT_LE(compare(out, picture, 1).maxDifference, 1);
    }
}
