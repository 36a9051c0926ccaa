/*
 * Prepares two animations, a shifting window that hides glyphs and a flicker of the whole title,
 * which buildTimeline() then adds for the whole text.
 */
#include "titles/strobe.h"

#include "titles/texteffecttracks.h"

using namespace texteffecttracks;

strobe::strobe()
    : texteffect(QStringLiteral("Patrick Hand"), 128.0f)
{
    // A narrow window (0.07 to 0.15, shifted back and forth) hides the glyphs under it: inside it
    // the weight is 1 and the opacity drops by 1.
    TextAnimation sweep;
    sweep.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 0.0f));
    // The window is 0.08 wide; weight() sorts start and end. With 10 glyphs each spans 0.1, so one
    // loses at most 0.8 of its opacity.
    sweep.start.defaultValue = 0.15f;
    sweep.end.defaultValue = 0.07f;
    // Glyphs lie between 0 and 1, so an offset of 1 puts the window at 1.07 to 1.15, past the last
    // one, and nothing is hidden.
    setKeys(sweep.offset, {{0, 0.0f},
                           {200, 1.0f},
                           {300, 0.5f},
                           {400, 0.3f},
                           {500, 0.7f},
                           {600, 0.0f},
                           {700, 1.0f},
                           {800, 0.6f},
                           {900, 1.0f},
                           {1000, 1.0f}});
    // Any seed but -1 shuffles the glyphs' places, so those under the window are scattered through
    // the text.
    sweep.seed = 0;
    sweep.opacityMode = TextAnimation::OpacityAdd;

    // The whole title flickers and goes out at the end.
    TextAnimation flicker;
    // The window keeps its default of 0 to 1, so each glyph has full weight and the title flickers
    // as one.
    flicker.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 1.0f,
                                             {{0, 0.6f},
                                              {250, 0.6f},
                                              {275, 0.0f},
                                              {300, 1.0f},
                                              {750, 0.6f},
                                              {775, 0.0f},
                                              {800, 0.6f},
                                              {900, 1.0f},
                                              {1000, 0.0f}}));
    flicker.opacityMode = TextAnimation::OpacityMin;

    m_templates = {sweep, flicker};
}

void strobe::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}
