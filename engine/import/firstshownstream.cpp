/*
 * Walks the streams in index order, skipping attached pictures: with a cover at 0 and a film at 1,
 * video gives 1.
 */
#include "engine/import/firstshownstream.h"

extern "C" {
#include <libavformat/avformat.h>
}

int firstShownStream(const AVFormatContext *context, AVMediaType type)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == type && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}
