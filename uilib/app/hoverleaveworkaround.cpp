/*
 * Tracks the widget under the mouse by acting as its event filter, and repairs its under-mouse
 * state. On a window's mouse move, feed() compares the widget at that position with the tracked
 * one and sends the Enter or Leave that is missing. Between moves, eventFilter() notices a Leave
 * and recheck() undoes it if the cursor is still there.
 */
#include "uilib/app/hoverleaveworkaround.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <private/qapplication_p.h>
#include <private/qguiapplication_p.h>

HoverLeaveWorkaround::HoverLeaveWorkaround(QObject *parent)
    : QObject(parent)
{
    m_recheck.setSingleShot(true);
    m_recheck.setInterval(0);
    connect(&m_recheck, &QTimer::timeout, this, &HoverLeaveWorkaround::recheck);
}

HoverLeaveWorkaround::~HoverLeaveWorkaround()
{
    if (m_tracked)
        m_tracked->removeEventFilter(this);
}

void HoverLeaveWorkaround::feed(QObject *receiver, QMouseEvent *event)
{
    // Moves are handled at window level only: one delivered to a widget is ignored, and a receiver
    // of any other kind ends the tracking.
    auto *window = receiver && receiver->isWindowType() ? static_cast<QWindow *>(receiver) : nullptr;
    if (!window) {
        if (receiver && receiver->isWidgetType())
            return;
        forget();
        return;
    }
    m_inside = true;
    m_lastGlobal = window->mapToGlobal(event->localPos().toPoint());

    QWidget *widget = event->type() == QEvent::NonClientAreaMouseMove ? nullptr : QApplication::widgetAt(m_lastGlobal);
    const bool enter = widget && widget->isVisible() && !widget->testAttribute(Qt::WA_UnderMouse);
    // Moving into a child of the tracked widget is no leave, since the cursor is still within the
    // parent.
    const bool leave = widget != m_tracked && m_tracked && m_tracked->testAttribute(Qt::WA_UnderMouse) &&
                       !(widget && m_tracked->isAncestorOf(widget));
    QWidget *leaving = leave ? m_tracked.data() : nullptr;
    if (widget != m_tracked) {
        if (m_tracked)
            m_tracked->removeEventFilter(this);
        if (widget)
            widget->installEventFilter(this);
    }
    if (enter || leave) {
        if (leaving)
            leaving->setAttribute(Qt::WA_UnderMouse, false);
        if (enter)
            widget->setAttribute(Qt::WA_UnderMouse, true);
        // The old widget's filter is already removed here, so the Leave sent to it starts no
        // recheck.
        QApplicationPrivate::dispatchEnterLeave(enter ? widget : nullptr, leaving,
                                                QGuiApplicationPrivate::lastCursorPosition);
    }
    m_tracked = widget;
}

void HoverLeaveWorkaround::forget()
{
    m_inside = false;
    m_lastGlobal = QPoint(-1, -1);
    if (m_tracked)
        m_tracked->removeEventFilter(this);
    m_tracked = nullptr;
}

void HoverLeaveWorkaround::leftOnPurpose(QWidget *widget)
{
    // Cancels a recheck already queued, which would bring the hover look straight back.
    if (widget && m_pending == widget) {
        m_pending = nullptr;
        m_recheck.stop();
    }
    if (widget && m_tracked == widget) {
        widget->removeEventFilter(this);
        m_tracked = nullptr;
    }
}

QWidget *HoverLeaveWorkaround::widgetUnderCursor() const
{
    if (m_inside)
        return QApplication::widgetAt(m_lastGlobal);
    return QApplication::widgetAt(QGuiApplicationPrivate::lastCursorPosition.toPoint());
}

bool HoverLeaveWorkaround::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tracked)
        return false;
    if (event->type() == QEvent::Leave) {
        m_pending = m_tracked;
        // Deferred to the event loop, so that the state is judged after the present event has been
        // handled.
        m_recheck.start();
    } else if (event->type() == QEvent::Hide) {
        // Cleared here so that the widget does not still count as hovered when it is shown again.
        m_tracked->setAttribute(Qt::WA_UnderMouse, false);
        m_tracked->removeEventFilter(this);
        m_tracked = nullptr;
    }
    return false;
}

void HoverLeaveWorkaround::recheck()
{
    QWidget *widget = m_pending.data();
    m_pending = nullptr;
    // There is nothing to undo if the widget is gone, tracking has moved on or the under-mouse
    // state is already back.
    if (!widget || widget != m_tracked || widget->testAttribute(Qt::WA_UnderMouse))
        return;
    // A Leave that the cursor did not make: the widget is still under it.
    if (!widget->rect().contains(widget->mapFromGlobal(QCursor::pos())))
        return;
    widget->setAttribute(Qt::WA_UnderMouse, true);
    QApplicationPrivate::dispatchEnterLeave(widget, nullptr, QGuiApplicationPrivate::lastCursorPosition);
}
