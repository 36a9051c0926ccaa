#pragma once

#include "engine/iframecomposer.h"

#include <QImage>
#include <QRgb>
#include <QVector>

#include <atomic>
#include <mutex>

// The composition stand-in of the media processor's tests: every picture is one flat colour that
// encodes the scene position in milliseconds, so a test reads back which position it sees. It
// counts what the frame-cache thread asks of it and lets the test hold pre-rendering back by a
// budget of frames.
class StubFrameComposer : public IFrameComposer
{
public:
    static QRgb colourOf(qint64 positionTicks);
    // The position in milliseconds a picture of colourOf() shows; -1 for opaque black, -2 for a null
    // picture.
    static qint64 millisecondsOf(const QImage &image);

    // Frames pre-rendering may still compose; negative: no limit. Adding wakes the thread.
    void setPreRenderBudget(int frames);
    void addPreRenderBudget(int frames);
    // Wakes the frame-cache thread for a pass, as a frame that became ready would.
    void wakeThread() { addPreRenderBudget(0); }
    void setExactFramesReady(bool ready) { m_exactReady.store(ready); }
    void setBusyReverseProgress(const QVector<int> &progress);
    void setReverseAnswer(int answer) { m_reverseAnswer.store(answer); }
    // Composing ahead waits until the gate opens (at most 10 s); entered is set when it starts waiting.
    void setComposeGate(const std::shared_ptr<WinEvent> &gate, const std::shared_ptr<WinEvent> &entered);

    std::atomic<int> composeCalls{0};
    std::atomic<int> cropSourceCalls{0};
    std::atomic<int> releaseCalls{0};
    std::atomic<int> cancelCalls{0};
    struct ReverseRequest
    {
        QString clipUuid;
        qint64 from = 0;
        qint64 to = 0;
    };
    QVector<ReverseRequest> reverseRequests() const;
    // The clips last announced as entering soon, by uuid, with the position each enters at.
    QVector<QPair<QString, qint64>> aheadEntries() const;

    // IFrameComposer
    void setExporting(bool exporting) override { m_exporting = exporting; }
    void setWakeEvent(const std::shared_ptr<WinEvent> &wakeEvent) override;
    Document *document() const override { return m_document.load(); }
    void setDocument(Document *document) override { m_document.store(document); }
    QSize frameSize() const override;
    QSize targetSize() const override;
    void resize(const QSize &frameSize) override;
    QString focusClipUuid() const override;
    int previewMode() const override;
    int modeFlags() const override;
    void setFocus(const QString &clipUuid, int previewMode, int modeFlags) override;
    bool isScrubbing() const override { return m_scrubbing.load(); }
    void setScrubbing(bool scrubbing) override { m_scrubbing.store(scrubbing); }
    void setRenderNow(bool renderNow) override { m_renderNow.store(renderNow); }
    void dropClipStates() override {}
    void prepare(playbackscene &) override {}
    void prepareEntering(const QVector<QPair<DocClipPtr, Time>> &entries) override;
    bool framesReady(playbackscene &scene, bool exact) override;
    bool isValid() const override { return true; }
    bool compose(playbackscene &scene, QImage &target) override;
    bool composeCropSource(playbackscene &scene, QImage &target) override;
    bool isFocusedVideoClip() const override;
    void releaseGpuResources() override { releaseCalls.fetch_add(1); }
    QVector<int> busyReverseProgress() override;
    int prepareReverse(const DocClipPtr &clip, Time from, Time to) override;
    // As a store that stops: it is no longer busy, and its range is still to be made.
    void cancelReverse() override;
    QPixmap clipPixmap(const QString &) override { return QPixmap(); }
    void setClipPixmap(const QString &, const QPixmap &) override {}
    QImage photoSourcePicture(const DocClipPtr &, int *) override { return QImage(); }

private:
    std::atomic<Document *> m_document{nullptr};
    std::atomic<bool> m_scrubbing{false};
    std::atomic<bool> m_exactReady{true};
    std::atomic<bool> m_renderNow{false};
    std::atomic<int> m_budget{-1};
    std::atomic<int> m_reverseAnswer{-1};
    bool m_exporting = false;

    mutable std::mutex m_lock;
    std::shared_ptr<WinEvent> m_wakeEvent;
    std::shared_ptr<WinEvent> m_gate;
    std::shared_ptr<WinEvent> m_gateEntered;
    QSize m_frameSize;
    QString m_focus;
    int m_previewMode = 0;
    int m_modeFlags = 0;
    QVector<int> m_busy;
    QVector<ReverseRequest> m_reverseRequests;
    QVector<QPair<QString, qint64>> m_aheadEntries;
};
