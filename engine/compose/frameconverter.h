#pragma once
// Converts decoded frames (FFmpeg AVFrames in memory) to premultiplied B8G8R8A8, scaled on the way,
// with swscale: the one conversion the decoded-video bridge and the video reader's decode jobs share.
//
// A video reader that knows the size the composer draws at delivers its frames converted (most of
// them on its ahead converter's thread, while the next frame decodes), so that the composing thread
// only uploads; such frames carry a mark (isConverted) that tells the bridge so. Frames that reach
// the bridge unconverted (sequential reads, a frame the job handed over while it walked towards the
// target) are converted there, into the bridge's own upload buffer.
//
// The colour matrix and range come from swscalecolour. swscale keeps alpha straight: converted
// frames are premultiplied afterwards, as every picture of the engine is.
//
// Threads: one converter belongs to one thread at a time (its owner's lock or thread).

#include "platform/base/hresult.h"

#include <QSize>

#include <array>
#include <cstdint>

struct AVBufferPool;
struct AVFrame;
struct SwsContext;

class frameconverter
{
public:
    frameconverter() = default;
    ~frameconverter();
    frameconverter(const frameconverter &) = delete;
    frameconverter &operator=(const frameconverter &) = delete;

    // The top-left picture part of frame scaled to outputSize, as straight BGRA into pixels.
    HRESULT convertInto(const AVFrame *frame, const QSize &picture, const QSize &outputSize, std::uint8_t *pixels,
                        int stride);
    // A new frame (the caller frees it) holding the frame converted to premultiplied BGRA at
    // outputSize, with the source's time stamps and tags, and marked as converted; null on failure.
    // Its pixels are square: the caller chose outputSize with the pixel aspect applied.
    AVFrame *convert(const AVFrame *frame, const QSize &outputSize);

    // Whether frame came out of convert(): premultiplied BGRA to upload as it is.
    static bool isConverted(const AVFrame *frame);
    // The decoded frame a sample shows: the one a converted frame was made from (every reference
    // of the converted frame keeps it), or the sample itself when it was never converted. Null for
    // a converted frame made without its source.
    static const AVFrame *decodedSource(const AVFrame *frame);
    // The size a picture is drawn at when fitted into bound keeping its aspect ratio: what the
    // bridge scales frames to. Small pictures are enlarged here too: the GPU's filtering of a small
    // texture loses the edge texel the bridge leaves out of sampling, visibly so at six times.
    static QSize drawnSize(const QSize &picture, const QSize &bound);
    // The size picture pixels of the frame take on screen, its pixel aspect ratio applied as
    // players apply it: pixels wider than high widen the picture, narrower ones make it taller,
    // so no decoded pixel is lost. Square or unknown pixels leave it as it is.
    static QSize displaySize(const AVFrame *frame, const QSize &picture);
    // Whether the format carries alpha that swscale leaves straight.
    static bool hasAlpha(const AVFrame *frame);
    static void premultiply(std::uint8_t *pixels, int width, int height, int stride);

    void release();

private:
    HRESULT prepare(const AVFrame *frame, const QSize &picture, const QSize &outputSize);

    // What the context was made for: format, picture and output sizes, matrix, range. It is only
    // compared while m_sws exists.
    using Key = std::array<int, 7>;
    SwsContext *m_sws = nullptr;
    Key m_key{};
    AVBufferPool *m_pool = nullptr;
    int m_poolBytes = 0;
};
