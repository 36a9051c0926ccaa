#pragma once

#include "render/colorsettings.h"

#include <QMetaType>
#include <QVariant>

// Animated colour settings of a text preset layer: four (from, to) pairs, each interpolated with
// the layer's progress. Pair 1 gives the brightness offset, pair 2 the contrast (factor - 1), pair 0
// the saturation factor and pair 3 the hue in degrees. Travels inside a QVariant under the
// metatype name "ColorSettingsRange".
struct ColorSettingsRange
{
    float p0From = 0.0f;
    float p0To = 0.0f;
    float p1From = 0.0f;
    float p1To = 0.0f;
    float p2From = 0.0f;
    float p2To = 0.0f;
    float p3From = 0.0f;
    float p3To = 0.0f;

    // The range a variant holds; all zeros when it holds none.
    static ColorSettingsRange fromVariant(const QVariant &value);
    static int registerMetaType();
};

Q_DECLARE_METATYPE(ColorSettingsRange)

// The colour settings at fraction f: c0 from pair 1, c1 from pair 2, c2 from pair 0, c3 from pair 3.
MediaItemsUuids::Effects::Properties::Data::ColorSettings lerpColorSettings(const ColorSettingsRange &range, float f);
