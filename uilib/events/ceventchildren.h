#pragma once

#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>

class QWidget;

// Turns the child events of one object into signals: child widgets added and removed and, for the
// widgets it tracks, the mouse entering and leaving them. With Recursive, the whole widget subtree is
// tracked, including widgets added to tracked children later. It never consumes an event.
//
// Any of the four watch flags follows additions and removals; the enter and leave flags also follow
// the mouse. The flags do not filter the signals further.
class CEventChildren : public QObject
{
    Q_OBJECT

public:
    enum Flag { WatchAdded = 1, WatchRemoved = 2, WatchEnter = 4, WatchLeave = 8, Recursive = 4096 };
    Q_ENUM(Flag)

    CEventChildren(int flags, QObject *watched, QObject *parent = nullptr);
    ~CEventChildren() override;

    void setWatched(QObject *watched);
    QObject *watched() const { return m_watched; }

Q_SIGNALS:
    void childWidgetAdded(QWidget *child);
    void childWidgetEntered(QWidget *child);
    void childWidgetLeaved(QWidget *child);
    void childWidgetRemoved(QWidget *child);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void forgetWatched();
    void track(QWidget *widget);

    int m_flags = 0;
    QVector<QEvent::Type> m_followedTypes;
    QPointer<QObject> m_watched;
    // Guarded: a tracked widget may die while its parent is not watched.
    QHash<QWidget *, QPointer<QWidget>> m_tracked;
};
