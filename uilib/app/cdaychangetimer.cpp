/*
 * Reports the day change with a single-shot timer that is armed again after each firing. The delay
 * is computed from the clock anew each time, so lateness does not add up from day to day.
 */
#include "uilib/app/cdaychangetimer.h"

#include <algorithm>
#include <limits>

CDayChangeTimer::CDayChangeTimer(QObject *parent, Clock clock)
    : QObject(parent)
    , m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); }))
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CDayChangeTimer::fire);
    arm();
}

CDayChangeTimer::~CDayChangeTimer() = default;

qint64 CDayChangeTimer::msUntilNextDayChange(const QDateTime &now)
{
    // At 23:59:00 this yields 120000 ms.
    const QDateTime next(now.date().addDays(1), QTime(0, 1), now.timeSpec());
    return std::max<qint64>(0, now.msecsTo(next));
}

void CDayChangeTimer::arm()
{
    const qint64 interval = msUntilNextDayChange(m_clock());
    m_timer->start(int(std::min<qint64>(interval, std::numeric_limits<int>::max())));
}

void CDayChangeTimer::fire()
{
    emit currentDayChanged();
    arm();
}
