#include "bench/support/phasecomposer.h"

#include "engine/playbackscene.h"

#include <chrono>

namespace kvbench {

namespace {

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double seconds(qint64 ticks)
{
    return double(ticks) / 1e7;
}

} // namespace

PhaseComposer::PhaseComposer(std::shared_ptr<IFrameComposer> inner, qint64 slowStepNs)
    : m_inner(std::move(inner))
    , m_slowStepNs(slowStepNs)
    , m_originNs(nowNs())
{
    m_phaseStartNs.store(m_originNs);
}

PhaseComposer::~PhaseComposer() = default;

const char *PhaseComposer::phaseName(Phase phase)
{
    switch (phase) {
    case Idle:
        return "idle";
    case Preparing:
        return "preparing";
    case WaitingForFrames:
        return "waitingForFrames";
    case Composing:
        return "composing";
    default:
        return "?";
    }
}

PhaseComposer::Snapshot PhaseComposer::snapshot() const
{
    Snapshot snapshot;
    snapshot.phase = Phase(m_phase.load());
    snapshot.msInPhase = double(nowNs() - m_phaseStartNs.load()) / 1e6;
    snapshot.position = seconds(m_position.load());
    return snapshot;
}

QStringList PhaseComposer::slowSteps() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slowSteps;
}

void PhaseComposer::enter(Phase phase, const playbackscene &scene)
{
    m_position.store(scene.position().ticks());
    if (m_phase.exchange(phase) != phase)
        m_phaseStartNs.store(nowNs());
}

void PhaseComposer::noteIfSlow(const char *step, qint64 startNs, const playbackscene &scene)
{
    const qint64 endNs = nowNs();
    if (endNs - startNs < m_slowStepNs)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_slowSteps << QStringLiteral("  slow %1 for %2 s: %3 ms (wall %4 s)")
                       .arg(QLatin1String(step))
                       .arg(seconds(scene.position().ticks()), 0, 'f', 3)
                       .arg(double(endNs - startNs) / 1e6, 0, 'f', 1)
                       .arg(double(startNs - m_originNs) / 1e9, 0, 'f', 3);
}

void PhaseComposer::prepare(playbackscene &scene)
{
    const qint64 startNs = nowNs();
    if (m_waitStartNs < 0)
        m_waitStartNs = startNs;
    enter(Preparing, scene);
    m_inner->prepare(scene);
    noteIfSlow("prepare", startNs, scene);
    enter(Idle, scene);
}

void PhaseComposer::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    m_inner->prepareEntering(entries);
}

bool PhaseComposer::framesReady(playbackscene &scene, bool exact)
{
    const bool ready = m_inner->framesReady(scene, exact);
    if (ready) {
        if (m_waitStartNs >= 0)
            noteIfSlow("wait for decoded frames", m_waitStartNs, scene);
        m_waitStartNs = -1;
        enter(Idle, scene);
    } else {
        enter(WaitingForFrames, scene);
    }
    return ready;
}

bool PhaseComposer::compose(playbackscene &scene, QImage &target)
{
    const qint64 startNs = nowNs();
    enter(Composing, scene);
    const bool good = m_inner->compose(scene, target);
    noteIfSlow("compose", startNs, scene);
    m_waitStartNs = -1;
    enter(Idle, scene);
    return good;
}

// The rest passes straight through.

void PhaseComposer::setExporting(bool exporting)
{
    m_inner->setExporting(exporting);
}

void PhaseComposer::setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent)
{
    m_inner->setWakeEvent(wakeEvent);
}

Document *PhaseComposer::document() const
{
    return m_inner->document();
}

void PhaseComposer::setDocument(Document *document)
{
    m_inner->setDocument(document);
}

QSize PhaseComposer::frameSize() const
{
    return m_inner->frameSize();
}

QSize PhaseComposer::targetSize() const
{
    return m_inner->targetSize();
}

void PhaseComposer::resize(const QSize &frameSize)
{
    m_inner->resize(frameSize);
}

QString PhaseComposer::focusClipUuid() const
{
    return m_inner->focusClipUuid();
}

int PhaseComposer::previewMode() const
{
    return m_inner->previewMode();
}

int PhaseComposer::modeFlags() const
{
    return m_inner->modeFlags();
}

void PhaseComposer::setFocus(const QString &clipUuid, int previewMode, int modeFlags)
{
    m_inner->setFocus(clipUuid, previewMode, modeFlags);
}

bool PhaseComposer::isScrubbing() const
{
    return m_inner->isScrubbing();
}

void PhaseComposer::setScrubbing(bool scrubbing)
{
    m_inner->setScrubbing(scrubbing);
}

void PhaseComposer::setRenderNow(bool renderNow)
{
    m_inner->setRenderNow(renderNow);
}

void PhaseComposer::dropClipStates()
{
    m_inner->dropClipStates();
}

bool PhaseComposer::isValid() const
{
    return m_inner->isValid();
}

bool PhaseComposer::composeCropSource(playbackscene &scene, QImage &target)
{
    return m_inner->composeCropSource(scene, target);
}

bool PhaseComposer::isFocusedVideoClip() const
{
    return m_inner->isFocusedVideoClip();
}

void PhaseComposer::releaseGpuResources()
{
    m_inner->releaseGpuResources();
}

QVector<int> PhaseComposer::busyReverseProgress()
{
    return m_inner->busyReverseProgress();
}

int PhaseComposer::prepareReverse(const DocClipPtr &clip, Time from, Time to)
{
    return m_inner->prepareReverse(clip, from, to);
}

void PhaseComposer::cancelReverse()
{
    m_inner->cancelReverse();
}

QPixmap PhaseComposer::clipPixmap(const QString &clipUuid)
{
    return m_inner->clipPixmap(clipUuid);
}

void PhaseComposer::setClipPixmap(const QString &clipUuid, const QPixmap &pixmap)
{
    m_inner->setClipPixmap(clipUuid, pixmap);
}

QImage PhaseComposer::photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees)
{
    return m_inner->photoSourcePicture(clip, rotationDegrees);
}

} // namespace kvbench
