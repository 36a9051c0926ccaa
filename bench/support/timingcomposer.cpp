#include "bench/support/timingcomposer.h"

#include "engine/compose/rendercontext.h"
#include "engine/compose/videoprocessor.h"
#include "engine/contextcomposer.h"
#include "platform/gpu/gpudevice.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"

#include <chrono>

namespace kvbench {

namespace {

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

TimingComposer::TimingComposer(std::shared_ptr<contextcomposer> inner)
    : m_inner(std::move(inner))
{
}

TimingComposer::~TimingComposer() = default;

TimingComposer::Totals TimingComposer::totals() const
{
    Totals totals;
    totals.frames = m_frames.load();
    totals.decodeWaitNs = m_decodeWaitNs.load();
    totals.composeNs = m_composeNs.load();
    totals.readBackNs = m_readBackNs.load();
    return totals;
}

void TimingComposer::prepare(playbackscene &scene)
{
    if (m_waitStartNs < 0)
        m_waitStartNs = nowNs();
    m_inner->prepare(scene);
}

void TimingComposer::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    m_inner->prepareEntering(entries);
}

bool TimingComposer::framesReady(playbackscene &scene, bool exact)
{
    const bool ready = m_inner->framesReady(scene, exact);
    if (ready && m_waitStartNs >= 0) {
        m_decodeWaitNs += nowNs() - m_waitStartNs;
        m_waitStartNs = -1;
    }
    return ready;
}

bool TimingComposer::compose(playbackscene &scene, QImage &target)
{
    rendercontext &context = *m_inner->context();
    const qint64 startNs = nowNs();
    rendertarget *composed = nullptr;
    const HRESULT hr = videoprocessor::render(scene, context, &composed);
    context.device()->finish();
    const qint64 composedNs = nowNs();
    // The product's own read-back, timed apart from the composition.
    const bool good = SUCCEEDED(hr) && composed && m_inner->readBack(composed, target);
    if (composed)
        composed->release();
    m_composeNs += composedNs - startNs;
    m_readBackNs += nowNs() - composedNs;
    ++m_frames;
    m_waitStartNs = -1;
    return good;
}

void TimingComposer::releaseGpuResources()
{
    m_inner->releaseGpuResources();
}

void TimingComposer::prepareAhead(playbackscene &scene, Time next)
{
    m_inner->prepareAhead(scene, next);
}

// The rest is the product's own composer.
void TimingComposer::setExporting(bool exporting)
{
    m_inner->setExporting(exporting);
}
void TimingComposer::setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent)
{
    m_inner->setWakeEvent(wakeEvent);
}
Document *TimingComposer::document() const
{
    return m_inner->document();
}
void TimingComposer::setDocument(Document *document)
{
    m_inner->setDocument(document);
}
QSize TimingComposer::frameSize() const
{
    return m_inner->frameSize();
}
QSize TimingComposer::targetSize() const
{
    return m_inner->targetSize();
}
void TimingComposer::resize(const QSize &frameSize)
{
    m_inner->resize(frameSize);
}
QString TimingComposer::focusClipUuid() const
{
    return m_inner->focusClipUuid();
}
int TimingComposer::previewMode() const
{
    return m_inner->previewMode();
}
int TimingComposer::modeFlags() const
{
    return m_inner->modeFlags();
}
void TimingComposer::setFocus(const QString &clipUuid, int previewMode, int modeFlags)
{
    m_inner->setFocus(clipUuid, previewMode, modeFlags);
}
bool TimingComposer::isScrubbing() const
{
    return m_inner->isScrubbing();
}
void TimingComposer::setScrubbing(bool scrubbing)
{
    m_inner->setScrubbing(scrubbing);
}
void TimingComposer::setRenderNow(bool renderNow)
{
    m_inner->setRenderNow(renderNow);
}
void TimingComposer::dropClipStates()
{
    m_inner->dropClipStates();
}
bool TimingComposer::isValid() const
{
    return m_inner->isValid();
}
bool TimingComposer::composeCropSource(playbackscene &scene, QImage &target)
{
    return m_inner->composeCropSource(scene, target);
}
bool TimingComposer::isFocusedVideoClip() const
{
    return m_inner->isFocusedVideoClip();
}
QVector<int> TimingComposer::busyReverseProgress()
{
    return m_inner->busyReverseProgress();
}
int TimingComposer::prepareReverse(const DocClipPtr &clip, Time from, Time to)
{
    return m_inner->prepareReverse(clip, from, to);
}
void TimingComposer::cancelReverse()
{
    m_inner->cancelReverse();
}
QPixmap TimingComposer::clipPixmap(const QString &clipUuid)
{
    return m_inner->clipPixmap(clipUuid);
}
void TimingComposer::setClipPixmap(const QString &clipUuid, const QPixmap &pixmap)
{
    m_inner->setClipPixmap(clipUuid, pixmap);
}
QImage TimingComposer::photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees)
{
    return m_inner->photoSourcePicture(clip, rotationDegrees);
}

} // namespace kvbench
