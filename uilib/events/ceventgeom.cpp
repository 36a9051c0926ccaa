/*
 * Filters the events of a widget and, in the two wider frames, of its window, and passes them to
 * check functions. Each of these compares the present state with the last one it stored and emits
 * only on a difference, so several events for one change give one signal. A change of parent also
 * moves the filter to the new window.
 */
#include "uilib/events/ceventgeom.h"

#include <QEvent>
#include <QWidget>

CEventGeom::CEventGeom(QWidget *widget, int frame)
    : QObject(widget)
    , m_frame(frame)
    , m_widget(widget)
{
    if (!widget)
        return;
    widget->installEventFilter(this);
    m_lastVisible = widget->isVisible();
    m_lastParent = widget->parentWidget();
    watchWindow();
}

CEventGeom::~CEventGeom()
{
    // The widget is the parent and outlives this object; the window may have gone before.
    if (m_window && m_widget && m_widget->window() == m_window)
        m_window->removeEventFilter(this);
}

void CEventGeom::watchWindow()
{
    // The geometry in the parent does not depend on the window, so no filter is needed there.
    if (m_frame == InParent) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = nullptr;
        return;
    }
    QWidget *window = m_widget->window();
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    // A widget that is its own window already has the filter, so m_window stays null.
    if (window && window != m_widget) {
        m_window = window;
        window->installEventFilter(this);
    }
}

void CEventGeom::checkVisibility()
{
    const bool visible = m_widget->isVisible();
    if (visible == m_lastVisible)
        return;
    // Stored before the signal, so that a check set off by a receiver does not report the same
    // change again.
    m_lastVisible = visible;
    Q_EMIT visibilityChanged(visible);
}

void CEventGeom::checkParent()
{
    QWidget *parent = m_widget->parentWidget();
    if (parent == m_lastParent)
        return;
    m_lastParent = parent;
    Q_EMIT parentWidgetChanged(parent);
}

void CEventGeom::checkGeometry()
{
    switch (m_frame) {
    case InParent: {
        const QRect geometry = m_widget->geometry();
        if (geometry != m_lastGeometry) {
            m_lastGeometry = geometry;
            Q_EMIT geometryChanged(geometry);
        }
        break;
    }
    case InWindow: {
        // A child at (10, 20) in a panel that lies at (100, 50) in the window is reported at (110,
        // 70). A window is its own frame, so its rectangle starts at (0, 0).
        const QRect rect = m_widget->isWindow()
                               ? m_widget->rect()
                               : QRect(m_widget->mapTo(m_widget->window(), QPoint(0, 0)), m_widget->size());
        if (rect != m_lastWindowRect) {
            m_lastWindowRect = rect;
            Q_EMIT windowGeometryChanged(rect);
        }
        break;
    }
    case OnScreen: {
        const QRect rect =
            m_widget->isWindow() ? m_widget->geometry() : QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
        if (rect != m_lastScreenRect) {
            m_lastScreenRect = rect;
            Q_EMIT screenGeometryChanged(rect);
        }
        break;
    }
    default:
        break;
    }
}

bool CEventGeom::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_widget || (watched != m_widget && watched != m_window))
        return false;
    switch (event->type()) {
    case QEvent::Hide:
        checkVisibility();
        break;
    case QEvent::ParentChange:
    case QEvent::WinIdChange:
        checkParent();
        // Runs before the geometry check, so that the new window is already being watched when the
        // rectangle is measured in it.
        watchWindow();
        checkVisibility();
        checkGeometry();
        break;
    case QEvent::Show:
    case QEvent::ShowToParent:
        checkVisibility();
        // Catches moves and resizes made while the widget was hidden, for which Qt holds the
        // events back until it is shown.
        checkGeometry();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        checkGeometry();
        break;
    case QEvent::WindowStateChange:
        if (watched == m_window)
            checkGeometry();
        break;
    default:
        break;
    }
    return false;
}
