#pragma once

#include "engine/iframecomposer.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace kvbench {

// A composer that passes every call to another and remembers what the frame-cache thread is doing
// at any moment, so that a watcher on another thread can say, when the queue runs dry, whether the
// thread was opening readers (prepare), waiting for decoded frames, composing or neither (waiting
// on its events: queue full, the pause after a render-now, a sleep). Steps slower than a frame are
// kept as lines of a trace, with the document position they were for.
class PhaseComposer : public IFrameComposer
{
public:
    enum Phase { Idle = 0, Preparing, WaitingForFrames, Composing, PhaseCount };

    struct Snapshot
    {
        Phase phase = Idle;
        double msInPhase = 0.0;
        double position = 0.0; // seconds of the document the thread works on
    };

    explicit PhaseComposer(std::shared_ptr<IFrameComposer> inner, qint64 slowStepNs = 33333333);
    ~PhaseComposer() override;

    static const char *phaseName(Phase phase);
    // Any thread.
    Snapshot snapshot() const;
    QStringList slowSteps() const;

    void setExporting(bool exporting) override;
    void setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent) override;
    Document *document() const override;
    void setDocument(Document *document) override;
    QSize frameSize() const override;
    QSize targetSize() const override;
    void resize(const QSize &frameSize) override;
    QString focusClipUuid() const override;
    int previewMode() const override;
    int modeFlags() const override;
    void setFocus(const QString &clipUuid, int previewMode, int modeFlags) override;
    bool isScrubbing() const override;
    void setScrubbing(bool scrubbing) override;
    void setRenderNow(bool renderNow) override;
    void dropClipStates() override;
    void prepare(playbackscene &scene) override;
    void prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries) override;
    bool framesReady(playbackscene &scene, bool exact) override;
    bool isValid() const override;
    bool compose(playbackscene &scene, QImage &target) override;
    bool composeCropSource(playbackscene &scene, QImage &target) override;
    bool isFocusedVideoClip() const override;
    void releaseGpuResources() override;
    QVector<int> busyReverseProgress() override;
    int prepareReverse(const DocClipPtr &clip, Time from, Time to) override;
    void cancelReverse() override;
    QPixmap clipPixmap(const QString &clipUuid) override;
    void setClipPixmap(const QString &clipUuid, const QPixmap &pixmap) override;
    QImage photoSourcePicture(const DocClipPtr &clip, int *rotationDegrees) override;

private:
    void enter(Phase phase, const playbackscene &scene);
    void noteIfSlow(const char *step, qint64 startNs, const playbackscene &scene);

    const std::shared_ptr<IFrameComposer> m_inner;
    const qint64 m_slowStepNs;
    const qint64 m_originNs;
    std::atomic<int> m_phase{Idle};
    std::atomic<qint64> m_phaseStartNs{0};
    std::atomic<qint64> m_position{0};
    qint64 m_waitStartNs = -1; // frame-cache thread
    mutable std::mutex m_lock;
    QStringList m_slowSteps;
};

} // namespace kvbench
