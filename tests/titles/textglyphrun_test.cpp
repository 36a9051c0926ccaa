/*
 * Lays out short texts with QTextLayout and checks that TextGlyphRun::fromLayout turns them into
 * glyph runs whose origins, clusters and advances agree with the layout. QTextLine serves as the
 * reference: its cursor positions and metrics are compared with a pen moved by the cluster
 * advances. The tests go from one left-to-right line through a ligature and mixed directions to
 * wrapped lines and partial ranges.
 */
#include "titles/textglyphrun.h"

#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// Owns a layout that is complete once the constructor returns, so fromLayout can read its lines
// directly.
class LaidOutText
{
public:
    LaidOutText(const QString &text, qreal lineWidth = 2000.0)
        : m_layout(text)
    {
        QFont font("DejaVu Sans");
        font.setPixelSize(40);
        m_layout.setFont(font);
        // The offset is not zero, so a run origin that ignored the layout's own position would
        // fail the checks that add 10 and 20.
        m_layout.setPosition(QPointF(10.0, 20.0));
        m_layout.beginLayout();
        qreal y = 0.0;
        // createLine returns an invalid line once the text is used up, which ends the loop. The
        // width must be set before height() is read, because setting it is what fills the line.
        for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0.0, y));
            y += line.height();
        }
        m_layout.endLayout();
    }

    QTextLayout m_layout;
};

QString hebrew(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(TextGlyphRun, LeftToRightClustersWalkRightFromTheLayoutsOrigin)
{
    // Five UTF-16 units: A, V, space, e and the combining accent U+0301.
    LaidOutText text("AV e\xcc\x81");
    const QVector<TextGlyphRun> runs = TextGlyphRun::fromLayout(text.m_layout);
    ASSERT_EQ(runs.size(), 1);
    const TextGlyphRun &run = runs.first();
    EXPECT_EQ(run.bidiLevel, 0);
    const QTextLine line = text.m_layout.lineAt(0);
    EXPECT_DOUBLE_EQ(run.baselineOrigin.x(), 10.0 + line.x());
    EXPECT_DOUBLE_EQ(run.baselineOrigin.y(), 20.0 + line.y() + line.ascent());
    EXPECT_DOUBLE_EQ(run.ascent, line.ascent());
    EXPECT_DOUBLE_EQ(run.descent, line.descent());

    // "A", "V", " ", and "e" with its combining accent as one grapheme.
    ASSERT_EQ(run.clusters.size(), 4);
    const int positions[] = {0, 1, 2, 3};
    const int lengths[] = {1, 1, 1, 2};
    qreal pen = 0.0;
    for (int i = 0; i < 4; ++i) {
        const TextGlyphRun::Cluster &cluster = run.clusters.at(i);
        EXPECT_EQ(cluster.textPosition, positions[i]);
        EXPECT_EQ(cluster.textLength, lengths[i]);
        // Each cluster starts where the layout's cursor stands before it: kerning is kept.
        EXPECT_NEAR(pen, line.cursorToX(positions[i]) - line.x(), 1e-6) << i;
        pen += cluster.advance;
        EXPECT_GT(cluster.advance, 0.0);
    }
    EXPECT_LT(run.clusters.at(0).advance, run.clusters.at(0).glyphs.first().rawFont().averageCharWidth() * 2);
    EXPECT_EQ(run.clusters.at(1).firstGlyph, 1);
    EXPECT_EQ(run.clusters.at(3).firstGlyph, 3);
    // A font may draw the accented e with one glyph or two, so the expected total is derived from
    // the last cluster instead of being a fixed number.
    EXPECT_EQ(run.glyphCount(),
              run.clusters.at(3).firstGlyph + run.clusters.at(3).glyphs.first().glyphIndexes().size());
    // Glyph positions are relative to the cluster's left end on the baseline.
    EXPECT_EQ(run.clusters.at(1).glyphs.first().positions().first(), QPointF(0.0, 0.0));
}

TEST(TextGlyphRun, ALigatureBecomesOneCluster)
{
    LaidOutText text("fi");
    const QVector<TextGlyphRun> runs = TextGlyphRun::fromLayout(text.m_layout);
    ASSERT_EQ(runs.size(), 1);
    const int glyphs = runs.first().glyphCount();
    // Whether "fi" becomes one glyph depends on the font in use, so the cluster checks run only
    // when it did.
    if (glyphs != 1)
        GTEST_SKIP() << "the font draws no fi ligature here";
    ASSERT_EQ(runs.first().clusters.size(), 1);
    EXPECT_EQ(runs.first().clusters.first().textLength, 2);
}

TEST(TextGlyphRun, RightToLeftRunsStartAtTheirRightEnd)
{
    // Hebrew "shalom" and then Latin: two runs, the Hebrew one read from the right.
    LaidOutText text(hebrew("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d ab"));
    const QVector<TextGlyphRun> runs = TextGlyphRun::fromLayout(text.m_layout);
    // The Hebrew letters take positions 0 to 3 and the space 4, so the Latin run has to begin at
    // 5.
    ASSERT_EQ(runs.size(), 2);
    const TextGlyphRun &hebrewRun = runs.at(0);
    EXPECT_EQ(hebrewRun.bidiLevel, 1);
    EXPECT_EQ(runs.at(1).bidiLevel, 0);
    ASSERT_EQ(hebrewRun.clusters.size(), 5); // four letters and the space
    const QTextLine line = text.m_layout.lineAt(0);
    EXPECT_NEAR(hebrewRun.baselineOrigin.x(), 10.0 + line.cursorToX(0), 1e-6);
    // Walking left by the advances reaches each letter's right edge in turn.
    qreal pen = hebrewRun.baselineOrigin.x();
    for (const TextGlyphRun::Cluster &cluster : hebrewRun.clusters) {
        EXPECT_NEAR(pen, 10.0 + line.cursorToX(cluster.textPosition), 1e-6) << cluster.textPosition;
        pen -= cluster.advance;
    }
    EXPECT_EQ(runs.at(1).clusters.first().textPosition, 5);
}

TEST(TextGlyphRun, RangesAndLinesSplitRuns)
{
    // At 130 pixels the 40 pixel text has to wrap; the assertion below makes sure it did before a
    // second line is compared.
    LaidOutText text("one two three four", 130.0);
    ASSERT_GT(text.m_layout.lineCount(), 1);
    const QVector<TextGlyphRun> all = TextGlyphRun::fromLayout(text.m_layout);
    EXPECT_EQ(all.size(), text.m_layout.lineCount());
    EXPECT_GT(all.at(1).baselineOrigin.y(), all.at(0).baselineOrigin.y());

    // Start 1 and length 2 pick the "n" and "e" of "one". Text positions still count from the
    // start of the whole text.
    const QVector<TextGlyphRun> part = TextGlyphRun::fromLayout(text.m_layout, 1, 2);
    ASSERT_EQ(part.size(), 1);
    ASSERT_EQ(part.first().clusters.size(), 2);
    EXPECT_EQ(part.first().clusters.first().textPosition, 1);
    EXPECT_EQ(part.first().clusters.first().firstGlyph, 0); // unit indexes count within the run

    // A length of zero and a start beyond the 18 characters both give no runs.
    EXPECT_TRUE(TextGlyphRun::fromLayout(text.m_layout, 5, 0).isEmpty());
    EXPECT_TRUE(TextGlyphRun::fromLayout(text.m_layout, 500, 3).isEmpty());
}
