#pragma once
// Whether an export's frame needs composing at all. A frame whose picture is one video clip shown
// whole and untouched (no effect, filter, title, overlay, transition, crop, turn, mirror, colour
// setting or watermark at that position), decoded at the output's size in the colours the export
// writes (planar 4:2:0, BT.709, limited range, square pixels), is the clip's decoded picture
// placed as every clip is placed: a quarter of a percent past each edge. The export writes such a
// frame from the decoded planes, scaled once into the encoder's frame. A frame inside a plain
// dissolve between two such clips, and nothing else at that position, is the two pictures so
// placed and mixed with the dissolve's progress; the mix is linear, so the export mixes the
// encoder's planes of the two as the composer mixes their RGB. Anything else, or anything not
// known to be so, is composed.
//
// Threads: the composing thread of the render context.

#include "document/docclip.h"
#include "engine/compose/mfreadervideo.h"

#include <QRect>
#include <QSize>
#include <QStringList>
#include <QVector>

class playbackscene;
class rendercontext;

class DirectFrame
{
public:
    struct Pictures
    {
        // The decoded sample of the one clip, or of the clip a dissolve leaves; null when the
        // frame must be composed.
        VideoSample picture;
        // The decoded sample of the clip a dissolve enters, or null when one clip fills the frame.
        VideoSample incoming;
        // How far the dissolve has gone from `picture` (0) to `incoming` (1).
        float progress = 0.0f;
        // The part of each decoded picture that fills the frame.
        QRect shown;
    };

    // The decoded samples the scene's frame can be written from; from then on those clips' readers
    // deliver their frames as decoded (decoderpool::deliverDecoded). An empty picture otherwise.
    static Pictures find(playbackscene &scene, rendercontext &context);
    // The clip's settings leave its picture as decoded: placed whole, upright, in its own colours.
    static bool isUntouched(const DocClip &clip);
    // The transition is the plain linear dissolve, drawn with the progress its time gives.
    static bool isPlainDissolve(const DocClip &transition);
    // A decoded picture (not a converted one) that fills a frame of frameSize without composing.
    static bool fitsFrame(const AVFrame *decoded, const QSize &frameSize);
    // The part of a picture of size that a placement past the frame's edges leaves in the frame.
    static QRect shownPart(const QSize &size);

private:
    // The untouched clip's decoded sample at the scene's position, when it fills the frame as it is.
    static VideoSample untouchedSample(playbackscene &scene, rendercontext &context, const DocClipPtr &clip);
    // The two clips of a plain dissolve that is all the layers hold; *clips names them.
    static Pictures findDissolve(playbackscene &scene, rendercontext &context, const QVector<DocClipPtr> &layers,
                                 QStringList *clips);
};
