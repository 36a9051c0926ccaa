#pragma once

#include <QSize>
#include <QString>

#include <memory>

class Document;
class WinEvent;

// The state a composer composes with: the document, the frame size, the focused clip with the
// preview mode, scrubbing, and whether it exports. The frame-cache thread sets it before the steps
// that read it. Unless a function says otherwise it is called on the frame-cache thread.
class IComposerState
{
public:
    // Bits of the mode word.
    enum ModeFlag { CropFlag = 0x2, TrimFlag = 0x4, PipFlag = 0x8 };

    virtual ~IComposerState() = default;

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
};
