#pragma once

#include "uilib/popup/cbuttonmenuitem.h"

#include <QPointer>

#include <memory>

class CSlider;
class PopupOverlay;
class volumemanager;

// The volume control of the preview's toolbar: its icon shows the level, and its popup holds a
// vertical slider and a mute button. It drives the session volume of the player's engine and follows
// changes made elsewhere (a system mixer) without sending them back. GUI thread only; the manager's
// signals may come from the sound server's thread and arrive queued.
class VolumeButton : public CButtonMenuItem
{
    Q_OBJECT

public:
    explicit VolumeButton(QWidget *parent = nullptr);
    ~VolumeButton() override;

    void setVolumeManager(const std::shared_ptr<volumemanager> &manager);
    // Lets the wheel over the target change the volume, with the level shown in an overlay on it.
    void installWheelFilter(QObject *target);
    void retranslate();

    CSlider *slider() const;
    CButton *muteButton() const;
    // The icon shown for a level (0 to 100) and mute state.
    static QString iconFor(int volume, bool muted);

private:
    class Private;
    Private *d;
};

// Turns wheel notches over a widget into volume steps of 5 %.
class WheelEventFilter : public QObject
{
    Q_OBJECT

public:
    WheelEventFilter(VolumeButton *button, PopupOverlay *overlay);
    ~WheelEventFilter() override;

    PopupOverlay *overlay() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VolumeButton *m_button = nullptr;
    // Lives on the watched widget, which may go first.
    QPointer<PopupOverlay> m_overlay;
};
