/*
 * Cuts a range of a laid-out text into runs that can be drawn by moving a pen. placeClusters()
 * first walks the range grapheme by grapheme, merges those that share a ligature and then measures
 * where each cluster starts and how wide it is. fromLayout() follows these clusters with a pen,
 * opens a new run whenever the pen would miss the next cluster, and makes the glyph positions
 * relative to their cluster. The layout must already have its lines, because clusters without a
 * line are dropped.
 */
#include "titles/textglyphrun.h"

#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

struct ClusterPlacement
{
    TextGlyphRun::Cluster cluster;
    // Stays -1 when no line holds the position; fromLayout() skips such a cluster.
    int lineNumber = -1;
    bool rightToLeft = false;
    qreal leadingX = 0.0; // where reading enters the cluster
    qreal baselineY = 0.0;
};

// Compares positions as well as glyph indexes, so the two equal letters of "ll" are not taken for
// one ligature. Two empty lists count as different, which keeps neighbouring graphemes without
// glyphs apart.
bool sameGlyphs(const QList<QGlyphRun> &a, const QList<QGlyphRun> &b)
{
    if (a.size() != b.size() || a.isEmpty())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).glyphIndexes() != b.at(i).glyphIndexes() || a.at(i).positions() != b.at(i).positions())
            return false;
    }
    return true;
}

int glyphTotal(const QList<QGlyphRun> &runs)
{
    int total = 0;
    for (const QGlyphRun &run : runs)
        total += run.glyphIndexes().size();
    return total;
}

// The clusters of the range in logical order, each with its glyphs in absolute positions.
QVector<ClusterPlacement> placeClusters(const QTextLayout &layout, int from, int end)
{
    QVector<ClusterPlacement> placements;
    const QString text = layout.text();
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int start = from;
    while (start < end) {
        graphemes.setPosition(start);
        int next = graphemes.toNextBoundary();
        // toNextBoundary() returns -1 when there is no further boundary. Falling back to end
        // guarantees progress, and a grapheme that crosses the range's end is cut there.
        if (next <= start || next > end)
            next = end;
        const QTextLine line = layout.lineForTextPosition(start);
        ClusterPlacement placement;
        placement.cluster.textPosition = start;
        placement.cluster.textLength = next - start;
        placement.cluster.glyphs = layout.glyphRuns(start, next - start);
        // A ligature answers for each grapheme it joins: they become one cluster.
        if (!placements.isEmpty() && sameGlyphs(placements.last().cluster.glyphs, placement.cluster.glyphs)) {
            // Measured from the cluster's start, so it grows with each grapheme: for a
            // three-letter ligature at position 4 the length goes from 1 to 2 to 3.
            placements.last().cluster.textLength = next - placements.last().cluster.textPosition;
            start = next;
            continue;
        }
        if (line.isValid()) {
            placement.lineNumber = line.lineNumber();
            placement.baselineY = line.y() + line.ascent();
        }
        // A cluster without glyphs takes the direction of the one before it, so that it does not
        // split a run; at the start of the range it counts as left to right.
        placement.rightToLeft = !placement.cluster.glyphs.isEmpty() ? placement.cluster.glyphs.first().isRightToLeft()
                                : !placements.isEmpty()             ? placements.last().rightToLeft
                                                                    : false;
        placements.append(placement);
        start = next;
    }
    // The edges come from the cursor positions once the ligatures are merged.
    for (ClusterPlacement &placement : placements) {
        const QTextLine line = layout.lineForTextPosition(placement.cluster.textPosition);
        if (!line.isValid())
            continue;
        const int first = placement.cluster.textPosition;
        const int last = first + placement.cluster.textLength - 1;
        placement.leadingX = line.cursorToX(first, QTextLine::Leading);
        const qreal trailingX = line.cursorToX(last, QTextLine::Trailing);
        // In right-to-left text the trailing edge lies left of the leading one, hence the absolute
        // value.
        placement.cluster.advance = qAbs(trailingX - placement.leadingX);
    }
    return placements;
}

} // namespace

int TextGlyphRun::glyphCount() const
{
    int total = 0;
    for (const Cluster &cluster : clusters)
        total += glyphTotal(cluster.glyphs);
    return total;
}

QVector<TextGlyphRun> TextGlyphRun::fromLayout(const QTextLayout &layout, int from, int length)
{
    QVector<TextGlyphRun> runs;
    const int textSize = layout.text().size();
    from = qBound(0, from, textSize);
    // A range that passes the end of the text is shortened, and an empty one yields no runs.
    const int end = length < 0 ? textSize : qBound(from, from + length, textSize);
    const QPointF layoutOrigin = layout.position();

    qreal penX = 0.0;
    int previousLine = -2;
    bool previousRightToLeft = false;
    for (const ClusterPlacement &placement : placeClusters(layout, from, end)) {
        if (placement.lineNumber < 0)
            continue;
        // A new run starts where the pen would not land on the cluster: another line, another
        // direction, or a jump of the bidirectional reordering.
        const bool continues = !runs.isEmpty() && placement.lineNumber == previousLine &&
                               placement.rightToLeft == previousRightToLeft && qAbs(placement.leadingX - penX) < 0.01;
        // After a left-to-right cluster at 30 with advance 8 the pen is at 38: a cluster entered
        // at 38 joins the run, one entered at 60 opens another. The tolerance of 0.01 absorbs
        // rounding.
        if (!continues) {
            TextGlyphRun run;
            const QTextLine line = layout.lineAt(placement.lineNumber);
            run.baselineOrigin = QPointF(placement.leadingX, placement.baselineY) + layoutOrigin;
            run.bidiLevel = placement.rightToLeft ? 1 : 0;
            run.ascent = line.ascent();
            run.descent = line.descent();
            runs.append(run);
        }
        TextGlyphRun &run = runs.last();
        Cluster cluster = placement.cluster;
        // Clusters with 1, 2 and 1 glyphs get the indexes 0, 1 and 3; each run starts again at 0.
        if (!run.clusters.isEmpty())
            cluster.firstGlyph = run.clusters.last().firstGlyph + glyphTotal(run.clusters.last().glyphs);
        // Reading enters a right-to-left cluster at its right edge. With leadingX 100 and advance
        // 12 the left end is 88, and a glyph at x = 90 is stored as 2.
        const qreal left = placement.rightToLeft ? placement.leadingX - cluster.advance : placement.leadingX;
        const QPointF clusterOrigin(left, placement.baselineY);
        for (QGlyphRun &glyphs : cluster.glyphs) {
            QVector<QPointF> positions = glyphs.positions();
            // clusterOrigin leaves out layoutOrigin, which is added to the run's baselineOrigin
            // alone; subtracting it here too would shift the glyphs.
            for (QPointF &position : positions)
                position -= clusterOrigin;
            glyphs.setPositions(positions);
        }
        run.clusters.append(cluster);
        penX = placement.rightToLeft ? placement.leadingX - cluster.advance : placement.leadingX + cluster.advance;
        previousLine = placement.lineNumber;
        previousRightToLeft = placement.rightToLeft;
    }
    return runs;
}
