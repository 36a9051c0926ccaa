#pragma once

#include "titles/presetlayer.h"

#include <QList>

// The three ordered lists of effects of a text preset: on the frame before the text goes on it, on
// the text texture, and on the frame after the text is on it.
struct PresetLayerSet
{
    QList<PresetLayer> backgroundLayers;
    QList<PresetLayer> textLayers;
    QList<PresetLayer> overlayLayers;
};
