#pragma once

#include "uilib/paint/cstatecolors.h"

#include <QWidget>

class CEventMouse;
class Player;
class PopupOverlay;
class QTimer;

// The preview on a whole screen: a frameless black window that borrows the player's picture and
// toolbar while it is shown and gives them back, in their places and with their margins, when it
// closes; a placeholder of the same size keeps the main window's shape meanwhile. The toolbar floats
// over the bottom of the picture and hides 2.5 s after the mouse last moved. Only the keys or the
// button leave it; a close from the window manager is refused. GUI thread only.
class FullscreenContainer : public QWidget
{
    Q_OBJECT

public:
    explicit FullscreenContainer(Player *player);
    ~FullscreenContainer() override;

    void toggle();

    QTimer *hideTimer() const;
    PopupOverlay *hintOverlay() const;
    QWidget *placeholder() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Private;
    Private *d;
};
