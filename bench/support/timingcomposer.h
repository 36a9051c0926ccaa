#pragma once

#include "engine/iframecomposer.h"

#include <atomic>
#include <memory>

class contextcomposer;

namespace kvbench {

// A composer over a real render context that tells where the frame-cache thread's time goes:
// waiting for decoded frames (from the first prepare of a position until its frames are ready),
// composing (the composition driver's draws, finished on the GPU before the clock stops) and
// reading the picture back. Finishing the GPU between the two costs a little overlap, so the
// benchmarks time the product's own composer for their headline figures and this one for the split.
class TimingComposer : public IFrameComposer
{
public:
    struct Totals
    {
        qint64 frames = 0;
        qint64 decodeWaitNs = 0;
        qint64 composeNs = 0;
        qint64 readBackNs = 0;
    };

    explicit TimingComposer(std::shared_ptr<contextcomposer> inner);
    ~TimingComposer() override;

    // Any thread.
    Totals totals() const;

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
    void prepareAhead(playbackscene &scene, Time next) override;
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
    const std::shared_ptr<contextcomposer> m_inner;
    qint64 m_waitStartNs = -1; // frame-cache thread
    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_decodeWaitNs{0};
    std::atomic<qint64> m_composeNs{0};
    std::atomic<qint64> m_readBackNs{0};
};

} // namespace kvbench
