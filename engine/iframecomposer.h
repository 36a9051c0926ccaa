#pragma once

#include "document/docclip.h"
#include "foundation/time.h"

#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

class Document;
class WinEvent;
class playbackscene;

// What the frame-cache thread needs of the output it composes for: the render context's state
// (document, frame size, focus and preview mode, scrubbing) and the composition's steps (prepare,
// readiness, compose and read back, the crop editor's source picture, reversed-clip stores).
//
// The media processor speaks only to this, so its queue, clock and presentation logic stand apart
// from how a picture is made. Unless a function says otherwise it is called on the frame-cache
// thread, the one thread that composes.
class IFrameComposer
{
public:
    // Bits of the mode word.
    enum ModeFlag { CropFlag = 0x2, TrimFlag = 0x4, PipFlag = 0x8 };

    virtual ~IFrameComposer() = default;

    // Export composes every frame in order; the preview composes ahead of the clock.
    virtual void setExporting(bool exporting) = 0;
    // The event the context's decode jobs set when a frame they were waiting for arrived.
    virtual void setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent) = 0;

    virtual Document *document() const = 0;
    // Changes the document and lets go of every reader of the old one.
    virtual void setDocument(Document *document) = 0;
    virtual QSize frameSize() const = 0;
    // The size of the engine's render targets; differs from frameSize() until resize().
    virtual QSize targetSize() const = 0;
    virtual void resize(const QSize &frameSize) = 0;

    virtual QString focusClipUuid() const = 0;
    virtual int previewMode() const = 0;
    virtual int modeFlags() const = 0;
    virtual void setFocus(const QString &clipUuid, int previewMode, int modeFlags) = 0;

    // Any thread: while scrubbing, frames need not be exact and nothing is composed ahead.
    virtual bool isScrubbing() const = 0;
    virtual void setScrubbing(bool scrubbing) = 0;

    virtual void setRenderNow(bool renderNow) = 0;
    virtual void dropClipStates() = 0;
    virtual void prepare(playbackscene &scene) = 0;
    // Video clips about to enter and the position each will first be composed at: their media can be
    // opened and their first frames decoded ahead, off the composing thread. Called with the whole
    // list every time (an empty one lets go of what was prepared). Nothing by default.
    virtual void prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries) { Q_UNUSED(entries) }
    // exact: wait for every active video clip's own frame (render-now); otherwise clips whose media
    // cannot be decoded are not waited for.
    virtual bool framesReady(playbackscene &scene, bool exact) = 0;
    // Export, once the scene's frames are ready and before they are composed: keeps those frames
    // for compose() and starts decoding the frames at next, so that the decoders work while this
    // thread composes. Composers without decoders of their own need not do anything.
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

    // Reversed clips. The progress (0 to 100) of every reverse store that has an open file and is
    // busy; empty when none works.
    virtual QVector<int> busyReverseProgress() = 0;
    // -1: the clip has no store, or its store already covers [from, to]; the progress when its store is
    // busy; 0 when its production was started now.
    virtual int prepareReverse(const DocClipPtr &clip, Time from, Time to) = 0;
    // GUI thread: asks every reverse store to stop.
    virtual void cancelReverse() = 0;

    // GUI thread, for the crop editor's photo pictures. The pixmap kept with the clip's state, or null.
    virtual QPixmap clipPixmap(const QString &clipUuid) = 0;
    virtual void setClipPixmap(const QString &clipUuid, const QPixmap &pixmap) = 0;
    // The whole source picture of a photo clip as the editor shows it, and the rotation it carries.
    virtual QImage photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees) = 0;
};
