/*
 * Wraps another composer and times it: the overrides read the clock, forward the call, add the
 * elapsed nanoseconds to running totals and publish the current phase. A frame goes through
 * prepare(), prepareEntering(), framesReady() until it says yes, and compose(); a start mark left
 * by one call is closed by a later one, with -1 meaning no mark. Phase, position and totals are
 * atomics, so a watcher can read them without stopping the composing thread. The trace lines and
 * the window's state are guarded by m_lock instead.
 */
#include "bench/support/phasecomposer.h"

#include "engine/playbackscene.h"

#include <chrono>

namespace kvbench {

namespace {

qint64 nowNs()
{
    using namespace std::chrono;
    // A steady clock never runs backwards, so differences are never negative; its zero point is
    // arbitrary, so only differences mean anything.
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double seconds(qint64 ticks)
{
    // A tick is 100 ns here: 25,000,000 ticks give 2.5 s.
    return double(ticks) / 1e7;
}

} // namespace

PhaseComposer::PhaseComposer(std::shared_ptr<IFrameComposer> inner, std::function<int()> shaderCount, qint64 slowStepNs)
    : FrameComposerDecorator(std::move(inner))
    , m_shaderCount(std::move(shaderCount))
    , m_slowStepNs(slowStepNs)
    , m_originNs(nowNs())
{
    // Without this, a snapshot taken before the first step would count its idle time from the
    // clock's zero point.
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
    // The list is copied under the lock, as the composing thread may be appending to it.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slowSteps;
}

void PhaseComposer::enter(Phase phase, const playbackscene &scene)
{
    m_position.store(scene.position().ticks());
    // The start moves only when the phase really changes, so repeated refusals by framesReady()
    // count as one wait: polls at 0, 5 and 10 ms show 10 ms in the phase at the last.
    if (m_phase.exchange(phase) != phase)
        m_phaseStartNs.store(nowNs());
}

QString PhaseComposer::window()
{
    std::array<qint64, TotalCount> now{};
    for (int i = 0; i < TotalCount; ++i)
        now[i] = m_totals[i].load();
    std::lock_guard<std::mutex> lock(m_lock);
    const qint64 frames = now[Frames] - m_windowStart[Frames];
    const auto perFrame = [&](Total total) {
        const qint64 ns = now[total] - m_windowStart[total];
        // With no frame composed, the plain total is given instead of dividing by zero: 30,000,000
        // ns is 7.5 ms over 4 frames, but 30 ms over none.
        return frames > 0 ? double(ns) / 1e6 / double(frames) : double(ns) / 1e6;
    };
    QString text = QStringLiteral("%1 frames composed, per frame: prepare %2 ms, look-ahead %3 ms, wait for "
                                  "decoded frames %4 ms, compose %5 ms")
                       .arg(frames)
                       .arg(perFrame(PrepareNs), 0, 'f', 1)
                       .arg(perFrame(LookAheadNs), 0, 'f', 1)
                       .arg(perFrame(WaitNs), 0, 'f', 1)
                       .arg(perFrame(ComposeNs), 0, 'f', 1);
    if (!m_slowestInWindow.isEmpty())
        text += QStringLiteral("; slowest: %1").arg(m_slowestInWindow);
    // The next window starts from the values just reported, not from a fresh read, so time added
    // in the meantime is counted there and not lost.
    m_windowStart = now;
    m_slowestInWindow.clear();
    m_slowestInWindowNs = 0;
    return text;
}

void PhaseComposer::noteIfSlow(const QString &step, qint64 startNs, const playbackscene &scene)
{
    // Taken before the formatting and the lock, so that neither is charged to the step.
    const qint64 endNs = nowNs();
    const QString line = QStringLiteral("%1 for %2 s: %3 ms")
                             .arg(step)
                             .arg(seconds(scene.position().ticks()), 0, 'f', 3)
                             .arg(double(endNs - startNs) / 1e6, 0, 'f', 1);
    std::lock_guard<std::mutex> lock(m_lock);
    // The window's slowest step needs no minimum length: with the default threshold a 20 ms step
    // can be named by window() and still leave no trace line below.
    if (endNs - startNs > m_slowestInWindowNs) {
        m_slowestInWindowNs = endNs - startNs;
        m_slowestInWindow = line;
    }
    if (endNs - startNs >= m_slowStepNs)
        m_slowSteps
            << QStringLiteral("  slow %1 (wall %2 s)").arg(line).arg(double(startNs - m_originNs) / 1e9, 0, 'f', 3);
}

// Says what made a composition more than the drawing of the frame: clips it is the first to show and
// shaders it had to compile.
QString PhaseComposer::composeLabel(const playbackscene &scene, int shadersBefore)
{
    QStringList entering;
    for (auto it = scene.activeClips().cbegin(); it != scene.activeClips().cend(); ++it) {
        // A null clip is skipped before it is remembered, so it can still be announced once it has
        // a value. Remembered ids are not removed, so a clip counts as first only once.
        if (m_composedClips.contains(it.key()) || !it.value())
            continue;
        m_composedClips.insert(it.key());
        switch (it.value()->type()) {
        case Enums::VideoClip:
            entering << QStringLiteral("video");
            break;
        case Enums::TextClip:
            entering << QStringLiteral("title");
            break;
        case Enums::EffectClip:
            entering << QStringLiteral("filter");
            break;
        case Enums::TransitionClip:
            entering << QStringLiteral("transition");
            break;
        default:
            entering << QStringLiteral("other");
            break;
        }
    }
    QString label = QStringLiteral("compose");
    if (!entering.isEmpty())
        label += QStringLiteral(" (first with %1)").arg(entering.join(QStringLiteral(", ")));
    const int compiled = m_shaderCount ? m_shaderCount() - shadersBefore : 0;
    if (compiled > 0)
        label += QStringLiteral(" (compiled %1 shaders)").arg(compiled);
    return label;
}

void PhaseComposer::prepare(playbackscene &scene)
{
    const qint64 startNs = nowNs();
    // Kept from the earliest prepare() until the frames are ready. If that began at 0 ms, the
    // first refusal came at 12 and readiness at 40, the trace line says 40 ms while WaitNs grows
    // by 28.
    if (m_waitStartNs < 0)
        m_waitStartNs = startNs;
    enter(Preparing, scene);
    inner().prepare(scene);
    m_prepareEndNs = nowNs();
    m_totals[PrepareNs] += m_prepareEndNs - startNs;
    noteIfSlow(QStringLiteral("prepare"), startNs, scene);
    enter(Idle, scene);
}

void PhaseComposer::prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries)
{
    inner().prepareEntering(entries);
    // The frame-cache thread works out the entering clips between prepare() and this call.
    if (m_prepareEndNs >= 0)
        m_totals[LookAheadNs] += nowNs() - m_prepareEndNs;
    // Cleared so that the same gap is not added twice.
    m_prepareEndNs = -1;
}

bool PhaseComposer::framesReady(playbackscene &scene, bool exact)
{
    // If prepareEntering() was not called after prepare(), the gap is dropped rather than counted
    // as look-ahead.
    m_prepareEndNs = -1;
    const bool ready = inner().framesReady(scene, exact);
    if (ready) {
        if (m_waitStartNs >= 0)
            noteIfSlow(QStringLiteral("wait for decoded frames"), m_waitStartNs, scene);
        if (m_notReadySinceNs >= 0)
            m_totals[WaitNs] += nowNs() - m_notReadySinceNs;
        m_waitStartNs = -1;
        m_notReadySinceNs = -1;
        enter(Idle, scene);
    } else {
        if (m_notReadySinceNs < 0)
            m_notReadySinceNs = nowNs();
        enter(WaitingForFrames, scene);
    }
    return ready;
}

void PhaseComposer::prepareAhead(playbackscene &scene, Time next)
{
    // This time joins the prepare total, but the phase stays as it was and no slow step is noted.
    const qint64 startNs = nowNs();
    inner().prepareAhead(scene, next);
    m_totals[PrepareNs] += nowNs() - startNs;
}

bool PhaseComposer::compose(playbackscene &scene, QImage &target)
{
    const qint64 startNs = nowNs();
    const int shadersBefore = m_shaderCount ? m_shaderCount() : 0;
    enter(Composing, scene);
    const bool good = inner().compose(scene, target);
    m_totals[ComposeNs] += nowNs() - startNs;
    // The frame counts even when the inner composer returns false, since its time was spent.
    ++m_totals[Frames];
    noteIfSlow(composeLabel(scene, shadersBefore), startNs, scene);
    // Composing ends any wait still open, so the next frame does not inherit its start.
    m_waitStartNs = -1;
    m_notReadySinceNs = -1;
    enter(Idle, scene);
    return good;
}

} // namespace kvbench
