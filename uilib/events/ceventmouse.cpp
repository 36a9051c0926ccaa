#include "uilib/events/ceventmouse.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QVector>
#include <QWindow>

#include <cmath>
#include <memory>

namespace {

// Logical global coordinates to the screen's device pixels: the screen keeps its origin, distances
// from it scale by its pixel ratio.
QPoint toDevicePixels(const QPointF &global, const QWindow *window)
{
    QScreen *screen = QGuiApplication::screenAt(global.toPoint());
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        return global.toPoint();
    const QPointF origin = screen->geometry().topLeft();
    const QPointF device = origin + (global - origin) * screen->devicePixelRatio();
    return QPoint(int(std::lround(device.x())), int(std::lround(device.y())));
}

Qt::MouseButton reportedButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
    case Qt::RightButton:
    case Qt::MiddleButton:
        return button;
    default:
        return Qt::NoButton;
    }
}

} // namespace

// Every mouse event from the system reaches a window first; watching only those sees each input once,
// however far the widget event then propagates.
class CEventMouseFilter : public QObject
{
public:
    static CEventMouseFilter *instance() { return s_instance.get(); }

    static bool registerListener(CEventMouse *listener)
    {
        if (!qApp || QThread::currentThread() != qApp->thread())
            return false;
        if (!s_instance) {
            s_instance.reset(new CEventMouseFilter);
            qApp->installEventFilter(s_instance.get());
        }
        s_instance->m_listeners.append(listener);
        return true;
    }

    static void unregisterListener(CEventMouse *listener)
    {
        if (!s_instance)
            return;
        s_instance->m_listeners.removeOne(listener);
        // The last listener may go in reaction to a broadcast: the filter then outlives it until the
        // broadcast has ended.
        if (s_instance->m_listeners.isEmpty() && s_instance->m_broadcastDepth == 0)
            s_instance.reset();
    }

    ~CEventMouseFilter() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
            onPress(static_cast<QWindow *>(watched), static_cast<QMouseEvent *>(event));
            break;
        case QEvent::MouseMove:
            onMove(static_cast<QWindow *>(watched), static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Press
    {
        bool valid = false;
        Qt::MouseButton button = Qt::NoButton;
        ulong timestampMs = 0;
        QPoint position;
    };

    // The second press of a double click (same button, soon enough, close enough) is the double
    // click itself, which is not reported; a third press starts afresh.
    bool completesDoubleClick(Qt::MouseButton button, ulong timestampMs, const QPoint &position)
    {
        const QStyleHints *hints = QGuiApplication::styleHints();
        const int distance = hints->mouseDoubleClickDistance();
        const bool doubleClick = m_lastPress.valid && m_lastPress.button == button &&
                                 timestampMs - m_lastPress.timestampMs < ulong(hints->mouseDoubleClickInterval()) &&
                                 std::abs(position.x() - m_lastPress.position.x()) <= distance &&
                                 std::abs(position.y() - m_lastPress.position.y()) <= distance;
        if (doubleClick)
            m_lastPress.valid = false;
        else
            m_lastPress = {true, button, timestampMs, position};
        return doubleClick;
    }

    void onPress(QWindow *window, QMouseEvent *event)
    {
        const Qt::MouseButton button = reportedButton(event->button());
        if (button == Qt::NoButton)
            return;
        const QPoint position = toDevicePixels(event->screenPos(), window);
        if (completesDoubleClick(button, event->timestamp(), position))
            return;
        broadcast([&](CEventMouse *listener) { Q_EMIT listener->mousePressed(position, button); });
    }

    void onMove(QWindow *window, QMouseEvent *event)
    {
        const QPoint position = toDevicePixels(event->screenPos(), window);
        if (m_hasLastMove && position == m_lastMove)
            return;
        m_hasLastMove = true;
        m_lastMove = position;
        broadcast([&](CEventMouse *listener) { Q_EMIT listener->mouseMoved(position); });
    }

    // A listener's reaction may delete other listeners (a focus change that drops another edit's
    // watcher): the broadcast goes through guarded pointers taken before the first signal.
    template<typename Emit> void broadcast(Emit emitTo)
    {
        QVector<QPointer<CEventMouse>> listeners;
        listeners.reserve(m_listeners.size());
        for (CEventMouse *listener : qAsConst(m_listeners))
            listeners.append(listener);
        ++m_broadcastDepth;
        for (const QPointer<CEventMouse> &listener : qAsConst(listeners)) {
            if (listener)
                emitTo(listener.data());
        }
        --m_broadcastDepth;
        if (m_broadcastDepth == 0 && m_listeners.isEmpty())
            s_instance.reset(); // deletes this object: nothing may follow
    }

    static std::unique_ptr<CEventMouseFilter> s_instance;
    QList<CEventMouse *> m_listeners;
    bool m_hasLastMove = false;
    QPoint m_lastMove;
    Press m_lastPress;
    int m_broadcastDepth = 0;
};

std::unique_ptr<CEventMouseFilter> CEventMouseFilter::s_instance;

CEventMouse::CEventMouse(QObject *parent)
    : QObject(parent)
{
    CEventMouseFilter::registerListener(this);
}

CEventMouse::~CEventMouse()
{
    CEventMouseFilter::unregisterListener(this);
}
