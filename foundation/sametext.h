#pragma once

#include <QString>

// Whether two texts are alike, told by their shared block first. Uuids and track names are copied
// from one string, so that most comparisons of a long pass end at the block's address, without reading
// the block (a cache miss for every clip of a ripple over thousands).
inline bool sameText(const QString &a, const QString &b)
{
    return a.isSharedWith(b) || a == b;
}
