#include "titles/barcode.h"

#include "titles/texteffecttracks.h"

using namespace texteffecttracks;

barcode::barcode()
    : texteffect(QStringLiteral("Six Caps"), 128.0f)
{
    // Glyphs slide in from the right: the window's centre weighting reaches each glyph in turn,
    // and the negative amount turns the 100-pixel offset into a movement towards the left.
    TextAnimation slide;
    slide.tracks.insert(AnimTranslateX, track(TranslateMin, TranslateMax, 100.0f));
    slide.weightMode = TextAnimation::WeightCentre;
    slide.end.defaultValue = 0.35f;
    setKeys(slide.offset, {{0, -0.35f}, {800, 1.0f}});
    slide.amount.defaultValue = -0.63f;
    slide.seed = 0;

    // Words appear in reading order during the first half.
    TextAnimation words;
    words.unitType = TextAnimation::UnitWord;
    words.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 0.0f));
    setKeys(words.start, {{0, 0.0f}, {500, 1.0f}});
    words.opacityMode = TextAnimation::OpacityAdd;

    TextAnimation fadeOut;
    fadeOut.tracks.insert(AnimOpacity, track(OpacityMin, OpacityMax, 1.0f, {{0, 1.0f}, {950, 1.0f}, {1000, 0.0f}}));
    fadeOut.opacityMode = TextAnimation::OpacityMin;

    m_templates = {slide, words, fadeOut};
}

void barcode::buildTimeline()
{
    for (const TextAnimation &animation : qAsConst(m_templates))
        addAnimation(wholeTextRecord(animation));
}
