#pragma once

#include <QMetaType>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <limits>

class QDataStream;
class QDebug;

// Media time: a signed count of 100-nanosecond ticks, the one unit every layer shares (document,
// player, engine). The smallest 64-bit value means "not set"; the binary arithmetic operators and
// unary minus pass it on so a missing position never turns into a plausible number. The compound
// += and -= deliberately do not test for it: they are used in tight accumulation loops on values
// already known to be set.
class Time
{
public:
    static constexpr qint64 TicksPerMsec = 10000;
    static constexpr qint64 TicksPerSecond = 10000000;
    static constexpr qint64 TicksPerMinute = 600000000;
    static constexpr qint64 TicksPerHour = 36000000000;
    static constexpr qint64 MsecsPerDay = 86400000;
    static constexpr qint64 InvalidTicks = std::numeric_limits<qint64>::min();

    constexpr Time() noexcept = default;
    constexpr explicit Time(qint64 ticks) noexcept
        : m_ticks(ticks)
    {
    }

    static constexpr Time invalid() noexcept { return Time(InvalidTicks); }
    // No test for the invalid value or overflow: callers pass real lengths.
    static constexpr Time fromMsecs(qint64 msecs) noexcept { return Time(msecs * TicksPerMsec); }
    static Time fromQTime(const QTime &time);

    constexpr qint64 ticks() const noexcept { return m_ticks; }
    constexpr bool isValid() const noexcept { return m_ticks != InvalidTicks; }
    constexpr bool isZero() const noexcept { return m_ticks == 0; }
    qint64 toMsecs() const noexcept;
    QTime toQTime() const;
    QString toString() const;

    Time negated() const noexcept;
    Time operator-() const noexcept { return negated(); }
    Time operator+(const Time &other) const noexcept;
    Time operator-(const Time &other) const noexcept;
    Time operator*(double factor) const noexcept;
    Time operator/(double divisor) const noexcept;

    Time &operator+=(const Time &other) noexcept
    {
        m_ticks += other.m_ticks;
        return *this;
    }
    Time &operator-=(const Time &other) noexcept
    {
        m_ticks -= other.m_ticks;
        return *this;
    }

    constexpr bool operator==(const Time &other) const noexcept { return m_ticks == other.m_ticks; }
    constexpr bool operator!=(const Time &other) const noexcept { return m_ticks != other.m_ticks; }
    constexpr bool operator<(const Time &other) const noexcept { return m_ticks < other.m_ticks; }
    constexpr bool operator<=(const Time &other) const noexcept { return m_ticks <= other.m_ticks; }
    constexpr bool operator>(const Time &other) const noexcept { return m_ticks > other.m_ticks; }
    constexpr bool operator>=(const Time &other) const noexcept { return m_ticks >= other.m_ticks; }

private:
    qint64 m_ticks = 0;
};

Q_DECLARE_TYPEINFO(Time, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Time)

QDataStream &operator<<(QDataStream &stream, const Time &time);
QDataStream &operator>>(QDataStream &stream, Time &time);
QDebug operator<<(QDebug debug, const Time &time);
