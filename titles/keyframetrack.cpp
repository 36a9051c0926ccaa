#include "titles/keyframetrack.h"

KeyframeTrack::KeyframeTrack(float minimumValue, float maximumValue, float defaultValue)
    : minimum(minimumValue)
    , maximum(maximumValue)
    , defaultValue(defaultValue)
{
}

void KeyframeTrack::setKey(int time, float value)
{
    keys.insert(time, value);
}

float KeyframeTrack::valueAt(int time) const
{
    if (keys.isEmpty())
        return defaultValue;
    if (time < keys.firstKey())
        return keys.first();
    if (time >= keys.lastKey())
        return keys.last();
    // upperBound: the first key strictly after t; its predecessor is the last key at or before t.
    auto after = keys.upperBound(time);
    auto before = std::prev(after);
    const double span = double(after.key()) - double(before.key());
    const double share = (double(time) - double(before.key())) / span;
    return float(double(before.value()) + (double(after.value()) - double(before.value())) * share);
}
