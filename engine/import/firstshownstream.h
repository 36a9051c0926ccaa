#pragma once
// The first stream of a kind that is shown as media: a cover picture (an attached picture, as music
// files carry) is a video stream to FFmpeg, never the video of the file. -1 when there is none.

extern "C" {
#include <libavutil/avutil.h>
}

struct AVFormatContext;

int firstShownStream(const AVFormatContext *context, AVMediaType type);
