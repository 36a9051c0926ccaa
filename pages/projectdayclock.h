#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <functional>

// Where the projects page takes "now" and the user's time zone from: projects are grouped by the
// local day of their modification, and a group is called today or yesterday against the local
// date of now. The page and its groups share one clock; tests hand in a clock and a zone of their
// own. GUI thread only.
class ProjectDayClock
{
public:
    using Now = std::function<QDateTime()>;

    // The system clock in the system's time zone.
    ProjectDayClock();
    ProjectDayClock(Now now, const QTimeZone &zone);

    QDateTime now() const;
    QTimeZone zone() const { return m_zone; }
    // The local date of the moment; an invalid time gives an invalid date.
    QDate localDay(const QDateTime &time) const;
    QDate today() const;

private:
    Now m_now;
    QTimeZone m_zone;
};
