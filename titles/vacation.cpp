/*
 * The constructor sets up a single animation template, and buildTimeline() later adds one
 * whole-text record for each template, so tracks, weights and easing are settled before the
 * timeline is built.
 */
#include "titles/vacation.h"

#include "titles/texteffecttracks.h"

using namespace texteffecttracks;

vacation::vacation()
    : texteffect(QStringLiteral("Gidugu"), 128.0f, 5.0f)
{
    // As summer, with a rotation of 30 degrees and an entry from 400 pixels below and 100 to the
    // right.
    TextAnimation swing;
    swing.tracks.insert(AnimRotation, track(RotationMin, RotationMax, 30.0f));
    swing.tracks.insert(AnimScale, track(ScaleMin, ScaleMax, 0.0f));
    swing.tracks.insert(AnimTranslateY, track(TranslateMin, TranslateMax, -400.0f));
    swing.tracks.insert(AnimTranslateX, track(TranslateMin, TranslateMax, 100.0f));
    swing.weightMode = TextAnimation::WeightCentre;
    // The offset rises from -1 to 1 over 200, rests until 700 and falls back by 900, so entry and
    // exit take equally long.
    setKeys(swing.offset, {{0, -1.0f}, {200, 1.0f}, {700, 1.0f}, {900, -1.0f}});
    swing.easing = QEasingCurve(QEasingCurve::InBack);
    m_templates = {swing};
}

void vacation::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}
