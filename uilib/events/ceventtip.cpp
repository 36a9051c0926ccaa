/*
 * Turns a tool-tip request into a call of the stored function with the cursor position, then shows
 * or hides the tip.
 */
#include "uilib/events/ceventtip.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

CEventTip::CEventTip(QWidget *widget, TextAt textAt)
    : QObject(widget)
    , m_textAt(std::move(textAt))
{
}

CEventTip::~CEventTip() = default;

bool CEventTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QString text = m_textAt ? m_textAt(help->pos()) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget *>(parent()));
    // Consumes the event, so the widget's own tool-tip handling does not run on top of this one.
    return true;
}
