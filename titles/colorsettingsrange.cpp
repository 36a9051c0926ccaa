/*
 * Reads colour ranges out of variants and blends each pair linearly into one settings value.
 */
#include "titles/colorsettingsrange.h"

ColorSettingsRange ColorSettingsRange::fromVariant(const QVariant &value)
{
    registerMetaType();
    if (value.canConvert<ColorSettingsRange>())
        return value.value<ColorSettingsRange>();
    return ColorSettingsRange();
}

int ColorSettingsRange::registerMetaType()
{
    // The function-local static registers the type once, on the first call, even when threads
    // race.
    static const int id = qRegisterMetaType<ColorSettingsRange>("ColorSettingsRange");
    return id;
}

MediaItemsUuids::Effects::Properties::Data::ColorSettings lerpColorSettings(const ColorSettingsRange &range, float f)
{
    // f is not clamped: from 0 to 10, 0.25 gives 2.5 and 1.5 gives 15.
    const auto lerp = [f](float from, float to) { return from + (to - from) * f; };
    MediaItemsUuids::Effects::Properties::Data::ColorSettings result;
    result.c0 = lerp(range.p1From, range.p1To);
    result.c1 = lerp(range.p2From, range.p2To);
    result.c2 = lerp(range.p0From, range.p0To);
    result.c3 = lerp(range.p3From, range.p3To);
    return result;
}
