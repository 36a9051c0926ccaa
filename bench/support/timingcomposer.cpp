/*
 * Splits the time of each composed frame into waiting, composing and reading back, adding each
 * share to running nanosecond totals. prepare starts the wait clock, framesReady stops it once the
 * frames are ready, and compose does the drawing itself instead of forwarding to the inner
 * composer. totals hands out the sums.
 */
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

// The base is initialised before m_context, so it receives inner while the pointer is still set.
TimingComposer::TimingComposer(std::shared_ptr<contextcomposer> inner)
    : FrameComposerDecorator(inner)
    , m_context(std::move(inner))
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
    // Repeated calls keep the first start; -1 means no wait is running.
    if (m_waitStartNs < 0)
        m_waitStartNs = nowNs();
    inner().prepare(scene);
}

bool TimingComposer::framesReady(playbackscene &scene, bool exact)
{
    const bool ready = inner().framesReady(scene, exact);
    if (ready && m_waitStartNs >= 0) {
        m_decodeWaitNs += nowNs() - m_waitStartNs;
        m_waitStartNs = -1;
    }
    return ready;
}

bool TimingComposer::compose(playbackscene &scene, QImage &target)
{
    rendercontext &context = *m_context->context();
    const qint64 startNs = nowNs();
    rendertarget *composed = nullptr;
    const HRESULT hr = videoprocessor::render(scene, context, &composed);
    context.device()->finish();
    const qint64 composedNs = nowNs();
    // The product's own read-back, timed apart from the composition.
    const bool good = SUCCEEDED(hr) && composed && m_context->readBack(composed, target);
    if (composed)
        composed->release();
    m_composeNs += composedNs - startNs;
    m_readBackNs += nowNs() - composedNs;
    ++m_frames;
    // A wait still open here is dropped uncounted, so the next prepare starts afresh.
    m_waitStartNs = -1;
    return good;
}

} // namespace kvbench
