/*
 * Handles the ChildAdded event of the watched widget: a new child widget loses its native shadow
 * at once. The style sheet waits for the next turn of the event loop, and comes from the palette
 * that is current then.
 */
#include "uilib/style/cmenudraw.h"

#include "uilib/style/cpalette.h"

#include <QChildEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

CMenuDraw::CMenuDraw(QWidget *widget, int styleType)
    : QObject(widget)
    , m_styleType(styleType)
{
    if (widget)
        widget->installEventFilter(this);
}

bool CMenuDraw::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ChildAdded)
        return QObject::eventFilter(watched, event);
    auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
    if (!child)
        return false;
    if (!child->windowFlags().testFlag(Qt::NoDropShadowWindowHint))
        child->setWindowFlag(Qt::NoDropShadowWindowHint, true);
    // A menu reported here is still inside its constructor: style it once it is complete.
    const QPointer<QWidget> guarded(child);
    const int styleType = m_styleType;
    // With this object as the timer's context, a pending call is dropped if the object dies first.
    QTimer::singleShot(0, this, [guarded, styleType] {
        if (auto *menu = qobject_cast<QMenu *>(guarded.data()))
            Cpalette::current()->applyStyleSheet(menu, styleType);
    });
    return false;
}
