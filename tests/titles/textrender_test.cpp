/*
 * Renders titles and reads back single pixels or the bounding box of the ink to check layout,
 * painting and glow. Most rendering tests build a TextRender with makeRender, change its public
 * fields, call render and turn the picture over with upright, because textRect is in canvas
 * coordinates. The fields scale, textRect and layouts describe the last render, so they are read
 * after it. The glow is compared with referenceGlow, a slow direct sum over the same mask, while
 * gradient mapping is checked without rendering.
 */
#include "titles/textrender.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The picture as the canvas was drawn (render() hands it back upside down).
QImage upright(const QImage &rendered)
{
    // Row y moves to height - 1 - y and the columns stay, so coordinates taken from textRect
    // address the right pixels.
    return rendered.mirrored(false, true);
}

// Bounding box of the pixels whose alpha exceeds the threshold.
QRect inkBounds(const QImage &image, int threshold = 0)
{
    // Uniting a null QRect with a rectangle gives that rectangle, so the first pixel found starts
    // the box; without ink it stays empty. right() and bottom() are the last inked column and row,
    // not one past them.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > threshold)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Gives the tests white glyphs on a transparent background, so that the alpha of a rendered pixel
// stands for ink alone. Callers adjust the fields before render.
std::unique_ptr<TextRender> makeRender(const QString &text, const QSize &size)
{
    auto render = std::make_unique<TextRender>(text, size);
    render->setFontSize(64);
    render->font = QFont(QStringLiteral("DejaVu Sans"));
    render->textBrush = QBrush(Qt::white);
    render->backgroundBrush = QBrush(Qt::transparent);
    return render;
}

// The glow as first specified: every covered pixel spreads the kernel directly, at full resolution.
QImage referenceGlow(const QImage &mask, int r, const QColor &color)
{
    const int w = mask.width();
    const int h = mask.height();
    // The weight depends only on the squared distance, so one table indexed by k * k + l * l
    // serves all directions. Dividing by r * r + 1 keeps the rim above zero: for r = 5 the centre
    // weighs 1 and the rim 1 - (25/26)², about 0.075.
    std::vector<float> q(size_t(r) * r + 1);
    for (int d = 0; d <= r * r; ++d) {
        const float f = float(d) / float(r * r + 1);
        q[size_t(d)] = 1.0f - f * f;
    }
    float total = 0;
    for (int k = -r; k <= r; ++k)
        for (int l = -r; l <= r; ++l)
            if (k * k + l * l <= r * r)
                total += q[size_t(k * k + l * l)];
    std::vector<float> acc(size_t(w) * h, 0.0f);
    // Source pixels closer than r to an edge are left out, which keeps y + k and x + l inside acc
    // without a check on each write.
    for (int y = r; y < h - r; ++y)
        for (int x = r; x < w - r; ++x) {
            const QRgb p = mask.pixel(x, y);
            // Opaque black marks a pixel without ink. Any other pixel counts by its alpha and not
            // its brightness, so a grey edge pixel on the opaque ground weighs as much as a white
            // one.
            if (p == 0xff000000u)
                continue;
            const float weight = qAlpha(p) / 255.0f;
            for (int k = -r; k <= r; ++k)
                for (int l = -r; l <= r; ++l)
                    if (k * k + l * l <= r * r)
                        acc[size_t(y + k) * w + x + l] += q[size_t(k * k + l * l)] * weight;
        }
    QImage out(mask.size(), QImage::Format_ARGB32);
    // Where the whole disc is covered, acc equals total, so a colour with alpha 128 gives
    // int(1.333 * 128) = 170. A higher alpha can pass 255 through the gain, hence the clamp.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.setPixel(x, y,
                         qRgba(color.red(), color.green(), color.blue(),
                               std::min(255, int(1.333f / total * acc[size_t(y) * w + x] * color.alpha()))));
    return out;
}

// Offers a straight edge, a thin curve and real glyphs on the opaque black ground that
// referenceGlow takes as empty. The rectangle starts 60 pixels in, further than the largest radius
// tested (40), so its glow is not cut off.
QImage maskWithShapes(const QSize &size)
{
    QImage mask(size, QImage::Format_ARGB32);
    mask.fill(0xff000000u);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRect(60, 60, 30, 80);
    painter.drawEllipse(QPointF(200, 100), 25, 12);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 40));
    painter.setPen(Qt::white);
    painter.drawText(QPointF(250, 130), QStringLiteral("Ag"));
    return mask;
}

} // namespace

// A newline separates lines instead of ending them, so the doubled one and the last one each yield
// an empty string. The other checks hold the constructor's defaults; 132 is 0x84, centred both
// ways.
TEST(TextRender, SplitsLinesKeepingEmptyParts)
{
    TextRender render(QStringLiteral("one\n\ntwo\n"), QSize(100, 100));
    EXPECT_EQ(render.lines, (QStringList{"one", "", "two", ""}));
    EXPECT_EQ(int(render.alignment), 132);
    EXPECT_TRUE(render.wrap);
    EXPECT_EQ(render.outlinePen.style(), Qt::NoPen);
    EXPECT_DOUBLE_EQ(render.textScale, 1.0);
}

// At 1024 pixels the scale is 1 and the margin 20: the block sits 40 pixels inside the frame and
// textRect grows it by 20.
TEST(TextRender, MarginsAndAlignmentPlaceTheBlock)
{
    const QSize size(1024, 576);
    struct Case
    {
        int flags;
        bool left, top;
    };
    // 0x21 is Qt::AlignTop with Qt::AlignLeft and 0x42 is Qt::AlignBottom with Qt::AlignRight, so
    // the two cases pin the block to opposite corners.
    for (const Case &c : {Case{0x21, true, true}, Case{0x42, false, false}}) {
        auto render = makeRender(QStringLiteral("Hello"), size);
        render->alignment = Qt::Alignment(c.flags);
        QImage out;
        render->render(out);
        ASSERT_EQ(out.size(), size);
        EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_DOUBLE_EQ(render->scale, 1.0);
        EXPECT_EQ(render->font.pixelSize(), 64);
        const QRect ink = inkBounds(upright(out));
        ASSERT_FALSE(ink.isEmpty());
        const QRectF rect = render->textRect;
        if (c.left) {
            EXPECT_EQ(rect.left(), 20);
            EXPECT_EQ(rect.top(), 20);
            EXPECT_GE(ink.left(), 40);
            EXPECT_LE(ink.left(), 48); // the H's side bearing
            EXPECT_GE(ink.top(), 40);
            EXPECT_LE(ink.top(), 70);
        } else {
            // These edges depend on the measured text size, which need not be whole pixels, so
            // they get a pixel of tolerance where left and top are compared exactly.
            EXPECT_NEAR(rect.right() + 1, 1024 - 20, 1);
            EXPECT_NEAR(rect.bottom() + 1, 576 - 20, 1);
            EXPECT_LE(ink.right(), 1024 - 40);
            EXPECT_GE(ink.right(), 1024 - 50);
            EXPECT_LE(ink.bottom(), 576 - 40);
        }
    }
}

TEST(TextRender, CentredBlockAndSmallOutputsWithoutMargin)
{
    auto centred = makeRender(QStringLiteral("Hi"), QSize(800, 600));
    QImage out;
    centred->render(out);
    const QRect ink = inkBounds(upright(out));
    EXPECT_NEAR(ink.center().x(), 400, 4);
    EXPECT_NEAR(centred->textRect.center().y(), 300, 1.5);

    auto tiny = makeRender(QStringLiteral("x"), QSize(51, 30));
    tiny->alignment = Qt::AlignLeft | Qt::AlignTop;
    tiny->render(out);
    EXPECT_EQ(tiny->textRect.left(), 0); // margin 0 below 52 pixels
    EXPECT_EQ(tiny->textRect.top(), 0);
}

TEST(TextRender, TrailingNewlineAddsALine)
{
    auto one = makeRender(QStringLiteral("Ab"), QSize(1024, 576));
    auto two = makeRender(QStringLiteral("Ab\n"), QSize(1024, 576));
    QImage out;
    one->render(out);
    two->render(out);
    ASSERT_EQ(two->layouts.size(), 2u);
    // Both blocks contain the same margins, which cancel out in the difference, so what remains is
    // the height of the empty second line.
    const qreal lineHeight = one->layouts[0]->lineAt(0).height();
    EXPECT_NEAR(two->textRect.height() - one->textRect.height(), lineHeight, 1.0);
}

TEST(TextRender, BackgroundBoxCoversTheBlockAndMargin)
{
    auto render = makeRender(QStringLiteral("Box"), QSize(1024, 576));
    render->backgroundBrush = QBrush(QColor(255, 0, 0));
    QImage out;
    render->render(out);
    const QImage canvas = upright(out);
    // toRect rounds fractional edges, so the probes keep one pixel inside and two outside the box,
    // and the last check widens the ink by a pixel on each side.
    const QRect box = render->textRect.toRect();
    EXPECT_EQ(canvas.pixel(box.left() + 1, box.top() + 1), 0xffff0000u);
    EXPECT_EQ(canvas.pixel(box.right() - 1, box.bottom() - 1), 0xffff0000u);
    EXPECT_EQ(qAlpha(canvas.pixel(box.left() - 2, box.top() - 2)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(box.right() + 2, box.center().y())), 0);
    EXPECT_EQ(inkBounds(canvas).adjusted(-1, -1, 1, 1).contains(box), true);
}

// The returned picture is the canvas upside down: a top-aligned title ends up in the last rows.
TEST(TextRender, OutputIsFlippedForUpload)
{
    auto render = makeRender(QStringLiteral("Top"), QSize(640, 360));
    render->alignment = Qt::AlignHCenter | Qt::AlignTop;
    QImage out;
    render->render(out);
    const QRect ink = inkBounds(out);
    EXPECT_GT(ink.top(), 360 / 2);
    // The two margins above a top-aligned text become free rows at the bottom after the flip. The
    // cast drops the fraction of one margin before doubling, which can only loosen the bound.
    EXPECT_LE(ink.bottom(), 360 - 1 - 2 * int(render->scale * 20));
    const QRect uprightInk = inkBounds(upright(out));
    EXPECT_EQ(uprightInk.top(), 359 - ink.bottom());
}

// Each line carries the whole gradient from its ascent to its descent: the top of every line is
// red, its bottom blue, whatever the line's place in the block.
TEST(TextRender, GradientRunsOverEveryLine)
{
    // U+2588 is a solid block, so the sampled column meets ink above and below the baseline
    // instead of a gap in a letter.
    auto render = makeRender(QStringLiteral("\u2588\n\u2588"), QSize(1024, 576));
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setColorAt(0, QColor(255, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 255));
    render->textBrush = QBrush(gradient);
    QImage out;
    render->render(out);
    const QImage canvas = upright(out);
    for (int n = 0; n < 2; ++n) {
        const QTextLine line = render->layouts[size_t(n)]->lineAt(0);
        // Line rectangles are relative to the text block, which starts two margins of 20 from the
        // left edge and one margin below the top of textRect, whose position depends on the
        // vertical centring.
        const QRectF r = line.naturalTextRect().translated(2 * 20, render->textRect.top() + 20);
        const int x = int(r.center().x());
        const int baseline = int(r.bottom() - line.descent());
        // Both samples keep clear of the antialiased edges. If the gradient ran over the whole
        // block, the first line would end half way, in purple, and fail the blue check.
        const QRgb nearTop = canvas.pixel(x, int(baseline - line.ascent() * 0.7));
        const QRgb nearBottom = canvas.pixel(x, baseline + int(line.descent() * 0.5));
        EXPECT_GT(qRed(nearTop), 150) << "line " << n;
        EXPECT_LT(qBlue(nearTop), 100) << "line " << n;
        EXPECT_GT(qBlue(nearBottom), 150) << "line " << n;
        EXPECT_LT(qRed(nearBottom), 100) << "line " << n;
    }
}

TEST(TextRender, MapsGradientsOntoARectangle)
{
    QLinearGradient linear(0, 0, 0, 1);
    linear.setColorAt(0, Qt::red);
    linear.setSpread(QGradient::ReflectSpread);
    // The gradient's points are fractions of the rectangle: (0, 1) becomes (10 + 0 * 100, 20 + 1 *
    // 50) = (10, 70). The brush stays in a variable because gradient() points into it.
    const QBrush mapped = TextRender::mapGradientToRect(QBrush(linear), QRectF(10, 20, 100, 50));
    const auto *g = static_cast<const QLinearGradient *>(mapped.gradient());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->start(), QPointF(10, 20));
    EXPECT_EQ(g->finalStop(), QPointF(10, 70));
    EXPECT_EQ(g->spread(), QGradient::ReflectSpread);

    // Centre and focal point are mapped as fractions, (0.5, 0.5) to (100, 50) and (0, 1) to (0,
    // 100), while both radii pass through unchanged.
    QRadialGradient radial(QPointF(0.5, 0.5), 0.25, QPointF(0, 1), 0.1);
    const QBrush r = TextRender::mapGradientToRect(QBrush(radial), QRectF(0, 0, 200, 100));
    const auto *rg = static_cast<const QRadialGradient *>(r.gradient());
    EXPECT_EQ(rg->center(), QPointF(100, 50));
    EXPECT_EQ(rg->focalPoint(), QPointF(0, 100));
    EXPECT_DOUBLE_EQ(rg->centerRadius(), 0.25);
    EXPECT_FLOAT_EQ(float(rg->focalRadius()), 0.1f);

    const QBrush solid(Qt::green);
    EXPECT_EQ(TextRender::mapGradientToRect(solid, QRectF(0, 0, 5, 5)), solid);
}

// The outline is stroked with 2 % of the pixel size, whatever width the pen carries; a pen of
// style NoPen draws nothing at any width.
TEST(TextRender, OutlineStrokesTheGlyphs)
{
    // In plain white text a pixel with alpha above 200 also has red above 200, so a hit can only
    // come from the black outline.
    const auto darkPixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) > 200 && qRed(p) < 60)
                    ++count;
            }
        return count;
    };
    QImage plain;
    makeRender(QStringLiteral("O"), QSize(1024, 576))->render(plain);
    EXPECT_EQ(darkPixels(plain), 0);

    auto outlined = makeRender(QStringLiteral("O"), QSize(1024, 576));
    outlined->outlinePen = QPen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    QImage out;
    outlined->render(out);
    EXPECT_GT(darkPixels(out), 200);

    auto thick = makeRender(QStringLiteral("O"), QSize(1024, 576));
    thick->outlinePen = QPen(QBrush(Qt::black), 40, Qt::SolidLine);
    QImage thickOut;
    thick->render(thickOut);
    EXPECT_EQ(darkPixels(thickOut), darkPixels(out)); // the pen's own width is not used

    auto none = makeRender(QStringLiteral("O"), QSize(1024, 576));
    none->outlinePen = QPen(Qt::NoPen);
    none->outlinePen.setWidth(30);
    QImage noneOut;
    none->render(noneOut);
    EXPECT_EQ(darkPixels(noneOut), 0);
}

// Tolerance of the coarse-grid glow: every alpha within 2 levels (of 255) of the direct sum, and no
// more than 1 level off on this picture; up to kExactGlowRadius the result is the direct sum itself.
TEST(TextRender, GlowMatchesTheDirectSumWithinTolerance)
{
    const QImage mask = maskWithShapes(QSize(420, 220));
    const QColor colour(QStringLiteral("#800085FF"));
    for (int r : {0, 5, 12, 25, 40}) {
        const QImage fast = TextRender::glowImage(mask, r, colour);
        const QImage exact = referenceGlow(mask, r, colour);
        int worst = 0;
        int over1 = 0;
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const int diff = std::abs(qAlpha(fast.pixel(x, y)) - qAlpha(exact.pixel(x, y)));
                worst = std::max(worst, diff);
                over1 += diff > 1 ? 1 : 0;
                // The colour is checked even where alpha is 0: the glow picture is not
                // premultiplied, and alpha alone carries the shape.
                ASSERT_EQ(qRed(fast.pixel(x, y)), 0);
                ASSERT_EQ(qGreen(fast.pixel(x, y)), 0x85);
            }
        if (r <= TextRender::kExactGlowRadius) {
            EXPECT_EQ(worst, 0) << "radius " << r;
        }
        EXPECT_LE(worst, 2) << "radius " << r;
        EXPECT_EQ(over1, 0) << "radius " << r;
    }
}

TEST(TextRender, GlowOfRadiusZeroCoversTheGlyphsOnly)
{
    QImage mask(40, 20, QImage::Format_ARGB32);
    mask.fill(0xff000000u);
    mask.setPixel(10, 10, 0xffffffffu);
    const QImage glow = TextRender::glowImage(mask, 0, QColor(QStringLiteral("#80FFFFFF")));
    EXPECT_EQ(qAlpha(glow.pixel(10, 10)), 170); // 1.333 x 128, kernel total 1
    EXPECT_EQ(qAlpha(glow.pixel(11, 10)), 0);
}

// The glow reaches the radius scaled by the frame width / 1920 and stops there.
TEST(TextRender, GlowRadiusScalesWithTheFrame)
{
    for (int width : {1920, 960}) {
        const QSize size(width, width * 9 / 16);
        auto plain = makeRender(QStringLiteral("I"), size);
        plain->textBrush = QBrush(QColor(255, 255, 255));
        QImage plainOut;
        plain->render(plainOut);
        const QRect glyph = inkBounds(upright(plainOut));

        auto glowing = makeRender(QStringLiteral("I"), size);
        glowing->glow = TextGlow{0, 0, 50, QColor(QStringLiteral("#FF0085FF"))};
        QImage out;
        glowing->render(out);
        const QRect reach = inkBounds(upright(out));
        const int r = 50 * width / 1920;
        // Radius 50 at width 1920 becomes 25 at 960. Above kExactGlowRadius the test allows for
        // grid cells of lround(50 / 12.0) = 4 or lround(25 / 12.0) = 2 pixels and a spill of two
        // cells. The lower bound is just r / 2 because the weights fade towards the rim, where
        // small alphas are cut to 0.
        const int cell = r <= TextRender::kExactGlowRadius ? 1 : int(std::lround(r / 12.0));
        EXPECT_GE(glyph.left() - reach.left(), r / 2) << width;
        EXPECT_LE(glyph.left() - reach.left(), r + 2 * cell) << width;
        EXPECT_LE(reach.bottom() - glyph.bottom(), r + 2 * cell) << width;
        // Beside the glyph the glow shows in its own colour (#0085FF), premultiplied.
        const QRgb beside = upright(out).pixel(glyph.left() - r / 4, glyph.center().y());
        // Premultiplied blue (0xFF) equals the alpha, and green is alpha * 0x85 / 255, so alpha
        // 100 would give 52.
        EXPECT_GT(qAlpha(beside), 20) << width;
        EXPECT_EQ(qRed(beside), 0) << width;
        EXPECT_NEAR(qBlue(beside), qAlpha(beside), 1) << width;
        EXPECT_NEAR(qGreen(beside), qAlpha(beside) * 0x85 / 255, 1) << width;

        // A black glyph leaves the mask black: no glow at all.
        auto black = makeRender(QStringLiteral("I"), size);
        black->textBrush = QBrush(Qt::black);
        black->glow = glowing->glow;
        black->render(out);
        EXPECT_EQ(inkBounds(upright(out)), glyph) << width;
    }
}
