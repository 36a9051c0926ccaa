#pragma once

#include "foundation/time.h"

#include <QPair>
#include <QString>

// Clock texts shown to the user. Lengths of a day or more are written with a day count in front.

// (clock, tenths): "mm:ss" or "H:mm:ss" (with days "N дней H:mm:ss"), and the tenths-of-a-second
// digit that the player shows in a smaller, paler type.
QPair<QString, QString> formatTimeParts(const Time &time);

// The two parts of formatTimeParts as one rich text; the tenths in the same colour at 40 % opacity.
QString formatTimeRichText(const Time &time, bool blackText);

// The clock text rounded to the second (more than half a second rounds up).
QString formatRoundedTime(const Time &time);
