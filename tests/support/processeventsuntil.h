#pragma once
// Turns the GUI thread's event loop until the condition holds or the time limit passes; says which.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace kvtest {

template<typename Condition> bool processEventsUntil(Condition condition, int timeoutMs = 20000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace kvtest
