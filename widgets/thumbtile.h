#pragma once

#include <QImage>

class PixmapImageForm;
struct ThumbKey;

// A tile cut from a source picture as the cache shows it: turned, then mirrored, scaled to cover the
// tile's device pixels and cut about the centre. Every step gives the format a pixmap of its result
// would have, so that a tile made on a worker is the picture the same steps on pixmaps would give.
//
// Threads: any; it touches only the pictures given.
class ThumbTile
{
public:
    static QImage make(const QImage &source, const ThumbKey &key, const PixmapImageForm &form);
};
