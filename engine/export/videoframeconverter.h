#pragma once
// Turns composed pictures (premultiplied B8G8R8A8 rows, or the other QImage layouts FFmpeg knows)
// into the encoder's planar YUV with the BT.709 matrix in limited range, the way players expect HD
// video, and scales when the picture is not the encoded size.
//
// swscale does the work on the CPU, split into slices on several threads: the composed frame is
// already in memory when it reaches a writer, and on this machine's software rasteriser a GPU
// conversion pass costs more than the whole threaded conversion (see bench/README.md).
//
// Threads: owned by the writer's thread.

#include "engine/export/decodedframe.h"

#include <QRect>
#include <QtGlobal>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

struct SwsContext;

class videoframeconverter
{
public:
    videoframeconverter();
    ~videoframeconverter();
    videoframeconverter(const videoframeconverter &) = delete;
    videoframeconverter &operator=(const videoframeconverter &) = delete;

    // The encoded picture: its size and planar format, and how many slice threads may convert.
    bool setOutput(int width, int height, AVPixelFormat format, int threads);

    // Converts one picture. The frame returned stays owned here and is valid until the next call;
    // an encoder that keeps a reference to it is not disturbed by the next conversion. Null when
    // the conversion cannot be set up.
    AVFrame *convert(const uchar *pixels, int width, int height, int strideBytes, AVPixelFormat sourceFormat);
    // Scales the shown part of a decoded planar picture, already in the encoded colours (BT.709,
    // limited range), into the encoded frame: the frame a composer would have made of it, without
    // the round trip through RGB. A dissolve's two pictures are each scaled so and mixed plane by
    // plane. The same ownership as convert(). Null when the part does not lie in the pictures or
    // the scaling cannot be set up.
    AVFrame *convertDecoded(const DecodedFrame &frame);

private:
    bool prepare(int width, int height, AVPixelFormat sourceFormat);
    bool prepareDecoded(const QSize &shown, AVPixelFormat format);
    // Scales the shown part of the picture into the frame, which is writable and of the output's size.
    bool scaleDecoded(const AVFrame &picture, const QRect &shown, AVFrame *into);
    // The frame a dissolve's incoming picture is scaled into before the mix: made once, never
    // handed out, so always writable.
    AVFrame *mixPlanes();
    void release();
    void releaseDecoded();

    SwsContext *m_scaler = nullptr;
    AVFrame *m_output = nullptr;
    AVFrame *m_source = nullptr;
    int m_width = 0;
    int m_height = 0;
    AVPixelFormat m_format = AV_PIX_FMT_NONE;
    int m_threads = 1;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    AVPixelFormat m_sourceFormat = AV_PIX_FMT_NONE;
    // The scaler of decoded pictures and what it was made for.
    SwsContext *m_decodedScaler = nullptr;
    AVFrame *m_decodedSource = nullptr;
    int m_decodedWidth = 0;
    int m_decodedHeight = 0;
    AVPixelFormat m_decodedFormat = AV_PIX_FMT_NONE;
    AVFrame *m_mixPlanes = nullptr;
};
