/*
 * Turns a widget's events into signals, some in event() itself and some in the handlers that
 * QWidget::event() calls. A subclass that overrides one of these functions has to call this
 * class's version, or the matching signals stop.
 */
#include "uilib/widgets/cwidgetbase.h"

#include <QFocusEvent>
#include <QMoveEvent>

CWidgetBase::CWidgetBase(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags)
{
}

bool CWidgetBase::event(QEvent *event)
{
    // QWidget handles the event first, so the signals below go out after its own processing.
    const bool result = QWidget::event(event);
    switch (event->type()) {
    // Comes when the widget itself is shown, even if its parent is still hidden and no Show event
    // follows yet.
    case QEvent::ShowToParent:
        emit visibilityToParentChanged(true);
        emit showedToParent();
        break;
    case QEvent::HideToParent:
        emit visibilityToParentChanged(false);
        emit hidedToParent();
        break;
    case QEvent::EnabledChange:
        emit enabledChanged(isEnabled());
        break;
    case QEvent::FocusIn:
        emit focused(static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        emit focusLost();
        break;
    default:
        break;
    }
    return result;
}

void CWidgetBase::moveEvent(QMoveEvent *event)
{
    emit moved(event->pos());
    emit geometryChanged(geometry());
}

// A setGeometry() that both moves and resizes a visible widget emits geometryChanged() twice, once
// from each handler.
void CWidgetBase::resizeEvent(QResizeEvent *)
{
    emit resized(size());
    emit geometryChanged(geometry());
}

void CWidgetBase::showEvent(QShowEvent *)
{
    emit visibilityChanged(true);
    emit showed();
}

void CWidgetBase::hideEvent(QHideEvent *)
{
    emit visibilityChanged(false);
    emit hided();
}
