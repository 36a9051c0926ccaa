#pragma once

#include "engine/compose/revvideosource.h"
#include "engine/iframecomposer.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

class DirectFrameStore;
class dximagerender;
class rendertarget;
class rendercontext;

// The media processor's composer on a real render context: the composition driver composes, the
// read-back renderer brings the picture into the frame buffer.
//
// Threads: the render context is used on the frame-cache thread only (its GL device is current
// there). What the GUI thread asks (focus, document, frame size, mode flags, scrubbing, the crop
// editor's photo pixmaps) comes from copies kept under m_lock, written by the frame-cache thread
// when it changes the context, or from the context's own locked clip-state table. The context is
// held by shared ownership so that a frame-cache thread let go after a timed-out stop keeps it.
class contextcomposer : public IFrameComposer
{
public:
    explicit contextcomposer(std::shared_ptr<rendercontext> context);
    ~contextcomposer() override;

    rendercontext *context() const { return m_context.get(); }
    // What produces reversed frames for the reverse stores; without it no store is started and
    // reversed clips play without one. Before the thread starts.
    void setReverseReaders(revvideosource::ReaderFactory readers);
    // An export's store of frames it writes from their decoded pictures: a frame that needs no
    // composing (DirectFrame) goes there instead of through the GPU, its buffer left as it was.
    // Null (the default): every frame is composed. Before the thread starts.
    void setDirectFrames(std::shared_ptr<DirectFrameStore> store);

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
    bool isScrubbing() const override { return m_scrubbing.load(); }
    void setScrubbing(bool scrubbing) override { m_scrubbing.store(scrubbing); }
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

    // Brings the composed picture into target, top row first.
    bool readBack(rendertarget *composed, QImage &target);

private:
    // The scrubbing flag crosses from the GUI thread here; the context's own copy belongs to the
    // composing thread and is brought up to date before each step that reads it.
    void syncScrubbing();

    const std::shared_ptr<rendercontext> m_context;
    std::unique_ptr<dximagerender> m_readBack; // frame-cache thread
    std::atomic<bool> m_scrubbing{false};
    revvideosource::ReaderFactory m_reverseReaders;
    std::shared_ptr<DirectFrameStore> m_directFrames;

    mutable std::mutex m_lock;
    Document *m_document = nullptr;
    QSize m_frameSize;
    QString m_focus;
    int m_previewMode = 0;
    int m_modeFlags = 0;
    // The crop editor's pictures of photo clips, kept until the clip states are dropped.
    QHash<QString, QPixmap> m_photoPixmaps;
    // The reverse stores started here, watched until they are idle.
    QVector<std::shared_ptr<revvideosource>> m_reverseStores;
};
