#pragma once

#include "titles/keyframetrack.h"

#include <QEasingCurve>
#include <QHash>
#include <QVector>

// The aspects of a glyph cluster that a text animation can drive (keys of TextAnimation::tracks).
enum TextAnimationProperty {
    AnimTranslateX = 1,
    AnimTranslateY = 2,
    AnimTranslate = 3,
    AnimScaleX = 4,
    AnimScaleY = 5,
    AnimScale = 6,
    AnimRotation = 7,
    AnimOpacity = 8,
    AnimBlur = 9,
};

// One animated aspect of a title: keyframed property tracks and a selection window that decides
// how strongly each unit (glyph cluster, word or the whole text) is affected at a moment.
// Times are animation thousandths (0 to 1000). The modes are plain integers because any value
// outside the named ones has a defined meaning (no weight, replacing opacity).
// Used by the drawing thread only; weight() builds the shuffled order lazily.
class TextAnimation
{
public:
    enum WeightMode { WeightRange = 0, WeightCentre = 1 };
    // 0 and 1 both select glyph clusters.
    enum UnitType { UnitGlyph = 0, UnitCluster = 1, UnitWord = 3, UnitWholeText = 5 };
    enum OpacityMode { OpacityAdd = 0, OpacitySubtract = 1, OpacityReplace = 2, OpacityMin = 3, OpacityMax = 4 };

    TextAnimation();

    // The weight (normally 0 to 1, times `amount`, then eased) of unit `unitIndex` at `time`.
    float weight(int unitIndex, int time);

    // Shuffles 0..count-1 with Mt19937, drawing each swap partner with the incomplete last bucket
    // rejected, so that a seed always yields the same order and saved titles shuffle as they always
    // have: seed 4 with 6 items gives 2, 0, 1, 5, 3, 4.
    static QVector<int> makeShuffledOrder(int seed, int count);
    // Text positions where words start, followed by the text length.
    static QVector<int> findWordStarts(const QString &text);

    QHash<int, KeyframeTrack> tracks;
    KeyframeTrack start;
    KeyframeTrack end;
    KeyframeTrack offset;
    KeyframeTrack amount;
    int weightMode = WeightRange;
    int unitType = UnitGlyph;
    int opacityMode = OpacityAdd;
    int seed = -1;
    QVector<int> order;
    int unitCount = 0;
    QVector<int> wordStarts;
    QEasingCurve easing{QEasingCurve::Linear};

private:
    void updateOrder();
    void unitInterval(int unitIndex, int orderedIndex, double *low, double *high) const;
};
