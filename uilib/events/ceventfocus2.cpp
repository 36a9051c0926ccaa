#include "uilib/events/ceventfocus2.h"

#include "uilib/events/ceventmouse.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

// The press arrives in the screen's device pixels; the widget test needs Qt's logical coordinates.
QPoint toLogical(const QPoint &devicePosition)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const double ratio = screen->devicePixelRatio();
        const QPointF origin = logical.topLeft();
        const QPointF candidate = origin + (QPointF(devicePosition) - origin) / ratio;
        if (logical.contains(candidate.toPoint()))
            return QPoint(int(std::lround(candidate.x())), int(std::lround(candidate.y())));
    }
    return devicePosition;
}

} // namespace

CEventFocus2::CEventFocus2(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
}

CEventFocus2::~CEventFocus2() = default;

bool CEventFocus2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_widget)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // Focus is usually lost in reaction to this very listener's press signal: it goes once the
        // signal has returned, and hears nothing more until then.
        if (m_mouse) {
            m_mouse->disconnect(this);
            m_mouse->deleteLater();
            m_mouse = nullptr;
        }
    } else if (event->type() == QEvent::FocusIn && !m_mouse) {
        m_mouse = new CEventMouse(this);
        connect(m_mouse.data(), &CEventMouse::mousePressed, this,
                [this](const QPoint &position, Qt::MouseButton) { onPressed(position); });
    }
    return false;
}

void CEventFocus2::onPressed(const QPoint &devicePosition)
{
    if (!m_widget)
        return;
    if (!m_widget->rect().contains(m_widget->mapFromGlobal(toLogical(devicePosition))))
        m_widget->clearFocus();
}
