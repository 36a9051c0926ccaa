/*
 * Draws short texts through the animated text renderer into a transparent picture and compares
 * pixels with Qt's own layout, with transformed boxes or with a Gaussian computed on the spot. The
 * fixture owns one renderer, one collection and one drawing context per test; draw() lays the text
 * out, lends the context a local painter and passes each glyph run on, and drawWith() first adds
 * an animation to the fixture's collection. Settings made on the context, such as the shadow, last
 * until the test changes them. The last two tests skip pixels and check the folded cluster state
 * and the blur arithmetic as numbers.
 */
#include "titles/animatedtextrenderer.h"
#include "titles/glyphblur.h"
#include "titles/textanimation.h"
#include "titles/textanimationcollection.h"
#include "titles/textdrawingcontext.h"
#include "titles/textglyphrun.h"

#include "tests/support/testenvironment.h"

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr int Width = 400;
constexpr int Height = 300;

// The renderer and a collection, released at the end of each test.
class Renderer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(createAnimatedTextRenderer(1.0f, &m_renderer), S_OK);
        ASSERT_EQ(createTextAnimationCollection(&m_collection), S_OK);
        QFont font("DejaVu Sans");
        font.setPixelSize(60);
        // QRawFont reports the font that was really resolved, so a substitute for a missing family
        // shows up here. The pixel positions below depend on this font's metrics.
        if (QRawFont::fromFont(font).familyName() != "DejaVu Sans")
            KV_SKIP_WITHOUT_DEPENDENCY("DejaVu Sans is not installed (scripts/setup.sh installs it)");
        m_font = font;
    }
    void TearDown() override
    {
        // TearDown also runs after a failed or skipped SetUp, when either pointer may still be
        // null.
        if (m_collection)
            m_collection->release();
        if (m_renderer)
            m_renderer->release();
    }

    // Lays `text` out with its first line's left end at (x, 150 - ascent) and draws it.
    QImage draw(const QString &text, TextAnimationCollection *effect, float progress = 0.0f, qreal x = 100.0)
    {
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        // Only this one line is laid out, so text wider than the 400 pixels would lose whatever
        // wraps.
        QTextLine line = layout.createLine();
        line.setLineWidth(Width);
        layout.endLayout();
        // Subtracting the ascent puts the baseline at y = 150 for every font size, which the tests
        // rely on when they compute expected positions.
        layout.setPosition(QPointF(x, 150.0 - line.ascent()));

        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // Text, progress, painter and scratch picture are set again on each call, so a test that
        // needs another value for one of them cannot go through draw().
        m_context.text = text;
        m_context.progress = progress;
        m_context.painter = &painter;
        m_context.scratchImage = &m_scratch;
        for (const TextGlyphRun &run : TextGlyphRun::fromLayout(layout))
            EXPECT_EQ(m_renderer->drawGlyphRun(&m_context, run.baselineOrigin.x(), run.baselineOrigin.y(), run, effect),
                      S_OK);
        // The painter must finish before the picture is returned, and the context must not keep a
        // pointer to this local object.
        painter.end();
        m_context.painter = nullptr;
        return image;
    }

    QImage drawWith(const QString &text, TextAnimation *animation, float progress = 0.0f)
    {
        // Animations pile up in the fixture's collection: a second call within one test would draw
        // with both. Tests that loop over cases create a collection per case instead.
        m_collection->add(animation);
        return draw(text, m_collection, progress);
    }

    AnimatedTextRenderer *m_renderer = nullptr;
    TextAnimationCollection *m_collection = nullptr;
    TextDrawingContext m_context;
    // Working picture lent to the renderer for blurring; without one, blurred clusters come out
    // sharp.
    QImage m_scratch;
    QFont m_font;
};

int alphaAt(const QImage &image, int x, int y)
{
    // QImage::pixel gives a meaningful value only inside the picture, so callers keep their
    // coordinates in range.
    return qAlpha(image.pixel(x, y));
}

// The box of pixels at least half covered.
QRect coveredBounds(const QImage &image)
{
    // Uniting with a null rectangle yields the other one, so the first covered pixel starts the
    // box. A picture without such pixels returns an invalid rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (alphaAt(image, x, y) >= 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

qint64 alphaSum(const QImage &image, const QRect &area)
{
    qint64 sum = 0;
    // QRect's bottom() and right() name the last row and column inside the area, hence the
    // inclusive loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += alphaAt(image, x, y);
    return sum;
}

// A full block glyph: a solid rectangle from the font's ascender to its descender.
const QString Block = QString(QChar(0x2588));

void expectNearRect(const QRect &actual, const QRectF &expected, qreal tolerance)
{
    EXPECT_NEAR(actual.left(), expected.left(), tolerance) << "left";
    EXPECT_NEAR(actual.top(), expected.top(), tolerance) << "top";
    // QRect::right() is the last pixel while QRectF::right() is the edge after it: a box of width
    // 5 at x = 10 has right() 14 and its edge at 15.
    EXPECT_NEAR(actual.right() + 1, expected.right(), tolerance) << "right";
    EXPECT_NEAR(actual.bottom() + 1, expected.bottom(), tolerance) << "bottom";
}

// The rectangle `r` maps to under `transform` (its bounding box).
QRectF mapped(const QTransform &transform, const QRect &r)
{
    return transform.mapRect(QRectF(r.left(), r.top(), r.width(), r.height()));
}

} // namespace

TEST_F(Renderer, WithoutAnEffectClustersLandWhereQtsOwnLayoutDrawsThem)
{
    // The texts cover kerning, right-to-left letters followed by Latin ones, and an accent that
    // shares a cluster with its base letter next to a precomposed one.
    const QString texts[] = {"Kelvaron AV", QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ab"),
                             QString::fromUtf8("e\xcc\x81t\xc3\xa9")};
    for (const QString &text : texts) {
        QImage ours = draw(text, nullptr);
        QTextLayout layout(text, m_font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(Width);
        layout.endLayout();
        QImage qts(Width, Height, QImage::Format_ARGB32_Premultiplied);
        qts.fill(Qt::transparent);
        QPainter painter(&qts);
        // The renderer draws white by default, so the reference uses a white pen; the position
        // matches the default x and the baseline of draw().
        painter.setPen(Qt::white);
        layout.draw(&painter, QPointF(100.0, 150.0 - line.ascent()));
        painter.end();

        int differing = 0;
        int covered = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                covered += alphaAt(qts, x, y) > 0;
                // Alpha may differ by up to 8 of 255, which tolerates rounding at glyph edges but
                // not a shifted glyph.
                differing += std::abs(alphaAt(ours, x, y) - alphaAt(qts, x, y)) > 8;
            }
        }
        // Two empty pictures would agree as well, so the reference must show a real amount of ink.
        EXPECT_GT(covered, 500) << text.toStdString();
        EXPECT_EQ(differing, 0) << text.toStdString();
    }
}

TEST_F(Renderer, RightToLeftTextReadsFromTheRight)
{
    // Hide the first unit of a four-letter Hebrew word: its rightmost letter must vanish.
    const QString word = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
    const QImage plain = draw(word, nullptr);
    TextAnimation hideFirst;
    hideFirst.unitCount = 4;
    // Each of the four units takes a quarter of the range, so the window [0, 0.25] holds exactly
    // the first one.
    hideFirst.end.defaultValue = 0.25f;
    hideFirst.tracks.insert(AnimOpacity, KeyframeTrack(0.0f, 1.0f, 0.0f));
    const QImage animated = drawWith(word, &hideFirst);

    const QRect bounds = coveredBounds(plain);
    ASSERT_TRUE(bounds.isValid());
    // Columns that changed all lie in the right part of the word.
    int leftmostChange = Width;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (alphaAt(plain, x, y) != alphaAt(animated, x, y))
                leftmostChange = std::min(leftmostChange, x);
    // The first of four letters fills roughly the last quarter, so changes must start beyond two
    // thirds of the width. If nothing changed, leftmostChange would stay 400 and pass; the sums
    // below prove that the letter is gone.
    EXPECT_GT(leftmostChange, bounds.left() + bounds.width() * 2 / 3);
    // Six columns starting at right() - 5 end exactly on the last covered column.
    const QRect rightEnd(bounds.right() - 5, 0, 6, Height);
    EXPECT_GT(alphaSum(plain, rightEnd), 0);
    EXPECT_EQ(alphaSum(animated, rightEnd), 0);
    const QRect leftEnd(bounds.left(), 0, 6, Height);
    EXPECT_EQ(alphaSum(plain, leftEnd), alphaSum(animated, leftEnd));
}

TEST_F(Renderer, TranslationScaleAndRotationMoveTheClusterAboutItsCentre)
{
    const QImage plain = draw(Block, nullptr);
    const QRect block = coveredBounds(plain);
    ASSERT_GT(block.width(), 20);

    QTextLayout probe(Block, m_font);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    probe.endLayout();
    // The cluster's centre: the middle of its advance, on the bottom of the line box.
    const QPointF centre(100.0 + line.naturalTextWidth() / 2.0, 150.0 + line.descent());

    struct Case
    {
        const char *name;
        TextAnimationProperty property;
        float value;
        QTransform expected;
    };
    QTransform rotation;
    // QTransform applies the call written last first: the centre moves to the origin, the turn
    // happens there, and the first translate moves it back.
    rotation.translate(centre.x(), centre.y()).rotate(90.0).translate(-centre.x(), -centre.y());
    // Scaling by s about a centre c needs the offset c x (1 - s): for 0.5 that is half of c, for 2
    // it is -c, and an unscaled axis has no offset.
    const Case cases[] = {
        {"translate", AnimTranslate, 40.0f, QTransform::fromTranslate(40.0, 40.0)},
        {"translate x", AnimTranslateX, -30.0f, QTransform::fromTranslate(-30.0, 0.0)},
        {"translate y", AnimTranslateY, 25.0f, QTransform::fromTranslate(0.0, 25.0)},
        {"scale", AnimScale, 0.5f, QTransform(0.5, 0, 0, 0.5, centre.x() * 0.5, centre.y() * 0.5)},
        {"scale x", AnimScaleX, 2.0f, QTransform(2.0, 0, 0, 1.0, -centre.x(), 0.0)},
        {"rotation", AnimRotation, 90.0f, rotation},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TextAnimation animation;
        // The whole block is one unit with full weight, so the track's value arrives undiminished.
        animation.unitCount = 1;
        animation.tracks.insert(c.property, KeyframeTrack(-32768.0f, 32768.0f, c.value));
        // A fresh collection for each case keeps the earlier cases' movements out of this one.
        TextAnimationCollection *collection = nullptr;
        ASSERT_EQ(createTextAnimationCollection(&collection), S_OK);
        collection->add(&animation);
        const QImage moved = draw(Block, collection);
        collection->release();
        // The tolerance of 1.5 pixels absorbs edges that fall between pixels and so miss or pass
        // the half-covered limit.
        expectNearRect(coveredBounds(moved), mapped(c.expected, block), 1.5);
    }
}

TEST_F(Renderer, WeightScalesTheMovement)
{
    const QRect block = coveredBounds(draw(Block + Block, nullptr));
    // Two units, window [0, 0.25]: the first is half inside (weight 0.5), the second outside.
    TextAnimation animation;
    animation.unitCount = 2;
    animation.end.defaultValue = 0.25f;
    animation.tracks.insert(AnimTranslateY, KeyframeTrack(-32768.0f, 32768.0f, 60.0f));
    const QImage moved = drawWith(Block + Block, &animation);
    // Five pixels in from the outer ends of the pair, so one column lies in the first block and
    // the other in the second.
    const int firstX = block.left() + 5;
    const int secondX = block.right() - 5;
    const int top = block.top();
    // Weight 0.5 turns the offset of 60 into 30: the first block now begins at top + 30, so row 28
    // is empty and row 32 solid, while the second block has not moved.
    EXPECT_EQ(alphaAt(moved, firstX, top + 28), 0);
    EXPECT_EQ(alphaAt(moved, firstX, top + 32), 255);
    EXPECT_EQ(alphaAt(moved, secondX, top + 1), 255);
}

TEST_F(Renderer, OpacityModesFadeTheCluster)
{
    const QRect block = coveredBounds(draw(Block, nullptr));
    const QPoint inside = block.center();
    // Expected alphas are the resulting opacity times 255, so 0.25 gives 63.75, about 64, and 0.75
    // gives 191.25, about 191. Min and max compare the value with the starting opacity of 1, which
    // is why max stays at 255.
    const struct
    {
        int mode;
        float value;
        int alpha;
    } cases[] = {
        {TextAnimation::OpacityAdd, 0.0f, 0},        // 1 + (0 - 1)
        {TextAnimation::OpacityAdd, 0.5f, 128},      // 1 + (0.5 - 1)
        {TextAnimation::OpacitySubtract, 0.5f, 255}, // 1 - (0.5 - 1), clamped
        {TextAnimation::OpacityMin, 0.25f, 64},      {TextAnimation::OpacityMax, 0.25f, 255},
        {TextAnimation::OpacityReplace, 0.75f, 191}, {9, 0.75f, 191}, // any other mode replaces
    };
    for (const auto &c : cases) {
        TextAnimation animation;
        animation.unitCount = 1;
        animation.opacityMode = c.mode;
        animation.tracks.insert(AnimOpacity, KeyframeTrack(0.0f, 1.0f, c.value));
        TextAnimationCollection *collection = nullptr;
        ASSERT_EQ(createTextAnimationCollection(&collection), S_OK);
        collection->add(&animation);
        const QImage faded = draw(Block, collection);
        collection->release();
        EXPECT_NEAR(alphaAt(faded, inside.x(), inside.y()), c.alpha, 1) << c.mode << " " << c.value;
        EXPECT_EQ(qRed(faded.pixel(inside)), qAlpha(faded.pixel(inside))); // white, premultiplied
    }
}

TEST_F(Renderer, ShadowIsDrawnBelowTheTextWhenBothOffsetsAreSet)
{
    m_context.shadowBrush = QColor(0, 0, 0, 128);
    m_context.shadowOffsetX = 5.0f;
    m_context.shadowOffsetY = 5.0f;
    const QImage shadowed = draw(Block, nullptr);
    // The brush is cleared before measuring, so that the box is that of the text alone.
    m_context.shadowBrush = Qt::NoBrush;
    const QRect block = coveredBounds(draw(Block, nullptr));

    // Three pixels past the lower right corner is outside the block but inside its copy shifted by
    // 5, so only shadow can show there.
    const QRgb inShadow = shadowed.pixel(block.right() + 3, block.bottom() + 3);
    EXPECT_NEAR(qAlpha(inShadow), 128, 1);
    EXPECT_EQ(qRed(inShadow), 0);
    EXPECT_EQ(shadowed.pixel(block.center()), qRgba(255, 255, 255, 255)); // the text covers its shadow
    // Beside the block but only 2 rows below its top: the shadow starts 5 rows down and must not
    // reach this pixel.
    EXPECT_EQ(qAlpha(shadowed.pixel(block.right() + 3, block.top() + 2)), 0);

    m_context.shadowBrush = QColor(0, 0, 0, 128);
    m_context.shadowOffsetY = 0.0f; // one offset alone draws no shadow
    const QImage single = draw(Block, nullptr);
    // A shadow shifted by 5 to the right alone would cover this point.
    EXPECT_EQ(qAlpha(single.pixel(block.right() + 3, block.center().y())), 0);
}

TEST_F(Renderer, BlurOfHalfAmountIsAGaussianOfSigmaTwenty)
{
    m_font.setPixelSize(40);
    const QImage sharp = draw(Block, nullptr);
    TextAnimation animation;
    animation.unitCount = 1;
    animation.tracks.insert(AnimBlur, KeyframeTrack(0.0f, 1.0f, 0.5f));
    const QImage blurred = drawWith(Block, &animation);

    // Reference: the sharp picture convolved with the exact Gaussian, in double precision.
    const double sigma = 20.0;
    // Four standard deviations to each side; what the Gaussian holds beyond that is too little to
    // affect an alpha step.
    const int radius = 80;
    std::vector<double> kernel(2 * radius + 1);
    double total = 0.0;
    // The exponent is -(i squared) / 800: at i = 20 the raw weight is exp(-0.5), about 0.61. The
    // sum is collected on the way for the division below.
    for (int i = -radius; i <= radius; ++i)
        total += kernel[i + radius] = std::exp(-i * i / (2.0 * sigma * sigma));
    // Weights that add up to 1 keep the level of a solid area unchanged.
    for (double &k : kernel)
        k /= total;
    // A two-dimensional Gaussian splits into a horizontal and a vertical pass. This holds the
    // horizontal result, which the sampling loop then convolves down the columns.
    std::vector<double> across(size_t(Width) * Height, 0.0);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            double sum = 0.0;
            // Clipping the range to the picture counts everything outside it as transparent.
            for (int i = std::max(0, x - radius); i <= std::min(Width - 1, x + radius); ++i)
                sum += alphaAt(sharp, i, y) * kernel[i - x + radius];
            across[size_t(y) * Width + x] = sum;
        }
    const QRect block = coveredBounds(sharp);
    double worst = 0.0;
    double peak = 0.0;
    // Samples reach three standard deviations past the block on each side. That area must stay
    // inside the picture, since the reads below do not check their coordinates.
    for (int y = block.top() - 60; y <= block.bottom() + 60; y += 3) {
        for (int x = block.left() - 60; x <= block.right() + 60; x += 3) {
            double expected = 0.0;
            for (int j = std::max(0, y - radius); j <= std::min(Height - 1, y + radius); ++j)
                expected += across[size_t(j) * Width + x] * kernel[j - y + radius];
            worst = std::max(worst, std::abs(expected - alphaAt(blurred, x, y)));
            peak = std::max(peak, expected);
        }
    }
    // Ensures that the comparison covered real ink and not just near-transparent pixels.
    EXPECT_GT(peak, 100.0);
    EXPECT_LT(alphaAt(blurred, block.center().x(), block.center().y()), 250); // visibly soft
    EXPECT_LT(worst, 3.0) << "largest difference from the exact Gaussian, in alpha steps";
}

TEST_F(Renderer, FullBlurHidesTheClusterAndNoScratchPictureDrawsItSharp)
{
    const QImage sharp = draw(Block, nullptr);
    // Full blur, a value just short of it and one far above it must all hide the cluster.
    for (float amount : {1.0f, 0.999f, 3.0f}) {
        TextAnimation animation;
        animation.unitCount = 1;
        animation.tracks.insert(AnimBlur, KeyframeTrack(0.0f, 1.0f, amount));
        TextAnimationCollection *collection = nullptr;
        ASSERT_EQ(createTextAnimationCollection(&collection), S_OK);
        collection->add(&animation);
        EXPECT_EQ(alphaSum(draw(Block, collection), QRect(0, 0, Width, Height)), 0) << amount;

        // draw() would put the scratch picture back, so the layout and drawing are repeated here
        // by hand with none set. The old pointer is restored for the next amount.
        QImage *scratch = m_context.scratchImage;
        m_context.scratchImage = nullptr;
        QTextLayout layout(Block, m_font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(Width);
        layout.endLayout();
        layout.setPosition(QPointF(100.0, 150.0 - line.ascent()));
        QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m_context.painter = &painter;
        for (const TextGlyphRun &run : TextGlyphRun::fromLayout(layout))
            m_renderer->drawGlyphRun(&m_context, run.baselineOrigin.x(), run.baselineOrigin.y(), run, collection);
        painter.end();
        m_context.painter = nullptr;
        m_context.scratchImage = scratch;
        // Exact equality is possible because text, font and position are those of the sharp
        // picture.
        EXPECT_EQ(image, sharp) << amount;
        collection->release();
    }
}

TEST_F(Renderer, WholeTextAnimationsScaleAboutThePictureCentre)
{
    const QRect block = coveredBounds(draw(Block, nullptr));
    TextAnimation animation;
    animation.unitType = TextAnimation::UnitWholeText;
    animation.start.defaultValue = 0.9f; // ignored: whole-text animations always weigh 1
    animation.tracks.insert(AnimScale, KeyframeTrack(0.0f, 4.0f, 2.0f));
    const QImage scaled = drawWith(Block, &animation);
    // The offset is the centre (200, 150) times 1 - 2: x = 100 maps to 0, while the baseline at y
    // = 150 stays where it is.
    const QTransform aboutCentre(2.0, 0, 0, 2.0, -Width / 2.0, -Height / 2.0);
    expectNearRect(coveredBounds(scaled), mapped(aboutCentre, block), 1.5);
}

TEST_F(Renderer, WordsComeFromTheContextText)
{
    // Barcode's words: hidden while inside the window, shown in reading order as its start passes.
    TextAnimation words;
    words.unitType = TextAnimation::UnitWord;
    words.tracks.insert(AnimOpacity, KeyframeTrack(0.0f, 1.0f, 0.0f));
    // The window's start moves from 0 to 1 between time 0 and 1000, so progress 0.5 puts it at
    // 0.5: the first word is already outside and visible, the second still inside and hidden.
    words.start.setKey(0, 0.0f);
    words.start.setKey(1000, 1.0f);
    const QString text = Block + " " + Block;
    const QRect both = coveredBounds(draw(text, nullptr));
    const QImage half = drawWith(text, &words, 0.5f);
    // The words start at characters 0 and 2, and the closing 3 is the text's length. Drawing fills
    // this list in from the context's text.
    EXPECT_EQ(words.wordStarts, (QVector<int>{0, 2, 3}));
    EXPECT_EQ(alphaAt(half, both.left() + 3, both.center().y()), 255);
    EXPECT_EQ(alphaAt(half, both.right() - 3, both.center().y()), 0);
    // The collection already holds the animation from drawWith(), so it is passed directly; adding
    // it again would apply it twice.
    EXPECT_EQ(alphaSum(draw(text, m_collection, 0.0f), QRect(0, 0, Width, Height)), 0);
}

TEST_F(Renderer, ProgressBecomesTheIntegerPartOfItsThousandths)
{
    TextAnimation fadeOut;
    fadeOut.opacityMode = TextAnimation::OpacityMin;
    fadeOut.tracks.insert(AnimOpacity, KeyframeTrack(0.0f, 1.0f, 1.0f));
    // Keys one step apart make the cut visible: 999.9 cut to 999 reads opacity 1, whereas rounding
    // to 1000 would read 0.
    fadeOut.tracks[AnimOpacity].setKey(999, 1.0f);
    fadeOut.tracks[AnimOpacity].setKey(1000, 0.0f);
    m_collection->add(&fadeOut);
    const QRect block = coveredBounds(draw(Block, nullptr));
    // 0.9999 is time 999 (not rounded up to 1000): still fully shown.
    EXPECT_EQ(alphaAt(draw(Block, m_collection, 0.9999f), block.center().x(), block.center().y()), 255);
    EXPECT_EQ(alphaAt(draw(Block, m_collection, 1.0f), block.center().x(), block.center().y()), 0);
}

TEST_F(Renderer, ApplyAnimationFoldsTracksIntoTheClusterState)
{
    const QPointF centre(50.0, 80.0);
    TextAnimation moveBoth;
    moveBoth.tracks.insert(AnimTranslate, KeyframeTrack(-100.0f, 100.0f, 10.0f));
    // The single-axis track takes the place of the shared one on its axis. At weight 0.5, x gets
    // 10 x 0.5 = 5 and y gets -4 x 0.5 = -2, not (10 - 4) x 0.5 = 3.
    moveBoth.tracks.insert(AnimTranslateY, KeyframeTrack(-100.0f, 100.0f, -4.0f));
    TextAnimation still;
    still.tracks.insert(AnimTranslateX, KeyframeTrack(-100.0f, 100.0f, 0.0f));
    TextAnimation blur;
    blur.tracks.insert(AnimBlur, KeyframeTrack(0.0f, 1.0f, 0.3f));
    blur.tracks.insert(AnimScaleY, KeyframeTrack(0.0f, 2.0f, 3.0f));

    m_renderer->resetClusterState();
    m_renderer->applyAnimation(&moveBoth, 0, centre, 0.5f);
    EXPECT_EQ(m_renderer->translationMatrix(), QTransform::fromTranslate(5.0, -2.0));
    // A later animation whose offset is zero leaves the translation alone.
    m_renderer->applyAnimation(&still, 0, centre, 1.0f);
    EXPECT_EQ(m_renderer->translationMatrix(), QTransform::fromTranslate(5.0, -2.0));
    m_renderer->applyAnimation(&blur, 0, centre, 0.5f);
    // Applied twice on purpose: the blur must still read 0.3, and the y scale must be 2. A second
    // factor of 2 multiplied in would send (60, 90) to y = 120 instead of 100.
    m_renderer->applyAnimation(&blur, 0, centre, 0.5f);
    EXPECT_FLOAT_EQ(m_renderer->blurAmount(), 0.3f);
    // Scale y: 1 + 0.5 x (3 - 1) = 2 about the centre, which stays put.
    EXPECT_EQ(m_renderer->scaleMatrix().map(centre), centre);
    EXPECT_EQ(m_renderer->scaleMatrix().map(QPointF(60.0, 90.0)), QPointF(60.0, 100.0));
    // No animation here carried a rotation or opacity track, so both keep their starting values.
    EXPECT_EQ(m_renderer->rotationMatrix(), QTransform());
    EXPECT_FLOAT_EQ(m_renderer->opacity(), 1.0f);

    m_renderer->resetClusterState();
    EXPECT_EQ(m_renderer->translationMatrix(), QTransform());
    EXPECT_EQ(m_renderer->scaleMatrix(), QTransform());
    EXPECT_FLOAT_EQ(m_renderer->blurAmount(), 0.0f);
    // The scale given when the renderer was created is not part of the cluster state and survives
    // the reset.
    EXPECT_FLOAT_EQ(m_renderer->pixelsPerDip(), 1.0f);
}

TEST(GlyphBlur, SmallPicturesAddUpToTheRequestedDeviation)
{
    // A small deviation is blurred at full size; larger ones are blurred in a picture reduced by
    // this factor.
    EXPECT_EQ(glyphblur::downscaleFactor(2.0f), 1);
    EXPECT_EQ(glyphblur::downscaleFactor(20.0f), 6);
    EXPECT_EQ(glyphblur::downscaleFactor(40.0f), 13);
    for (float sigma : {3.0f, 7.5f, 20.0f, 40.0f}) {
        const int f = glyphblur::downscaleFactor(sigma);
        const float k = glyphblur::smallSigma(sigma, f);
        // Variances of successive blurs add up: averaging f pixels gives (f² - 1) / 12, the small
        // blur counts f² times after enlarging, and linear interpolation adds f² / 6. For sigma 20
        // and f = 6 that is 2.92 + 36 k² + 6 = 400, so k is about 3.30.
        const double total = (double(f) * f - 1.0) / 12.0 + double(f) * f * k * k + double(f) * f / 6.0;
        // At factor 1 nothing is reduced or enlarged, so the small deviation alone must equal
        // sigma.
        EXPECT_NEAR(std::sqrt(f == 1 ? double(k) * k : total), sigma, 1e-3) << sigma;
    }
}
