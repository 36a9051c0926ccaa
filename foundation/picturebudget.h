#pragma once

#include <QSize>

class QImageReader;

namespace Constants {
// The most pixels a picture or video frame from outside may have to be decoded: 200 megapixels,
// 800 MB as 32-bit pixels. The largest photos of phone cameras (16320 x 12240) fit; a file of a few
// kilobytes that declares 30000 x 30000 does not.
constexpr qint64 MaxPicturePixels = 200LL * 1000 * 1000;
} // namespace Constants

// Every picture from outside is decoded only within the pixel budget (Constants::MaxPicturePixels):
// its format must tell its size before decoding, and that size must fit. A few kilobytes of PNG may
// declare gigabytes of pixels; such a picture is treated as a broken one.

// Whether a picture of this size may be decoded: not empty and at most the budget's pixels.
bool fitsPictureBudget(const QSize &size);

// The size of the reader's picture when its format tells it before decoding and it fits the budget;
// an invalid size when the picture must not be decoded. Ask it before anything else of the reader:
// some formats make pictures as soon as they are asked about them (Qt's WebP reader makes the whole
// canvas of an animation when asked its size or its frame count).
QSize decodablePictureSize(QImageReader &reader);
