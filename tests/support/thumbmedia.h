#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// Media for the thumbnail tests, made by the ffmpeg program, and the pictures ffmpeg itself makes of
// them: the reference a tile is compared with.
namespace kvtest {

// The four quadrant colours of quadrantVideo, top-left, top-right, bottom-left, bottom-right.
extern const QColor kQuadrantColors[4];

// A 320x180 H.264 clip of that length whose quarters are the four colours above, so that a turned,
// mirrored or badly cropped picture shows; a white bar moves across the top-left quarter so that
// pictures taken at different times differ. Made once per path.
QString quadrantVideo(const QString &path, double seconds);

// The frame at that time decoded by ffmpeg, passed through the filters ("hflip,scale=..."), as ffmpeg
// writes it into a PNG file; null when ffmpeg failed.
QImage ffmpegFrame(const QString &video, double seconds, const QString &filters);

// The average difference of the colour channels of two pictures of the same pixel size (255 when
// the sizes differ).
double meanChannelDifference(const QImage &a, const QImage &b);

} // namespace kvtest
