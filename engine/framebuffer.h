#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstddef>

// One picture of the frame queue: premultiplied ARGB32 pixels in native byte order, rows top to
// bottom with a stride of exactly 4 x width. The pixels are allocated 16-byte aligned and travel
// between the queue, the frame pool and the consumer without being copied; whoever holds the buffer
// frees it (free()).
struct FrameBuffer
{
    int width = 0;
    int height = 0;
    qint64 position = 0; // ticks
    uchar *pixels = nullptr;
    std::size_t capacityBytes = 0; // what was allocated, at least width x height x 4
    int poolGeneration = 0;        // the pool's clearings before the block was allocated

    bool isNull() const { return pixels == nullptr; }
    std::size_t bytesNeeded() const { return std::size_t(width) * std::size_t(height) * 4; }

    // A fresh aligned block of at least byteCount bytes; false (and nothing held) when it cannot be had.
    bool allocate(std::size_t byteCount);
    void free();

    // An image over the pixels, without copying and without a clean-up function: valid as long as the
    // buffer is.
    QImage wrap() const;
};
