#pragma once
// Watches the GUI thread's event loop with a 10 ms timer and keeps the longest gap between two of its
// ticks, and how many ticks there were. A gap counts the time the thread ran or waited, not the time
// it stood ready while other programs had the processors (the kernel's schedstat of the thread): on
// a loaded machine the scheduler's delay is the machine's, a stall of the event loop is the code's.
// The longest gap is also told as its parts, so that a failure says whether the thread worked (on a
// processor) or waited (blocked in a file, a lock, a sleep). Header only.
#include <QElapsedTimer>
#include <QFile>
#include <QString>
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
            closeGap();
            ++m_ticks;
            restartGap();
        });
    }

    void start()
    {
        restartGap();
        m_beat.start();
    }
    // Counts the gap still open, up to now.
    void stop()
    {
        if (!m_beat.isActive())
            return;
        closeGap();
        m_beat.stop();
    }
    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }
    // "a gap of X ms: Y ms on a processor, Z ms ready, W ms waiting", the wall time of the longest gap
    // and its parts; empty before the first gap.
    QString longestGapParts() const { return m_longestParts; }

private:
    // The calling thread's nanoseconds on a processor and standing ready while others had them.
    struct Clocks
    {
        qint64 runNs = 0;
        qint64 queuedNs = 0;
    };
    static Clocks threadClocks()
    {
        QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stat.open(QIODevice::ReadOnly))
            return {};
        const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
        if (fields.size() < 2)
            return {};
        return {fields.at(0).toLongLong(), fields.at(1).toLongLong()};
    }
    void closeGap()
    {
        const qint64 wallNs = m_sinceTick.nsecsElapsed();
        const Clocks now = threadClocks();
        const qint64 queuedNs = now.queuedNs - m_atTick.queuedNs;
        const qint64 runNs = now.runNs - m_atTick.runNs;
        const qint64 gapMs = (wallNs - queuedNs) / 1000000;
        if (gapMs <= m_longestGapMs && !m_longestParts.isEmpty())
            return;
        m_longestGapMs = std::max(m_longestGapMs, gapMs);
        m_longestParts = QStringLiteral("a gap of %1 ms: %2 ms on a processor, %3 ms ready, %4 ms waiting")
                             .arg(wallNs / 1000000)
                             .arg(runNs / 1000000)
                             .arg(queuedNs / 1000000)
                             .arg(std::max<qint64>(0, wallNs - runNs - queuedNs) / 1000000);
    }
    void restartGap()
    {
        m_atTick = threadClocks();
        m_sinceTick.restart();
    }

    QTimer m_beat;
    QElapsedTimer m_sinceTick;
    Clocks m_atTick;
    qint64 m_longestGapMs = 0;
    QString m_longestParts;
    int m_ticks = 0;
};

} // namespace kvtest
