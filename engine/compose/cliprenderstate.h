#pragma once

#include "titles/cliprecord.h"

#include <QImage>
#include <QSize>
#include <QVector>

#include <cstdint>
#include <map>
#include <memory>
#include <random>

class dxeffect;
class mfreadervideo;
class revvideosource;

// One frame of an animated picture and the time its display ends, counted from the start of the
// cycle. 64-bit: a long cycle of slow frames must not wrap into a negative end.
struct AnimationFrame
{
    QImage image;
    std::int64_t endTime = 0;
};

// What a render context keeps for one clip from frame to frame, until the clip leaves the scene or
// the current position is recomposed. The named textures of the base record are the still-layer
// cache (keyed by the render mode's name) and the text layer's pictures; they go back to the pool
// when the state goes.
//
// Threads: made, used and destroyed on the thread that composes the context's frames; the render
// context's table of states is locked while it changes.
class ClipRenderState : public ClipRecord
{
public:
    ClipRenderState() = default;

    // The source rotation of the clip in degrees, and the native size of its last video frame.
    int rotation = 0;
    QSize sourceSize;

    // The clip's effect object, reused across frames (effect clips, picture-in-picture).
    std::shared_ptr<dxeffect> effect;
    // The reverse-video store of a reversed clip in the preview.
    std::shared_ptr<revvideosource> reverse;
    // The full-quality photo of an export, when the still-layer cache is off.
    std::shared_ptr<QImage> exportPhoto;
    // A reversed clip in an export: the decoded chunk, each frame under the media time it starts at,
    // the media times it answers for ([framesFrom, framesTo); the first frame of the file answers
    // everything before it, the last everything after it), and its private reader.
    std::map<std::int64_t, QImage> frames;
    std::int64_t framesFrom = 0;
    std::int64_t framesTo = 0;
    std::shared_ptr<mfreadervideo> reader;
    // An animated picture: its first frame as read, and every frame ready to upload.
    QImage firstFrame;
    QVector<AnimationFrame> animationFrames;
    // Per-clip random values; the default seed keeps every run of a project alike.
    std::mt19937 random{5489u};
    // Picture-in-picture quake: vertical offset, horizontal offset, angle offset.
    double quakeOffset[3] = {0.0, 0.0, 0.0};
};
