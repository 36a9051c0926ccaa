#pragma once
// Turns decoded video frames into thumbnail pictures on the CPU.
//
// Thumbnail and strip jobs run on pool threads, and a GL context is current on one thread only, so
// their frames never go through a texture: swscale converts and scales each frame straight into a
// premultiplied 32-bit image (opaque, as video is). The colour matrix and range come from the
// frame's tags; untagged frames count as BT.709 from 720 lines up and BT.601 below, limited range
// unless the format is a full-range (yuvj) one. Frames still on a VA-API surface are read back into
// memory first.
//
// Threads: one converter per job; it keeps its scaling state between frames of the same shape.

#include <QImage>
#include <QSize>

#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

class thumbsampleconverter
{
public:
    // Thumbnails are read back so that their shorter side has this many pixels.
    static constexpr int BoxSide = 480;

    thumbsampleconverter() = default;
    ~thumbsampleconverter();
    thumbsampleconverter(const thumbsampleconverter &) = delete;
    thumbsampleconverter &operator=(const thumbsampleconverter &) = delete;

    // The frame as an image whose shorter side is BoxSide, shaped like pictureSize (the stream's
    // picture size; the frame's own size when invalid). Without topDown the frame's rows are stored
    // bottom-up and the image is turned upright. A null image when the frame cannot be converted.
    QImage toImage(const AVFrame *frame, const QSize &pictureSize, bool topDown);

    // The image size for a picture of that size: the shorter side BoxSide, the aspect kept.
    static QSize imageSize(const QSize &pictureSize);

private:
    const AVFrame *inMemory(const AVFrame *frame);

    SwsContext *m_sws = nullptr;
    std::vector<int> m_key;
    AVFrame *m_transferred = nullptr;
};
