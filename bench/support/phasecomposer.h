#pragma once

#include "engine/framecomposerdecorator.h"

#include <QSet>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace kvbench {

// A composer that passes every call to another and remembers what the frame-cache thread is doing
// at any moment, so that a watcher on another thread can say, when the queue runs dry, whether the
// thread was opening readers (prepare), waiting for decoded frames, composing or neither (waiting
// on its events: queue full, the pause after a render-now, a sleep). Steps slower than a frame are
// kept as lines of a trace, with the document position they were for; a composition that is the
// first with a clip (a cut, a transition, a title coming in) or that compiled shaders says so.
// window() tells where the thread's time went between two calls, so that each pause of the clock
// can say why the queue ran low.
class PhaseComposer : public FrameComposerDecorator
{
public:
    enum Phase { Idle = 0, Preparing, WaitingForFrames, Composing, PhaseCount };

    struct Snapshot
    {
        Phase phase = Idle;
        double msInPhase = 0.0;
        double position = 0.0; // seconds of the document the thread works on
    };

    // shaderCount (optional, called on the composing thread): how many shaders the composition has
    // compiled so far.
    explicit PhaseComposer(std::shared_ptr<IFrameComposer> inner, std::function<int()> shaderCount = {},
                           qint64 slowStepNs = 33333333);
    ~PhaseComposer() override;

    static const char *phaseName(Phase phase);
    // Any thread.
    Snapshot snapshot() const;
    QStringList slowSteps() const;
    // Any thread: per composed frame since the previous call, the milliseconds spent preparing
    // (opening readers, posting decode requests), looking ahead (clips about to enter), waiting for
    // decoded frames and composing (read-back included), with the slowest step of the window.
    QString window();

    void prepare(playbackscene &scene) override;
    void prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries) override;
    bool framesReady(playbackscene &scene, bool exact) override;
    void prepareAhead(playbackscene &scene, Time next) override;
    bool compose(playbackscene &scene, QImage &target) override;

private:
    void enter(Phase phase, const playbackscene &scene);
    enum Total { PrepareNs = 0, LookAheadNs, WaitNs, ComposeNs, Frames, TotalCount };
    void noteIfSlow(const QString &step, qint64 startNs, const playbackscene &scene);
    QString composeLabel(const playbackscene &scene, int shadersBefore);

    const std::function<int()> m_shaderCount;
    const qint64 m_slowStepNs;
    const qint64 m_originNs;
    std::atomic<int> m_phase{Idle};
    std::atomic<qint64> m_phaseStartNs{0};
    std::atomic<qint64> m_position{0};
    std::array<std::atomic<qint64>, TotalCount> m_totals{};
    // Frame-cache thread.
    qint64 m_waitStartNs = -1;
    qint64 m_notReadySinceNs = -1;
    qint64 m_prepareEndNs = -1;
    QSet<QString> m_composedClips;
    mutable std::mutex m_lock;
    QStringList m_slowSteps;
    std::array<qint64, TotalCount> m_windowStart{};
    QString m_slowestInWindow;
    qint64 m_slowestInWindowNs = 0;
};

} // namespace kvbench
