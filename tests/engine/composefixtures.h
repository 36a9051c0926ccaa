#pragma once

#include "document/docclip.h"
#include "foundation/time.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVector>

class rendercontext;
class rendertarget;

namespace kvtest {

// A clip of the type on a media file (empty for colours), at position for duration, with the
// properties given and the media facts of its library item ("Duration", "Rotation",
// "ImageAnimationSupport" ...).
DocClipPtr composeClip(Enums::ClipType type, const QString &path, Time position, Time duration,
                       const QHash<QString, QVariant> &properties = {},
                       const QHash<QString, QVariant> &mediaFacts = {});

// 2 s of a 320x180 video at 10 frames a second made by the ffmpeg program from a lavfi source
// ("color=c=red", "testsrc2", ...), H.264 in mp4; extra filter appended when given.
bool makeVideo(const QString &path, const QString &source, const QString &filter = QString(), int width = 320,
               int height = 180);

// The target's picture turned upright (textures hold pictures bottom-up).
QImage uprightPicture(rendertarget *target);

// The mean premultiplied colour of a rectangle of the picture.
QRgb meanColor(const QImage &image, const QRect &rect);
// The largest channel difference between two colours.
int colorDistance(QRgb a, QRgb b);

} // namespace kvtest

namespace kvtest {

// A looping GIF of 8x8 frames, each of one palette colour (0 red, 1 green, 2 blue, 3 black), shown
// for its delay in hundredths of a second.
bool writeGif(const QString &path, const QVector<int> &colors, const QVector<int> &delaysCs);

// A picture in four quadrants: top-left red, top-right blue, bottom-left green, bottom-right yellow.
QImage quadrants(const QSize &size);

} // namespace kvtest
