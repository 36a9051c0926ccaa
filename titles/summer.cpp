#include "titles/summer.h"

#include "titles/texteffecttracks.h"

using namespace texteffecttracks;

summer::summer()
    : texteffect(QStringLiteral("Permanent Marker"), 84.0f, 5.0f)
{
    // While the shifted window covers a glyph's centre the glyph is scaled to nothing and pushed
    // 400 pixels right; the window moves off to the right (in), holds, and comes back (out).
    // InBack lets the glyphs overshoot a little as they settle.
    TextAnimation grow;
    grow.tracks.insert(AnimScale, track(ScaleMin, ScaleMax, 0.0f));
    grow.tracks.insert(AnimTranslateX, track(TranslateMin, TranslateMax, 400.0f));
    grow.weightMode = TextAnimation::WeightCentre;
    setKeys(grow.offset, {{0, -1.0f}, {300, 1.0f}, {600, 1.0f}, {900, -1.0f}});
    grow.easing = QEasingCurve(QEasingCurve::InBack);
    m_templates = {grow};
}

void summer::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}
