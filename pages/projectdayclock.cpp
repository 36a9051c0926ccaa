/*
 * Turns moments into calendar days of a zone fixed at construction.
 */
#include "pages/projectdayclock.h"

ProjectDayClock::ProjectDayClock()
    : m_now([] { return QDateTime::currentDateTimeUtc(); })
    , m_zone(QTimeZone::systemTimeZone())
{
}

ProjectDayClock::ProjectDayClock(Now now, const QTimeZone &zone)
    : m_now(std::move(now))
    , m_zone(zone)
{
}

QDateTime ProjectDayClock::now() const
{
    // Calling an empty std::function would throw.
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

QDate ProjectDayClock::localDay(const QDateTime &time) const
{
    if (!time.isValid())
        return QDate();
    // Convert before taking the date: 23:30 UTC on 1 May is already 2 May at UTC+2.
    return time.toTimeZone(m_zone).date();
}

QDate ProjectDayClock::today() const
{
    return localDay(now());
}
