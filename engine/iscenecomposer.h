#pragma once

#include "document/docclip.h"
#include "foundation/time.h"

#include <QImage>
#include <QPair>
#include <QVector>

class playbackscene;

// The composition's steps for one scene: prepare, readiness, compose and read back, and the crop
// editor's source picture. Called on the frame-cache thread, the one thread that composes.
class ISceneComposer
{
public:
    virtual ~ISceneComposer() = default;

    virtual void dropClipStates() = 0;
    virtual void prepare(playbackscene &scene) = 0;
    // Video clips about to enter and the position each will first be composed at: their media can be
    // opened and their first frames decoded ahead, off the composing thread. Called with the whole
    // list every time (an empty one lets go of what was prepared). Nothing by default.
    virtual void prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries) { Q_UNUSED(entries) }
    // exact: wait for every active video clip's own frame (render-now); otherwise clips whose media
    // cannot be decoded are not waited for.
    virtual bool framesReady(playbackscene &scene, bool exact) = 0;
    // Once the scene's frames are ready and before they are composed (composing ahead in order, for
    // an export or the preview's queue): keeps those frames for compose() and starts decoding the
    // frames at next, so that the decoders work while this thread composes. dropClipStates() lets
    // the kept frames go. Composers without decoders of their own need not do anything.
    virtual void prepareAhead(playbackscene &scene, Time next)
    {
        (void)scene;
        (void)next;
    }
    // False when the context cannot compose at all (no device).
    virtual bool isValid() const = 0;
    // Composes the scene and reads the picture back into target (frameSize, premultiplied ARGB32).
    virtual bool compose(playbackscene &scene, QImage &target) = 0;
    // The focused clip's source picture, uncropped and without effects or transitions.
    virtual bool composeCropSource(playbackscene &scene, QImage &target) = 0;
    // A focused video clip in crop mode: the crop editor wants its source picture.
    virtual bool isFocusedVideoClip() const = 0;
    // Before an export takes the GPU: drop per-clip states, target pool and pending work.
    virtual void releaseGpuResources() = 0;
};
