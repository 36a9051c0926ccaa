#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// Still-picture readers for the engine and the text renderer. They never let the image reader apply
// the EXIF orientation on its own: readImage reports it, readImageScaled applies it, readImageRect
// leaves the stored pixels alone. Where the format allows, only the needed rectangle is decoded and
// only at the needed size, so a large photo is never decoded whole for a thumbnail.
//
// Every picture is decoded only within the pixel budget (foundation/picturebudget.h): a picture over
// it, or of a format that cannot tell its size before decoding, reads as a null image, as a broken
// one does, and reports no rotation.

// Reads the picture, fitted into maxSize (keeping its aspect ratio) when maxSize is not empty.
// *rotation (when given) receives the EXIF rotation in degrees (0, 90, 180 or 270), not applied.
QImage readImage(const QString &path, const QSize &maxSize, int *rotation = nullptr);

// The EXIF rotation of a picture file in degrees (0, 90, 180 or 270); 0 for the orientations that
// only mirror, for a format without orientation and for a file that cannot be read. The project
// loader takes a photo's rotation from here too, so both always agree.
int photoRotation(const QString &path);

// The part of the picture given by a rectangle in fractions of the full size, at full resolution.
QImage readImageRect(const QString &path, const QRectF &relativeRect);

// The part of the picture given by relativeRect, scaled to targetSize with the aspect-ratio mode, with
// the EXIF rotation applied. *fullSize (when given) receives the stored size before clipping and
// rotation, 0 x 0 when the file is missing.
QImage readImageScaled(const QString &path, const QSize &targetSize, const QRectF &relativeRect,
                       Qt::AspectRatioMode aspectMode, QSize *fullSize = nullptr);

// The image rotated about its centre by angleDegrees (clockwise on screen); the result grows to hold
// the rotated picture. An angle of exactly 0 returns the image unchanged.
QImage rotateImage(const QImage &image, double angleDegrees, Qt::TransformationMode mode);

// The pixel rectangle of a relative rectangle for an image of the given size, each product truncated
// toward zero.
QRect relativeToPixelRect(const QRectF &relativeRect, const QSize &imageSize);
