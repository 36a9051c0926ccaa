#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

// The filter chain that places one clip's sound in time and applies its volume, speed and fades, as
// FFmpeg filter text, from the clip's properties as the mixer uses them (its ClipDuration already
// shortened where the sound must end with the picture). Numbers carry two decimals and a point,
// whatever the locale.
//
// The tempo filter takes factors from 0.5 to 2 in one step with the best quality, so other speeds
// are split into several steps: above 8 two doublings and two equal square-root steps, above 4 one
// doubling and two square-root steps, otherwise (below 0.5 or up to 4) two square-root steps.
QString audioFilterText(const QHash<QString, QVariant> &properties);
