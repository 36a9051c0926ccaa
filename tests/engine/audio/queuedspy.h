#pragma once

#include "tests/support/privatepulseserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariant>

namespace kvtest {

// Records a signal that the sound classes emit on the sound server's or a sound thread's own
// thread. QSignalSpy records in the emitting thread while the test reads on its own, unordered; this
// spy takes each emission through a queued call, so that everything it holds was written on the
// test's thread, and a wait ends only when the count it waits for has come.
class QueuedSpy : public QObject
{
public:
    template<typename Sender, typename... Args> QueuedSpy(const Sender *sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, this,
            [this](Args... args) { m_calls.append(QList<QVariant>{QVariant::fromValue(args)...}); },
            Qt::QueuedConnection);
    }

    int count() const { return m_calls.size(); }
    const QList<QVariant> &first() const { return m_calls.first(); }
    const QList<QVariant> &last() const { return m_calls.last(); }
    QList<QVariant> takeFirst() { return m_calls.takeFirst(); }
    void clear() { m_calls.clear(); }

    // Processes the test thread's events until `wanted` emissions were recorded, at most for the bound.
    bool waitForCount(int wanted, int timeoutMs = SoundEventWaitMs)
    {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(timeoutMs);
        while (count() < wanted) {
            if (!deadline.isActive())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

private:
    QList<QList<QVariant>> m_calls;
};

} // namespace kvtest
