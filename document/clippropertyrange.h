#pragma once

#include <QtGlobal>

// The editing range of a numeric clip property, as the sliders and spin boxes use it.
// All zero for a key that has no range.
struct ClipPropertyRange
{
    qint32 minimum = 0;
    qint32 defaultValue = 0;
    qint32 maximum = 0;
    qint32 singleStep = 0;
    qint32 pageStep = 0;

    bool operator==(const ClipPropertyRange &other) const
    {
        return minimum == other.minimum && defaultValue == other.defaultValue && maximum == other.maximum &&
               singleStep == other.singleStep && pageStep == other.pageStep;
    }
};
