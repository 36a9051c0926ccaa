#pragma once

#include "uilib/windows/cwindow.h"

#include <QVector>

// A window of the popup kind: drop-down panels, menus and pop-up editors. Qt gives a popup every mouse
// event while it is open and closes it on a press outside; this refines that. A press outside goes
// first to a widget holding the mouse grab, then to the pass-through widgets (typically the button
// that opened the popup, so a second click on it reaches it); a press on the caption or border of
// another library window closes the popups only after that window got the press, so it can still be
// dragged; and every button pressed through the popup is released on its receiver when the popup
// hides.
class CWindowPopup : public CWindow
{
    Q_OBJECT

public:
    static constexpr int kPopupOption = 0x40;

    CWindowPopup(int styleType, int options, QWidget *parent = nullptr, int shadowType = Default,
                 bool skipStyle = false);
    CWindowPopup(int options, QWidget *parent, int shadowType = Default, bool skipStyle = false);
    ~CWindowPopup() override;

    // A widget may be added more than once; each removal takes one entry.
    void addPassThroughWidget(QWidget *widget);
    void removePassThroughWidget(QWidget *widget);

    // The receiver of the forwarded mouse events now, and the buttons pressed through the popup that
    // it has not seen released.
    QObject *forwardTarget() const;
    QVector<Qt::MouseButton> pendingButtons() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    class Private;
    Private *d;
};

// Closes the active popup again and again until none is left (at most 1024 times).
void closeAllPopups();
