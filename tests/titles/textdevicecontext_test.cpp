/*
 * Exercises textdevicecontext from init to pixels, mostly on a real OpenGL context. A family name
 * and size become a TextFormat, text and format become a TextLayout, and drawTextLayout puts the
 * layout into the bitmap last given to setDrawTarget; several tests then read that texture back
 * and look at what was drawn. Without a draw target the drawing calls fail, while formats and
 * layouts can still be made. The two tests without the fixture cover the alignment tables and a
 * failing init, which need no OpenGL.
 */
#include "titles/fontsubstitutes.h"
#include "titles/textbitmap.h"
#include "titles/textdevicecontext.h"
#include "titles/textdrawingcontext.h"
#include "titles/textformat.h"
#include "titles/textlayout.h"

#include "platform/gpu/gputexture.h"
#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

namespace {

// Where a picture has ink (alpha above a quarter), and how strong the strongest pixel is.
struct Ink
{
    QRect bounds;
    int maxAlpha = 0;
};

// Reads rows as QRgb, so the image must have 32-bit pixels. Faint antialiased edges up to alpha 64
// are left out of the rectangle but still count for maxAlpha; a blank image keeps the default
// empty rectangle.
Ink inkOf(const QImage &image)
{
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            ink.maxAlpha = std::max(ink.maxAlpha, alpha);
            if (alpha > 64)
                ink.bounds |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

class TextDeviceContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure in either step keeps gtest from running the test body, so the tests can use
        // m_context without checking it.
        ASSERT_TRUE(m_gl.isValid()) << "no OpenGL context";
        ASSERT_EQ(m_context.init(m_gl.engine(), 1.0f), S_OK) << m_context.lastError().toStdString();
    }

    // Draws the text in the format into a new 320 x 180 target with a margin of 20 and reads it back.
    QImage drawText(const QString &text, const TextFormat &format)
    {
        auto target = m_gl.createTarget(QSize(320, 180));
        std::shared_ptr<TextBitmap> bitmap;
        EXPECT_EQ(m_context.createBitmapFromView(target.get(), bitmap), S_OK);
        m_context.setDrawTarget(bitmap);
        EXPECT_EQ(m_context.clearTarget(), S_OK);
        std::unique_ptr<TextLayout> layout;
        // 280 x 140 is the target less the margin of 20 on each side.
        EXPECT_EQ(m_context.createTextLayout(text, format, 280.0f, 140.0f, layout), S_OK);
        TextDrawingContext drawing;
        drawing.text = text;
        EXPECT_EQ(m_context.drawTextLayout(&drawing, layout.get(), 20.0f, 20.0f, true), S_OK);
        // The target is destroyed when this returns, so the context first lets go of the bitmap
        // made from it.
        m_context.setDrawTarget(nullptr);
        return m_gl.readBack(target.get());
    }

    // Members are destroyed in reverse order, so m_gl must stay declared before m_context, which
    // works with its engine.
    kvtest::GlContext m_gl{QSize(320, 180)};
    textdevicecontext m_context;
};

} // namespace

TEST(TextDeviceContextAlignment, PositionsOfTheGridMapToLineAndBlockAlignment)
{
    struct Case
    {
        int position;
        int text;
        int paragraph;
    };
    const Case cases[] = {{0, 2, 2}, {1, 0, 0}, {2, 2, 0}, {3, 1, 0}, {4, 0, 2},  {5, 2, 2},
                          {6, 1, 2}, {7, 0, 1}, {8, 2, 1}, {9, 1, 1}, {10, 2, 2}, {-1, 2, 2}};
    for (const Case &c : cases) {
        EXPECT_EQ(textdevicecontext::dwriteTextAlignment(c.position), c.text) << c.position;
        EXPECT_EQ(textdevicecontext::dwriteParagraphAlignment(c.position), c.paragraph) << c.position;
    }
}

TEST(TextDeviceContextInit, AFailedStepIsNamedWithItsCodeAndDescription)
{
    textdevicecontext context;
    EXPECT_EQ(context.init(nullptr, 1.0f), E_POINTER);
    EXPECT_EQ(context.lastError(), QStringLiteral("QueryInterface IDXGIDevice. HR=0x80004003.Invalid pointer"));
    EXPECT_EQ(context.engine(), nullptr);
    EXPECT_EQ(context.targetSize(), QSizeF(0.0, 0.0));
    // release() has to cope with a context whose init failed, as here, where no engine was taken.
    context.release();
}

TEST_F(TextDeviceContextTest, FamiliesAreFoundAmongInstalledFontsIgnoringCaseElseAmongTheProgramsOwn)
{
    QString installed;
    // Arial is installed here as its metric-compatible stand-in.
    EXPECT_EQ(m_context.findSystemFamily(QStringLiteral("Arial"), &installed), S_OK);
    EXPECT_EQ(m_context.findSystemFamily(QStringLiteral("arial"), nullptr), S_OK);
    // The second argument may be null; otherwise it receives the family in the font database's own
    // spelling, not the caller's.
    EXPECT_EQ(m_context.findSystemFamily(QStringLiteral("dejavu sans"), &installed), S_OK);
    EXPECT_EQ(installed, QStringLiteral("DejaVu Sans"));
    // Only installed fonts count here: Six Caps is not found, yet createTextFormat below still
    // serves it from the resource fonts.
    EXPECT_EQ(m_context.findSystemFamily(QStringLiteral("Six Caps"), nullptr), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    EXPECT_EQ(m_context.findSystemFamily(QStringLiteral("No Such Family 42"), nullptr),
              HRESULT_FROM_WIN32(ERROR_NOT_FOUND));

    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("ARIAL"), 40.0f, format), S_OK);
    EXPECT_EQ(format->collection(), TextFormat::SystemFonts);
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("Six Caps"), 40.0f, format), S_OK);
    EXPECT_EQ(format->collection(), TextFormat::ResourceFonts);
    // Six Caps ships as its free look-alike.
    EXPECT_EQ(format->family(), FontSubstitutes::freeFamily(QStringLiteral("Six Caps")));
    EXPECT_EQ(QFontInfo(format->font()).family(), format->family());
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("gidugu"), 40.0f, format), S_OK);
    EXPECT_EQ(format->collection(), TextFormat::ResourceFonts);
    EXPECT_EQ(format->family(), QStringLiteral("Gidugu"));
}

TEST_F(TextDeviceContextTest, TheFormatSizeIsScaledByTheFrameAndTheText)
{
    // The pixel size is the product of the requested size and both scales: 128 * 0.5 * 2 = 128,
    // then 128 * 0.5 * 0.75 = 48.
    m_context.setScale(0.5f);
    m_context.setTextScale(2.0f);
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("Six Caps"), 128.0f, format), S_OK);
    EXPECT_FLOAT_EQ(format->sizePixels(), 128.0f);
    m_context.setTextScale(0.75f);
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("Six Caps"), 128.0f, format), S_OK);
    EXPECT_FLOAT_EQ(format->sizePixels(), 48.0f);
}

TEST_F(TextDeviceContextTest, TheTargetSizeIsThatOfTheLastTargetSet)
{
    EXPECT_EQ(m_context.targetSize(), QSizeF(0.0, 0.0));
    auto scratch = m_gl.createTarget(QSize(80, 200));
    ASSERT_EQ(m_context.setTarget(scratch.get()), S_OK);
    EXPECT_EQ(m_context.targetSize(), QSizeF(80.0, 200.0));
    // A null target is refused and leaves the size of the last good one in place.
    EXPECT_EQ(m_context.setTarget(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_context.targetSize(), QSizeF(80.0, 200.0));
}

TEST_F(TextDeviceContextTest, DrawingWithoutATargetFails)
{
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("DejaVu Sans"), 30.0f, format), S_OK);
    std::unique_ptr<TextLayout> layout;
    ASSERT_EQ(m_context.createTextLayout(QStringLiteral("A"), *format, 100.0f, 100.0f, layout), S_OK);
    TextDrawingContext drawing;
    EXPECT_EQ(m_context.drawTextLayout(&drawing, layout.get(), 0.0f, 0.0f, true), E_FAIL);
    EXPECT_EQ(m_context.clearTarget(), E_FAIL);
    // Starts at 1 x 1 to show that the call really writes 0 x 0 when no target is set.
    QSizeF size(1.0, 1.0);
    m_context.deviceContextSize(size);
    EXPECT_EQ(size, QSizeF(0.0, 0.0));
}

// The box is (20, 20) to (300, 160): lines go to its left or right edge or its middle, and the
// block of lines to its top, bottom or middle.
TEST_F(TextDeviceContextTest, TextIsPlacedInTheBoxByItsAlignments)
{
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("DejaVu Sans"), 30.0f, format), S_OK);
    struct Case
    {
        int position;
        bool left, right, hcentre, top, bottom, vcentre;
    };
    const Case cases[] = {
        {1, true, false, false, true, false, false},
        {5, false, false, true, false, false, true},
        {9, false, true, false, false, true, false},
        {6, false, true, false, false, false, true},
    };
    for (const Case &c : cases) {
        format->setTextAlignment(textdevicecontext::dwriteTextAlignment(c.position));
        format->setParagraphAlignment(textdevicecontext::dwriteParagraphAlignment(c.position));
        const Ink ink = inkOf(drawText(QStringLiteral("HHH"), *format));
        ASSERT_FALSE(ink.bounds.isEmpty()) << c.position;
        if (c.left) {
            // The ink is expected 2 pixels inside the box edge, as the blank beside a letter keeps
            // it off the edge.
            EXPECT_NEAR(ink.bounds.left(), 22, 4) << c.position;
        }
        if (c.right) {
            EXPECT_NEAR(ink.bounds.right(), 298, 4) << c.position;
        }
        if (c.hcentre) {
            EXPECT_NEAR(ink.bounds.center().x(), 160, 3) << c.position;
        }
        // Capitals stand on the baseline: the bottom edge of the ink is the baseline.
        const QFontMetricsF metrics(format->font(), nullptr);
        if (c.top) {
            // The baseline of the first line lies one ascent below the box top at 20, and capitals
            // reach capHeight above it.
            EXPECT_NEAR(ink.bounds.top(), 20 + metrics.ascent() - metrics.capHeight(), 4) << c.position;
        }
        if (c.bottom) {
            EXPECT_NEAR(ink.bounds.bottom(), 160 - metrics.descent(), 4) << c.position;
        }
        if (c.vcentre) {
            // The block is centred on 90, the middle of 20 and 160; its lower edge is half a line
            // height further down, and the baseline lies one descent above that.
            EXPECT_NEAR(ink.bounds.bottom(), 90 + metrics.height() / 2 - metrics.descent(), 4) << c.position;
        }
        EXPECT_GT(ink.maxAlpha, 250);
    }
}

TEST_F(TextDeviceContextTest, LongTextWrapsAtTheBoxWidthAndUniformSpacingSetsEveryLine)
{
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("DejaVu Sans"), 30.0f, format), S_OK);
    TextLayout wrapped(QStringLiteral("one two three four five six"), *format, 200.0f, 400.0f);
    EXPECT_GT(wrapped.lineCount(), 1);
    for (int i = 0; i < wrapped.lineCount(); ++i)
        EXPECT_LE(wrapped.lines().lineAt(i).naturalTextWidth(), 200.0);

    format->setLineSpacing(TextFormat::LineSpacingUniform, 65.0f, 50.0f);
    TextLayout uniform(QStringLiteral("one\ntwo\nthree"), *format, 200.0f, 400.0f);
    ASSERT_EQ(uniform.lineCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QTextLine line = uniform.lines().lineAt(i);
        // Uniform spacing overrides the font's own metrics: the baselines fall at 50, 115 and 180,
        // and the height is 3 * 65 = 195.
        EXPECT_NEAR(line.y() + line.ascent(), 50.0 + 65.0 * i, 0.01);
    }
    EXPECT_FLOAT_EQ(uniform.height(), 195.0f);
}

TEST_F(TextDeviceContextTest, DrawingWithoutClearingKeepsWhatTheTargetHeld)
{
    // Opaque blue marks what was there before, so a corner away from the letter shows whether the
    // draw cleared the target.
    auto target = m_gl.upload(kvtest::solidImage(QSize(320, 180), 0xff0000ffu));
    std::shared_ptr<TextBitmap> bitmap;
    ASSERT_EQ(m_context.createBitmapFromView(target.get(), bitmap), S_OK);
    m_context.setDrawTarget(bitmap);
    std::unique_ptr<TextFormat> format;
    ASSERT_EQ(m_context.createTextFormat(QStringLiteral("DejaVu Sans"), 30.0f, format), S_OK);
    std::unique_ptr<TextLayout> layout;
    ASSERT_EQ(m_context.createTextLayout(QStringLiteral("H"), *format, 280.0f, 140.0f, layout), S_OK);
    TextDrawingContext drawing;
    ASSERT_EQ(m_context.drawTextLayout(&drawing, layout.get(), 20.0f, 20.0f, false), S_OK);
    const QImage kept = m_gl.readBack(target.get());
    EXPECT_EQ(kept.pixel(2, 2), 0xff0000ffu);
    EXPECT_EQ(kept.pixel(319, 179), 0xff0000ffu);
    // An untouched TextDrawingContext draws in opaque white, so one pure white pixel proves that
    // the letter was drawn over the blue.
    bool white = false;
    for (int y = 0; y < kept.height() && !white; ++y)
        for (int x = 0; x < kept.width() && !white; ++x)
            white = kept.pixel(x, y) == 0xffffffffu;
    EXPECT_TRUE(white);

    ASSERT_EQ(m_context.drawTextLayout(&drawing, layout.get(), 20.0f, 20.0f, true), S_OK);
    const QImage cleared = m_gl.readBack(target.get());
    EXPECT_EQ(qAlpha(cleared.pixel(2, 2)), 0);
    EXPECT_GT(inkOf(cleared).maxAlpha, 250);
}
