#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QMouseEvent;
class QWidget;

// Qt may leave a widget without its under-mouse state, or send it a Leave, while the cursor still
// rests on it (a popup closing, a window re-parenting, a hidden sibling); hover looks then stick in
// the wrong state. Fed with every mouse move delivered to one of the program's windows, this object
// follows the widget under the mouse and restores Enter and the under-mouse state where Qt lost them.
class HoverLeaveWorkaround : public QObject
{
    Q_OBJECT

public:
    explicit HoverLeaveWorkaround(QObject *parent = nullptr);
    ~HoverLeaveWorkaround() override;

    // A mouse move delivered to receiver, with a whole local position.
    void feed(QObject *receiver, QMouseEvent *event);
    // The widget under the last position seen inside a window, else under Qt's last cursor position.
    QWidget *widgetUnderCursor() const;
    // The program took the hover look from a widget the cursor still rests on (a menu's keys moving
    // the highlight away): its Leave is not one to undo, and the cursor's next move over the widget
    // brings Enter back.
    void leftOnPurpose(QWidget *widget);

    bool isInside() const { return m_inside; }
    QWidget *trackedWidget() const { return m_tracked.data(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void track(QWidget *widget);
    void forget();
    void recheck();

    bool m_inside = false;
    QPoint m_lastGlobal{-1, -1};
    QPointer<QWidget> m_tracked;
    QPointer<QWidget> m_pending;
    QTimer m_recheck;
};
