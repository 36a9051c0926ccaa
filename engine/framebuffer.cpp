/*
 * Manages the aligned memory behind one picture and lends it out as an image without giving up
 * ownership.
 */
#include "engine/framebuffer.h"

#include <cstdlib>

namespace {
constexpr std::size_t Alignment = 16;
}

bool FrameBuffer::allocate(std::size_t byteCount)
{
    free();
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (byteCount + Alignment - 1) / Alignment * Alignment;
    // A request for 0 bytes still takes 16, so null can only mean failure.
    pixels = static_cast<uchar *>(std::aligned_alloc(Alignment, rounded == 0 ? Alignment : rounded));
    capacityBytes = pixels ? rounded : 0;
    return pixels != nullptr;
}

void FrameBuffer::free()
{
    std::free(pixels);
    // Makes a second call harmless, though copies of the struct keep the old pointer.
    pixels = nullptr;
    capacityBytes = 0;
}

QImage FrameBuffer::wrap() const
{
    if (!pixels || width <= 0 || height <= 0)
        return QImage();
    return QImage(pixels, width, height, width * 4, QImage::Format_ARGB32_Premultiplied);
}
