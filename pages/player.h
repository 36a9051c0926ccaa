#pragma once

#include "document/docclip.h"
#include "document/idocumentdependent.h"
#include "document/uienums.h"
#include "engine/zepcore.h"
#include "foundation/time.h"

#include <QSharedPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class CButton;
class CPanel;
class CWidgetText;
class FullscreenContainer;
class QKeyEvent;
class QVBoxLayout;
class RenderContainer;
class TimeSlider;
class VolumeButton;
class playercore;

// The preview player of the main window: the picture above a toolbar with play, the current time,
// the position slider, the total time, the volume, full screen and the end of a trim. It owns the
// engine's playercore and drives it (play, pause, seeks, scrubbing, the one-clip modes, refreshes
// after edits), follows the current document, and in trim mode turns its slider into the clip's trim
// editor whose result goes out as one clip-property request. GUI thread only; the engine's long
// operations report from its worker thread and arrive queued.
class Player : public QWidget, public IDocumentDependent
{
    Q_OBJECT

public:
    enum State { Playing = 0, Paused = 1, Scrubbing = 2 };
    Q_ENUM(State)

    // Clip modes: the whole document, one clip, its trim, its crop.
    enum ClipMode { WholeDocument = 0, OneClip = 1, TrimClip = 2, CropClip = 3 };

    // Runs on the new engine before it builds its pipeline (a clock of the caller's, a pass watcher).
    using CorePreparation = std::function<void(playercore *core)>;

    explicit Player(QWidget *parent = nullptr);
    Player(QWidget *parent, const CorePreparation &prepareCore);
    ~Player() override;

    State state() const { return m_state; }
    void play();
    void pause();
    void togglePlayback();
    void setState(State state);

    void setCurrentPosition(const Time &time);
    Time currentPosition() const;
    void playInterval(const Time &start, const Time &end);

    void onTimelineSliderPressed(const Time &time);
    void onTimelineSliderMoved(const Time &time);
    void onTimelineSliderReleased(const Time &time);
    bool isSliderPressed() const { return m_sliderPressed; }

    void setClipToUse(const DocClipPtr &clip);
    void onPageChanged(UiEnums::Page page);
    int clipMode() const { return m_clipMode; }

    QSharedPointer<playercore> playerCore() const { return m_core; }
    void showGrid();
    void hideGrid();
    void toggleFullscreen();

    static bool isFullscreenShortcut(QKeyEvent *event);
    static bool isPlayPauseShortcut(QKeyEvent *event);
    void retranslate();

    RenderContainer *renderContainer() const { return m_renderContainer; }
    CPanel *toolbar() const { return m_toolbar; }
    bool isTrimInactive() const;

    // The toolbar's controls and the timers, for the full-screen window and for tests.
    TimeSlider *slider() const { return m_slider; }
    CButton *playButton() const { return m_playButton; }
    CButton *fullscreenButton() const { return m_fullscreenButton; }
    CButton *finishTrimButton() const { return m_finishTrimButton; }
    VolumeButton *volumeButton() const { return m_volumeButton; }
    CWidgetText *currentTimeLabel() const { return m_currentTimeLabel; }
    CWidgetText *totalTimeLabel() const { return m_totalTimeLabel; }
    FullscreenContainer *fullscreenContainer() const { return m_fullscreen; }
    QTimer *playTimer() { return &m_playTimer; }
    QTimer *refreshTimer() { return &m_refreshTimer; }

    // What the play timer does on each tick: stop at the end of the range or the play-until mark,
    // else show the newest frame and the time.
    void onPlayTimer();

signals:
    void stateChanged(Player::State s);
    void sliderPosChanged(Time t);
    void changeClipPropertyRequest(QString clipUuid, QString property, QVariant newValue);
    void fullscreenToggled(bool isFullscreen);
    void showPropertyPageRequest(DocClipPtr clip, UiEnums::Page propPage);
    void finishTrimClicked();
    void stoppedAtDocEnd();

protected:
    void onDocumentChanged(Document *document) override;
    void onGraphicalDurationChanged(Time duration) override;
    void onAspectRatioChanged(double aspectRatio) override;
    void onTrackPropertyChanged(const QString &trackUuid, const QString &key, const QVariant &value) override;
    void onClipAdded(const QString &clipUuid, const QString &trackUuid) override;
    void onClipDeleted(const QString &clipUuid, const QString &trackUuid) override;
    void onClipPropertyChanged(const QString &clipUuid, const QString &key, const QVariant &value) override;

private:
    enum RangeReason { KeepClamped = 0, ToStart = 1, ApplyClip = 2, ClipClosed = 3 };

    void buildLayout();
    void buildToolbar();
    void connectParts();
    void stopPlayback();
    void onPlayButtonToggled(bool checked);
    void onPlayerClicked();
    void onPreviewQualityChanged(UiEnums::PreviewQuality quality);
    void onLongtermOperation(ZEPCore::LongtermOperationType type, int arg);
    void onFullscreenToggled(bool on);
    void onLowerTrimChanged(const Time &time);
    void onUpperTrimChanged(const Time &time);
    void storeTempTrimPoint(const Time &time, const char *key);
    void updateTimeLabels();
    void updatePlayTooltip();
    void applyClipToUse();
    void updateTimeRange(int reason);
    void commitTrim();
    void refreshFrame();
    void repaintPicture();
    static double speedOf(const DocClip &clip);
    static Time leadingTrimOf(const DocClip &clip);

    qint64 m_pressPositionMs = -1;
    State m_state = Paused;
    int m_previousState = Paused;
    QTimer m_playTimer;
    Time m_lastEmittedPosition = Time::invalid();
    QSharedPointer<playercore> m_core;
    RenderContainer *m_renderContainer = nullptr;
    FullscreenContainer *m_fullscreen = nullptr;
    CPanel *m_toolbar = nullptr;
    CButton *m_playButton = nullptr;
    CWidgetText *m_currentTimeLabel = nullptr;
    TimeSlider *m_slider = nullptr;
    CWidgetText *m_totalTimeLabel = nullptr;
    VolumeButton *m_volumeButton = nullptr;
    CButton *m_fullscreenButton = nullptr;
    CButton *m_finishTrimButton = nullptr;
    QVBoxLayout *m_layout = nullptr;
    int m_clipMode = WholeDocument;
    DocClipPtr m_clipToUse;
    DocClipPtr m_clipInUse;
    Time m_pendingPositionShift = Time(0);
    bool m_busy = false;
    bool m_sliderPressed = false;
    Time m_playUntil = Time::invalid();
    QTimer m_refreshTimer;
    QMetaObject::Connection m_progressCancel;
};
