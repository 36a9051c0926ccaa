#pragma once

#include <QMap>
#include <QString>

// A scalar curve of the animated text presets, keyed by animation time in thousandths (0 to 1000).
// The range is informative only: values are neither clamped to it on input nor on evaluation,
// because several presets deliberately animate past it (a translation of 400 pixels in a
// -32768..32768 track, an amount of -0.63).
class KeyframeTrack
{
public:
    KeyframeTrack() = default;
    KeyframeTrack(float minimumValue, float maximumValue, float defaultValue);

    // Replaces the value when a key already sits at this time.
    void setKey(int time, float value);
    // Holds the first and the last key outside them, interpolates linearly between neighbours.
    float valueAt(int time) const;

    QString name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 0.0f;
    QMap<int, float> keys;
};
