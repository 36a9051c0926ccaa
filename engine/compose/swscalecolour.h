#pragma once

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;

// What swscale must be told of a decoded frame's colours, shared by every conversion to BGRA.
namespace swscalecolour {

// swscale's colour matrix for the frame: its tag, else what players assume of untagged video.
int matrix(const AVFrame *frame);
// The yuvj formats are full range by definition, whatever a container's tag says.
bool isFullRange(const AVFrame *frame);
// The yuvj formats are their yuv twins with full range; swscale warns about them otherwise.
AVPixelFormat withoutJpegRange(int format);

} // namespace swscalecolour
