#pragma once

#include "titles/keyframetrack.h"

#include <initializer_list>
#include <utility>

// Helpers that write the keyframe tracks of the animated title presets as short lists of
// (time, value) keys, so each preset's motion reads at a glance in its own file.
namespace texteffecttracks {

// The value ranges the presets declare; informative only (values are never clamped).
constexpr float OpacityMin = 0.0f;
constexpr float OpacityMax = 1.0f;
constexpr float ScaleMin = 0.0f;
constexpr float ScaleMax = 10.0f;
constexpr float TranslateMin = -32768.0f;
constexpr float TranslateMax = 32768.0f;
constexpr float RotationMin = -180.0f;
constexpr float RotationMax = 180.0f;
constexpr float BlurMin = 0.0f;
constexpr float BlurMax = 1.0f;

inline KeyframeTrack track(float minimum, float maximum, float defaultValue,
                           std::initializer_list<std::pair<int, float>> keys = {})
{
    KeyframeTrack result(minimum, maximum, defaultValue);
    for (const auto &key : keys)
        result.setKey(key.first, key.second);
    return result;
}

inline void setKeys(KeyframeTrack &target, std::initializer_list<std::pair<int, float>> keys)
{
    for (const auto &key : keys)
        target.setKey(key.first, key.second);
}

} // namespace texteffecttracks
