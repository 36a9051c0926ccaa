/*
 * Orients, scales and crops one source picture into the tile a key describes.
 */
#include "widgets/thumbtile.h"

#include "widgets/pixmapimageform.h"
#include "widgets/thumbkey.h"

#include <QTransform>

QImage ThumbTile::make(const QImage &source, const ThumbKey &key, const PixmapImageForm &form)
{
    QImage picture = source;
    if (key.flipHorizontal || key.flipVertical || key.rotation != 0) {
        // Each call applies before the earlier ones: the picture is turned, then mirrored.
        QTransform transform;
        if (key.flipHorizontal)
            transform.scale(-1, 1);
        if (key.flipVertical)
            transform.scale(1, -1);
        transform.rotate(key.rotation);
        picture = form.convert(picture.transformed(transform, Qt::FastTransformation));
    }
    // From here on sizes are in device pixels: 160x90 at ratio 1.5 gives 240x135. A 400x300 source
    // is then scaled to 240x180, and the cut starts at row 22, (180 - 135) / 2.
    const QSize target(qRound(key.size.width() * key.pixelRatio), qRound(key.size.height() * key.pixelRatio));
    const QImage scaled =
        form.convert(picture.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    QImage tile = scaled.copy((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2,
                              target.width(), target.height());
    // Makes the tile paint at key.size instead of at its pixel count.
    tile.setDevicePixelRatio(key.pixelRatio);
    return tile;
}
