#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <functional>

// Announces each change of day, a minute after local midnight (00:01), so that day-grouped views
// (projects by date, "today" labels) can regroup. The clock is injectable for tests.
class CDayChangeTimer : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    explicit CDayChangeTimer(QObject *parent = nullptr, Clock clock = Clock());
    ~CDayChangeTimer() override;

    // Milliseconds from now to 00:01:00 of the next local day.
    static qint64 msUntilNextDayChange(const QDateTime &now);
    int remainingMs() const { return m_timer->remainingTime(); }

Q_SIGNALS:
    void currentDayChanged();

private:
    void arm();
    void fire();

    Clock m_clock;
    QTimer *m_timer = nullptr;
};
