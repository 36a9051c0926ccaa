/*
 * Installs one event filter on the watched object and on each tracked widget, and translates what
 * arrives into signals. The flags decide once, in the constructor, which event types are followed;
 * setWatched() can then move the filter to another object, dropping all earlier tracking first.
 * Child events keep the tracked set current, and enter and leave events are reported for its
 * members.
 */
#include "uilib/events/ceventchildren.h"

#include <QChildEvent>
#include <QWidget>

CEventChildren::CEventChildren(int flags, QObject *watched, QObject *parent)
    : QObject(parent)
    , m_flags(flags)
{
    // Enter and leave need the child events too, since a child added later must be tracked first.
    // With no watch flag the list stays empty and setWatched() installs nothing.
    if (flags & (WatchAdded | WatchRemoved | WatchEnter | WatchLeave))
        m_followedTypes << QEvent::ChildAdded << QEvent::ChildRemoved;
    if (flags & (WatchEnter | WatchLeave))
        m_followedTypes << QEvent::Enter << QEvent::Leave;
    setWatched(watched);
}

CEventChildren::~CEventChildren()
{
    forgetWatched();
}

void CEventChildren::forgetWatched()
{
    if (m_watched)
        m_watched->removeEventFilter(this);
    for (const QPointer<QWidget> &widget : qAsConst(m_tracked)) {
        // The guard is null for a widget that has died, though its key is still in the hash.
        if (widget)
            widget->removeEventFilter(this);
    }
    m_tracked.clear();
    m_watched = nullptr;
}

void CEventChildren::setWatched(QObject *watched)
{
    forgetWatched();
    if (m_followedTypes.isEmpty() || !watched)
        return;
    m_watched = watched;
    watched->installEventFilter(this);
    if (m_flags & Recursive) {
        const auto descendants = watched->findChildren<QWidget *>();
        for (QWidget *widget : descendants)
            track(widget);
    }
}

void CEventChildren::track(QWidget *widget)
{
    m_tracked.insert(widget, widget);
    // Tracking a widget twice is harmless: Qt keeps a filter object installed only once.
    widget->installEventFilter(this);
}

bool CEventChildren::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_followedTypes.contains(event->type()))
        return false;

    QWidget *trackedWidget = nullptr;
    if (watched->isWidgetType() && m_tracked.contains(static_cast<QWidget *>(watched)))
        trackedWidget = static_cast<QWidget *>(watched);

    if (trackedWidget && event->type() == QEvent::Enter) {
        Q_EMIT childWidgetEntered(trackedWidget);
        return false;
    }
    if (trackedWidget && event->type() == QEvent::Leave) {
        Q_EMIT childWidgetLeaved(trackedWidget);
        return false;
    }

    // Without Recursive, only the watched object's own child events count.
    if (watched != m_watched && !(trackedWidget && (m_flags & Recursive)))
        return false;
    if (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved)
        return false;
    QObject *child = static_cast<QChildEvent *>(event)->child();
    QWidget *widget = static_cast<QWidget *>(child);
    if (event->type() == QEvent::ChildAdded) {
        if (!child->isWidgetType())
            return false;
        // The child's constructor may still be running, so receivers can rely on no more than a
        // QWidget.
        track(widget);
        Q_EMIT childWidgetAdded(widget);
        return false;
    }
    // A child removed by its destruction is no longer a widget by then: the tracked set remembers it.
    if (!child->isWidgetType() && !m_tracked.contains(widget))
        return false;
    m_tracked.remove(widget);
    child->removeEventFilter(this);
    // During destruction the pointer serves only to identify the child.
    Q_EMIT childWidgetRemoved(widget);
    return false;
}
