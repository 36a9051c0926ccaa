#include "titles/blurtext.h"

#include "titles/texteffecttracks.h"

using namespace texteffecttracks;

blurtext::blurtext()
    : texteffect(QStringLiteral("Comic Sans MS"), 64.0f)
{
    // The template of the five segments: fully blurred by default; the keys are set per segment.
    TextAnimation segment;
    segment.tracks.insert(AnimBlur, track(BlurMin, BlurMax, 1.0f));

    // The whole title shrinks slightly after the first tenth.
    TextAnimation shrink;
    shrink.tracks.insert(AnimScale, track(ScaleMin, ScaleMax, 1.0f, {{0, 1.0f}, {100, 1.0f}, {1000, 0.9f}}));
    shrink.unitType = TextAnimation::UnitWholeText;

    m_templates = {segment, shrink};
}

QVector<int> blurtext::segmentBoundaries(int length)
{
    const int fifth = length / 5;
    QVector<int> boundaries{0};
    for (int i = 1; i < 5; ++i)
        boundaries.append(boundaries.last() + fifth);
    boundaries.append(length);
    return boundaries;
}

void blurtext::buildTimeline()
{
    const QVector<int> boundaries = segmentBoundaries(int(m_text.size()));
    // The order in which the segments start, 20 thousandths apart: (2, 0, 1, 5, 3, 4).
    const QVector<int> order = TextAnimation::makeShuffledOrder(4, 6);
    for (int i = 0; i < 5; ++i) {
        TextAnimationRecord record;
        record.rangeStart = boundaries.at(i);
        record.rangeLength = boundaries.at(i + 1) - boundaries.at(i);
        record.animation = m_templates.at(0);
        record.animation.seed = 15 + i;
        record.animation.unitCount = record.rangeLength;
        // Each glyph is blurred while the window [start, 1] covers it: as start rises the
        // segment sharpens glyph by glyph, and as it falls back the glyphs blur away again.
        const int delay = 20 * order.at(i);
        setKeys(record.animation.start, {{0, 0.0f},
                                         {30 + delay, 0.0f},
                                         {200 + delay, 1.0f},
                                         {600 + delay, 1.0f},
                                         {850 + delay, 0.0f},
                                         {900, 0.0f}});
        addAnimation(record);
    }
    addAnimation(wholeTextRecord(m_templates.at(1)));
}
