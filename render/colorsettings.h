#pragma once
// Colour settings handed to the colour-adjusting text layer shader through the effect property
// hash: c0 brightness offset, c1 contrast factor - 1, c2 saturation factor, c3 hue rotation in
// degrees. effectBuilder writes them to the shader as (contrast, brightness, hue, saturation).

#include <QMetaType>

namespace MediaItemsUuids {
namespace Effects {
namespace Properties {
namespace Data {

struct ColorSettings
{
    float c0 = 0.0f; // brightness
    float c1 = 0.0f; // contrast
    float c2 = 0.0f; // saturation
    float c3 = 0.0f; // hue

    bool operator==(const ColorSettings &other) const
    {
        return c0 == other.c0 && c1 == other.c1 && c2 == other.c2 && c3 == other.c3;
    }
};

} // namespace Data
} // namespace Properties
} // namespace Effects
} // namespace MediaItemsUuids

Q_DECLARE_METATYPE(MediaItemsUuids::Effects::Properties::Data::ColorSettings)
