/*
 * Times the view's paints and the window's updates by catching each event, sending it again from
 * here and reading the clock around that call. A paint made while recording is appended to paints.
 * The window update that carries it then fills in its shown time.
 */
#include "tests/support/paintlog.h"

#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "tests/support/flashbeep.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

namespace flashbeep {

PaintLog::PaintLog(QWidget *view, playercore *core)
    : m_view(view)
    , m_window(view->window())
    , m_core(core)
{
    view->installEventFilter(this);
    if (m_window != m_view)
        m_window->installEventFilter(this);
}

PaintLog::~PaintLog()
{
    if (m_view)
        m_view->removeEventFilter(this);
    if (m_window && m_window != m_view)
        m_window->removeEventFilter(this);
}

bool PaintLog::eventFilter(QObject *watched, QEvent *event)
{
    // The re-sent event passes through this filter again; the flag lets it go on to the widget
    // instead of recursing without end.
    if (watched == m_view && event->type() == QEvent::Paint && !m_inPaint)
        return paintView(event);
    if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_inUpdate)
        return updateWindow(event);
    return false;
}

// The window paints its dirty widgets and flushes its backing store to the X server within the
// request.
bool PaintLog::updateWindow(QEvent *event)
{
    m_inUpdate = true;
    QCoreApplication::sendEvent(m_window, event);
    m_inUpdate = false;
    const qint64 shown = wallNs();
    // With three paints stamped and two new ones, entries 3 and 4 get this time and m_unshown
    // becomes 5.
    for (; m_unshown < paints.size(); ++m_unshown)
        paints[m_unshown].shownNs = shown;
    // The event was delivered above, so true keeps Qt from delivering it a second time.
    return true;
}

bool PaintLog::paintView(QEvent *event)
{
    const qint64 wall = wallNs();
    const qint64 before = m_core->position();
    // The view's own paint, through the engine, between the two readings of the clock.
    m_inPaint = true;
    QCoreApplication::sendEvent(m_view, event);
    m_inPaint = false;
    if (recording) {
        mediaprocessor *processor = m_core->mediaProcessor();
        const std::shared_ptr<QImage> front = processor->frontFrame();
        const bool white =
            front && !front->isNull() && qGray(front->pixel(front->width() / 2, front->height() / 2)) > 128;
        processor->releaseFrontFrame();
        paints.push_back({wall, before, m_core->position(), processor->presentedPosition(), white});
    }
    return true;
}

} // namespace flashbeep
