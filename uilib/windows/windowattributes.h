#pragma once

class QByteArray;
class QWidget;

// Native attributes of a top-level window, on Linux expressed as Qt window flags and attributes (the
// window system reads them when the native window is made or its flags change). Each takes any widget
// and works on its top-level window; a null widget does nothing. A visible window whose flags change is
// shown again, since Qt hides a window while it changes its flags. GUI thread only.

// Raises the window and asks the window system to make it the active one.
void forceForeground(QWidget *widget);
void setStayOnTop(QWidget *widget, bool onTop);
// The window does not take the focus when shown or clicked (notifications, popups over other work).
void setShowWithoutActivating(QWidget *widget, bool withoutActivating);
// A window without a task bar button is a tool window.
void setTaskbarButtonVisible(QWidget *widget, bool visible);
// Starts a user move of a visible window, through its frameless-window integration when it has one.
void startSystemMove(QWidget *widget);
// True when a compositing manager runs on the window system (on X11: the _NET_WM_CM_Sn selection of
// the primary screen has an owner), so translucent windows really show what lies behind them.
bool isCompositionEnabled();
// True for a native event of Qt's event stream after which a compositing manager may have come or
// gone: on X11 the XFixes notice of a new owner of a selection that Qt watches (the compositing
// manager's among them, the clipboard's too).
bool mayChangeComposition(const QByteArray &eventType, const void *message);
