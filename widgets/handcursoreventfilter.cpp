/*
 * Hover changes of the watched widget and switches of the active flag both end in refreshCursor,
 * which picks the window's cursor from that flag, the held mouse buttons and the pointer's
 * position. The flag m_cursorSet records that a cursor was put on the window, so one is taken off
 * only after that.
 */
#include "widgets/handcursoreventfilter.h"

#include "storage/customcursor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

HandCursorEventFilter::HandCursorEventFilter(QWidget *watched)
    : QObject(watched)
    , m_watched(watched)
{
    if (watched)
        watched->installEventFilter(this);
}

void HandCursorEventFilter::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    refreshCursor();
}

bool HandCursorEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watched && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave))
        refreshCursor();
    // Only listens: the event still goes on to the widget.
    return false;
}

void HandCursorEventFilter::refreshCursor()
{
    if (!m_watched)
        return;
    QWidget *window = m_watched->window();
    if (m_active) {
        window->setCursor(customCursor(ClosedHandCursor));
        m_cursorSet = true;
        return;
    }
    // A drag that left the widget with a button still held keeps its cursor until it ends.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    if (!m_watched->underMouse()) {
        if (m_cursorSet) {
            window->unsetCursor();
            m_cursorSet = false;
        }
        return;
    }
    window->setCursor(customCursor(OpenHandCursor));
    m_cursorSet = true;
}
