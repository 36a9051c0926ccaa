#pragma once
// Watches the GUI thread's event loop with a 10 ms timer and keeps the longest gap between two of its
// ticks, and how many ticks there were. A gap counts the time the thread ran or waited, not the time
// it stood ready while other programs had the processors (the kernel's schedstat of the thread): on
// a loaded machine the scheduler's delay is the machine's, a stall of the event loop is the code's.
// Header only.
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace kvtest {

class EventLoopStallWatch
{
public:
    static constexpr int TickMs = 10;

    EventLoopStallWatch()
    {
        m_beat.setInterval(TickMs);
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            m_longestGapMs = std::max(m_longestGapMs, gapMs());
            ++m_ticks;
            restartGap();
        });
    }

    void start()
    {
        restartGap();
        m_beat.start();
    }
    void stop()
    {
        if (!m_beat.isActive())
            return;
        m_longestGapMs = std::max(m_longestGapMs, gapMs());
        m_beat.stop();
    }
    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }

private:
    // Nanoseconds the calling thread has stood ready to run while others had the processors.
    static qint64 queuedNs()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }
    qint64 gapMs() const { return (m_sinceTick.nsecsElapsed() - (queuedNs() - m_queuedAtTickNs)) / 1000000; }
    void restartGap()
    {
        m_queuedAtTickNs = queuedNs();
        m_sinceTick.restart();
    }

    QTimer m_beat;
    QElapsedTimer m_sinceTick;
    qint64 m_queuedAtTickNs = 0;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};

} // namespace kvtest
