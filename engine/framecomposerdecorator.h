#pragma once

#include "engine/iframecomposer.h"

#include <memory>

// A composer that passes every call on to another; a decorator derives from it and overrides only
// the calls it changes (timing the steps, recording what the thread does). The inner composer is
// held by shared ownership, as the media processor holds its composer.
class FrameComposerDecorator : public IFrameComposer
{
public:
    explicit FrameComposerDecorator(std::shared_ptr<IFrameComposer> inner);
    ~FrameComposerDecorator() override;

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

protected:
    IFrameComposer &inner() const { return *m_inner; }

private:
    const std::shared_ptr<IFrameComposer> m_inner;
};
