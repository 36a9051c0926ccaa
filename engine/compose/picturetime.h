#pragma once
// The media time whose frame a video clip shows at a timeline position.
//
// A frame shows from its start up to the next frame's start: at media time m the reader answers the
// frame whose interval [start, next start) holds m (mfreadervideo). A reversed clip runs its media
// backwards, so each frame's interval runs from its end down to its start: at the timeline position
// where the mirrored media time reaches a frame's start, that frame has just finished and the one
// before it shows. The reversed clip therefore asks for a time a hair before the mirrored one, more
// than the reader's tolerance, so that the first picture of a reversed clip is the last frame of its
// range and its last picture the first frame, as a player plays the reversed video.
//
// Threads: any (the clip's accessors lock).

#include "document/docclip.h"
#include "engine/compose/mfreadervideo.h"
#include "foundation/time.h"

inline Time pictureMediaTime(const DocClip &clip, Time position)
{
    const Time mediaTime = clip.mediaTimeAt(position);
    if (!clip.isReversed() || !mediaTime.isValid())
        return mediaTime;
    return Time(mediaTime.ticks() - 2 * mfreadervideo::FrameTimeToleranceTicks - 1);
}
