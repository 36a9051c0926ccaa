#include "foundation/picturebudget.h"

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>

namespace {

int littleEndian24(const QByteArray &bytes, int at)
{
    return int(quint8(bytes.at(at))) | int(quint8(bytes.at(at + 1))) << 8 | int(quint8(bytes.at(at + 2))) << 16;
}

// The canvas an extended WebP ("RIFF", size, "WEBP", "VP8X", chunk size, flags, then the canvas
// width and height less one, 3 bytes each) declares; invalid for any other content.
QSize extendedWebpCanvas(QIODevice *device)
{
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return QSize();
    const QByteArray head = device->peek(30);
    if (head.size() < 30 || !head.startsWith("RIFF") || head.mid(8, 8) != "WEBPVP8X")
        return QSize();
    return QSize(littleEndian24(head, 24) + 1, littleEndian24(head, 27) + 1);
}

} // namespace

bool fitsPictureBudget(const QSize &size)
{
    return !size.isEmpty() && qint64(size.width()) * size.height() <= Constants::MaxPicturePixels;
}

QSize decodablePictureSize(QImageReader &reader)
{
    // Read from the header first: asked for the size, Qt's reader would make the canvas.
    const QSize canvas = extendedWebpCanvas(reader.device());
    if (canvas.isValid() && !fitsPictureBudget(canvas))
        return QSize();
    // A format that cannot tell its size before decoding could hold a picture of any size.
    if (!reader.supportsOption(QImageIOHandler::Size))
        return QSize();
    const QSize size = reader.size();
    return fitsPictureBudget(size) ? size : QSize();
}
