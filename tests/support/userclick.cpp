/*
 * Sends a widget the events of a left click at its centre. sendEvent delivers each one directly,
 * so their handlers have run when userClick returns.
 */
#include "tests/support/userclick.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kvtest {

void userClick(QWidget *button)
{
    const QPoint at = button->rect().center();
    // underMouse() reads this attribute, so it already holds when the enter event arrives.
    button->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(at, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &enter);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
}

} // namespace kvtest
