/*
 * Hands each call to the inner composer with the same arguments and returns its answer unchanged.
 * The pointer to that composer is the only state here, so settings, focus and GPU resources stay
 * with the inner one, and no lock is added: its threading rules apply as they are. Calls the inner
 * composer makes on itself do not come back through the decorator, so an override sees only calls
 * made from outside. A virtual with a default body added to the interface needs a forward here
 * too, or that default would run instead of the inner composer's version.
 */
#include "engine/framecomposerdecorator.h"

// The pointer must not be null, since no forward checks it. It is const, so the inner composer
// cannot be swapped later.
FrameComposerDecorator::FrameComposerDecorator(std::shared_ptr<IFrameComposer> inner)
    : m_inner(std::move(inner))
{
}

// Gives up this share only; the inner composer lives on while another holder keeps it.
FrameComposerDecorator::~FrameComposerDecorator() = default;

void FrameComposerDecorator::setExporting(bool exporting)
{
    m_inner->setExporting(exporting);
}

void FrameComposerDecorator::setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent)
{
    m_inner->setWakeEvent(wakeEvent);
}

Document *FrameComposerDecorator::document() const
{
    return m_inner->document();
}

void FrameComposerDecorator::setDocument(Document *document)
{
    m_inner->setDocument(document);
}

QSize FrameComposerDecorator::frameSize() const
{
    return m_inner->frameSize();
}

QSize FrameComposerDecorator::targetSize() const
{
    return m_inner->targetSize();
}

void FrameComposerDecorator::resize(const QSize &frameSize)
{
    m_inner->resize(frameSize);
}

QString FrameComposerDecorator::focusClipUuid() const
{
    return m_inner->focusClipUuid();
}

int FrameComposerDecorator::previewMode() const
{
    return m_inner->previewMode();
}

int FrameComposerDecorator::modeFlags() const
{
    return m_inner->modeFlags();
}

// Nothing is cached, so focusClipUuid(), previewMode() and modeFlags() report what the inner
// composer made of this call, including arguments an override changed.
void FrameComposerDecorator::setFocus(const QString &clipUuid, int previewMode, int modeFlags)
{
    m_inner->setFocus(clipUuid, previewMode, modeFlags);
}

bool FrameComposerDecorator::isScrubbing() const
{
    return m_inner->isScrubbing();
}

void FrameComposerDecorator::setScrubbing(bool scrubbing)
{
    m_inner->setScrubbing(scrubbing);
}

void FrameComposerDecorator::setRenderNow(bool renderNow)
{
    m_inner->setRenderNow(renderNow);
}

void FrameComposerDecorator::dropClipStates()
{
    m_inner->dropClipStates();
}

void FrameComposerDecorator::prepare(playbackscene &scene)
{
    m_inner->prepare(scene);
}

void FrameComposerDecorator::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    m_inner->prepareEntering(entries);
}

bool FrameComposerDecorator::framesReady(playbackscene &scene, bool exact)
{
    return m_inner->framesReady(scene, exact);
}

void FrameComposerDecorator::prepareAhead(playbackscene &scene, Time next)
{
    m_inner->prepareAhead(scene, next);
}

bool FrameComposerDecorator::isValid() const
{
    return m_inner->isValid();
}

// Both references go straight through, so the inner composer works on the caller's own scene and
// image, not on copies.
bool FrameComposerDecorator::compose(playbackscene &scene, QImage &target)
{
    return m_inner->compose(scene, target);
}

bool FrameComposerDecorator::composeCropSource(playbackscene &scene, QImage &target)
{
    return m_inner->composeCropSource(scene, target);
}

bool FrameComposerDecorator::isFocusedVideoClip() const
{
    return m_inner->isFocusedVideoClip();
}

void FrameComposerDecorator::releaseGpuResources()
{
    m_inner->releaseGpuResources();
}

QVector<int> FrameComposerDecorator::busyReverseProgress()
{
    return m_inner->busyReverseProgress();
}

int FrameComposerDecorator::prepareReverse(const DocClipPtr &clip, Time from, Time to)
{
    return m_inner->prepareReverse(clip, from, to);
}

void FrameComposerDecorator::cancelReverse()
{
    m_inner->cancelReverse();
}

QPixmap FrameComposerDecorator::clipPixmap(const QString &clipUuid)
{
    return m_inner->clipPixmap(clipUuid);
}

void FrameComposerDecorator::setClipPixmap(const QString &clipUuid, const QPixmap &pixmap)
{
    m_inner->setClipPixmap(clipUuid, pixmap);
}

// The pointer is passed on unchecked; whether it may be null is up to the inner composer.
QImage FrameComposerDecorator::photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees)
{
    return m_inner->photoSourcePicture(clip, rotationDegrees);
}
