#pragma once
// Whether an export's frame needs composing at all. A frame whose picture is one video clip shown
// whole and untouched (no effect, filter, title, overlay, transition, crop, turn, mirror, colour
// setting or watermark at that position), decoded at the output's size in the colours the export
// writes (planar 4:2:0, BT.709, limited range, square pixels), is the clip's decoded picture
// placed as every clip is placed: a quarter of a percent past each edge. The export writes such a
// frame from the decoded planes, scaled once into the encoder's frame. Anything else, or anything
// not known to be so, is composed.
//
// Threads: the composing thread of the render context.

#include "document/docclip.h"
#include "engine/compose/mfreadervideo.h"

#include <QRect>
#include <QSize>

class playbackscene;
class rendercontext;

class DirectFrame
{
public:
    // The decoded sample of the scene's one untouched clip, when the frame can be written from it;
    // *shown is then the part of the decoded picture that fills the frame. Null otherwise. From
    // then on the clip's reader delivers its frames as decoded (decoderpool::deliverDecoded).
    static VideoSample find(playbackscene &scene, rendercontext &context, QRect *shown);
    // The clip's settings leave its picture as decoded: placed whole, upright, in its own colours.
    static bool isUntouched(const DocClip &clip);
    // A decoded picture (not a converted one) that fills a frame of frameSize without composing.
    static bool fitsFrame(const AVFrame *decoded, const QSize &frameSize);
    // The part of a picture of size that a placement past the frame's edges leaves in the frame.
    static QRect shownPart(const QSize &size);
};
