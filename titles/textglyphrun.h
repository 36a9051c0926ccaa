#pragma once

#include <QGlyphRun>
#include <QPointF>
#include <QVector>

class QTextLayout;

// A run of glyph clusters that follow each other on one line in one writing direction, in logical
// (reading) order: what AnimatedTextRenderer draws in one call. A cluster is a grapheme (found
// with QTextBoundaryFinder), or several when the font joins them into one glyph (a ligature).
// Drawing walks a pen from the baseline origin by each cluster's advance, to the right for
// left-to-right runs and to the left for right-to-left ones, so that an animated cluster is
// placed where the layout put it before its own transform moves it.
class TextGlyphRun
{
public:
    struct Cluster
    {
        int textPosition = 0;
        int textLength = 0;
        // Index of the cluster's first glyph within the run (the unit index of glyph animations).
        int firstGlyph = 0;
        // Width along the line, kerning included.
        qreal advance = 0.0;
        // The cluster's glyphs, one run per font, positioned relative to the cluster's left end
        // on the baseline.
        QList<QGlyphRun> glyphs;
    };

    // Splits the text range [from, from + length) of a laid-out QTextLayout into runs (a length
    // of -1 runs to the end of the text). Positions are in the layout's coordinates, its own
    // position included.
    static QVector<TextGlyphRun> fromLayout(const QTextLayout &layout, int from = 0, int length = -1);

    // The pen position where the first cluster starts: the run's left end on the baseline, or its
    // right end for a right-to-left run.
    QPointF baselineOrigin;
    // Even: left to right; odd: right to left.
    int bidiLevel = 0;
    // The line box above and below the baseline, for each cluster's centre.
    qreal ascent = 0.0;
    qreal descent = 0.0;
    QVector<Cluster> clusters;

    int glyphCount() const;
};
