#pragma once

#include "document/uienums.h"
#include "engine/zepcore.h"

#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class Document;
class QPainter;
class audiomanager;
class audiorender;
class mediaprocessor;
class playercorenotices;
class rendercontext;
class volumemanager;

// The engine side of one preview player: it builds and owns the whole preview pipeline (a render
// context in play mode, a media processor with its sound, the audio devices, the session volume and
// the audio renderer whose clock paces the picture), follows the preview settings, chooses the
// decoder engine of the whole program, keeps the sound on the chosen output across device changes
// and goes on silently, with a notice, when the sound cannot work.
//
// Threads: everything here runs on the GUI thread (the engine's signals arrive queued). The media
// processor's thread and the audio threads are reached only through their own interfaces.
class playercore : public QObject
{
    Q_OBJECT

public:
    using MillisecondSource = std::function<qint64()>;

    static constexpr int NormalFramePeriod = 333333;
    static constexpr int ReducedFramePeriod = 666666;
    // 1920 x 1080 divided by four and by nine.
    static constexpr int PreviewArea = 2073600 / 4;
    static constexpr int LowestPreviewArea = 2073600 / 9;
    static constexpr int QueueLimit = 30;
    static const QSize ContextSize;

    explicit playercore(QObject *parent = nullptr);
    ~playercore() override;

    // The time base of the renderer's clock while no device plays; tests give their own. Before init().
    void setMillisecondSource(MillisecondSource now);

    // Called on the frame-cache thread after each pass of its loop, for watchers that wait for a
    // state of the queue (tools and tests). Before init().
    void setPassObserver(std::function<void()> observer);

    // Builds the pipeline. Once, right after construction.
    void init();

    // Paints the frame due now into the rectangle (black while there is nothing to show). While the
    // clock runs it asks for the next paint (hasNewFrame) for when the next queued frame falls due.
    void paint(QPainter *painter, const QRect &rect);
    // The wait (ms) before the next paint was asked for when the last paint armed it; -1 when no
    // paint waits for a frame to fall due.
    int nextFrameDueMs() const { return m_frameDue.isActive() ? m_frameDue.interval() : -1; }
    // The playback clock's time (ticks).
    qint64 position() const;
    // The preview frame size; invalid until the document's aspect is known.
    QSize frameSize();
    int framePeriod() const { return m_framePeriod; }
    double aspect() const { return m_aspect; }

    bool gridVisible() const { return m_gridVisible; }
    void setGridVisible(bool visible);
    void setMode(ZEPCore::Mode mode, const QString &clipUuid);
    QPixmap focusedClipFrame(const QSize &size);
    std::shared_ptr<volumemanager> volumeManager() const { return m_volumeManager; }
    bool isFrozen() const;

    // The parts, for the pages that watch them and for tests.
    mediaprocessor *mediaProcessor() const { return m_mediaProcessor.get(); }
    audiorender *audioRender() const { return m_audioRender.get(); }
    playercorenotices *notices() const { return m_notices; }

    // The preview frame size for a quality at an aspect.
    static QSize previewFrameSize(UiEnums::PreviewQuality quality, double aspect);
    static int framePeriodFor(UiEnums::PreviewQuality quality);
    // The period of the whole-number rate a period stands for, with its fraction (333333.33 for 333333).
    static double exactFramePeriod(int framePeriod);

signals:
    void hasNewFrame();
    void longtermOperationEvent(ZEPCore::LongtermOperationType type, int arg);
    // The answer to freeze(), from the event loop: nothing is composed any more and the GPU is free.
    // Not sent when the frame-cache thread saw unfreeze() first.
    void frozen();

public slots:
    void onStartAudioDeviceSession(QString deviceId);
    void onRestartAudioDeviceSession(QString deviceId);
    void onAspectChanged(double aspect);
    void onDocumentChanged(Document *doc);
    void beginScrubbing();
    void endScrubbing(qlonglong position);
    void onPlay();
    void onPause();
    void setCurrentPosition(qlonglong position);
    void cancelLongtermOperation();
    void freeze();
    void unfreeze();
    void invalidate();

private:
    void onPreviewQualityChanged(UiEnums::PreviewQuality quality);
    void applyDecoderEngine(UiEnums::DecoderEngine engine);
    void applySoftDecoder(bool soft);
    void onDefaultDeviceChanged();
    void onDeviceAvailable(const QString &deviceId);
    void onDeviceSettingChanged(const QString &deviceId);
    void onSessionDisconnected(qlonglong position, bool wasPlaying, int reason);
    void openChosenDevice();
    QString chosenDevice() const;
    UiEnums::PreviewQuality previewQuality() const;
    void armFrameDue();

    bool m_gridVisible = false;
    double m_aspect = 0.0; // 0: not received yet
    bool m_aspectSet = false;
    int m_framePeriod = NormalFramePeriod;
    std::shared_ptr<mediaprocessor> m_mediaProcessor;
    QSize m_frameSize;
    std::unique_ptr<audiomanager> m_audioManager;
    std::shared_ptr<volumemanager> m_volumeManager;
    // Shared with the media processor as its clock, so that a frame-cache thread let go after a
    // timed-out stop never reads a clock that is gone.
    std::shared_ptr<audiorender> m_audioRender;
    std::shared_ptr<rendercontext> m_renderContext;
    playercorenotices *m_notices = nullptr; // child
    MillisecondSource m_now;
    std::function<void()> m_passObserver;
    // Fires when the next queued frame falls due by the clock, so that a frame goes on screen at its
    // own time rather than at whatever repaint comes next (the page's tick beats against the frame
    // period and showed frames up to a whole period late).
    QTimer m_frameDue;
};
