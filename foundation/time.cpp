#include "foundation/time.h"

#include <QDataStream>
#include <QDebug>

#include <cmath>

namespace {

// A scaled count that is NaN or does not fit 64 bits has no meaningful value; the invalid value
// says so instead of the undefined behaviour of converting it.
qint64 truncatedTicks(double ticks)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(ticks) || ticks >= limit || ticks < -limit)
        return Time::InvalidTicks;
    return static_cast<qint64>(ticks); // truncates toward zero
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

Time Time::fromQTime(const QTime &time)
{
    if (!time.isValid())
        return Time();
    return fromMsecs(time.msecsSinceStartOfDay());
}

qint64 Time::toMsecs() const noexcept
{
    if (!isValid())
        return InvalidTicks;
    return m_ticks / TicksPerMsec;
}

QTime Time::toQTime() const
{
    if (!isValid())
        return QTime();
    // Only a time of day has a QTime; a negative value or one of a day or more has none.
    const qint64 msecs = m_ticks / TicksPerMsec;
    if (msecs < 0 || msecs >= MsecsPerDay)
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs));
}

QString Time::toString() const
{
    if (!isValid())
        return QStringLiteral("InvalidTime");
    // The invalid value is the only count whose magnitude does not fit, and it is handled above.
    qint64 rest = m_ticks < 0 ? -m_ticks : m_ticks;
    const qint64 hours = rest / TicksPerHour;
    rest %= TicksPerHour;
    const qint64 minutes = rest / TicksPerMinute;
    rest %= TicksPerMinute;
    const qint64 seconds = rest / TicksPerSecond;
    rest %= TicksPerSecond;
    const qint64 msecs = rest / TicksPerMsec;
    const qint64 subMsecTicks = rest % TicksPerMsec;

    QString text;
    if (m_ticks < 0)
        text += QLatin1Char('-');
    if (hours > 0)
        text += QString::number(hours) + QLatin1Char(':');
    text += twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    if (msecs != 0 || subMsecTicks != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(msecs, 3, 10, QLatin1Char('0'));
        if (subMsecTicks != 0)
            text += QStringLiteral("%1").arg(subMsecTicks, 4, 10, QLatin1Char('0'));
    }
    return text;
}

Time Time::negated() const noexcept
{
    return isValid() ? Time(-m_ticks) : invalid();
}

// A sum or difference that does not fit 64 bits (only from damaged project values) has no meaningful
// value either; it becomes the invalid value rather than the undefined behaviour of overflowing.
Time Time::operator+(const Time &other) const noexcept
{
    qint64 sum = 0;
    if (!isValid() || !other.isValid() || __builtin_add_overflow(m_ticks, other.m_ticks, &sum))
        return invalid();
    return Time(sum);
}

Time Time::operator-(const Time &other) const noexcept
{
    qint64 difference = 0;
    if (!isValid() || !other.isValid() || __builtin_sub_overflow(m_ticks, other.m_ticks, &difference))
        return invalid();
    return Time(difference);
}

Time Time::operator*(double factor) const noexcept
{
    if (!isValid())
        return invalid();
    return Time(truncatedTicks(static_cast<double>(m_ticks) * factor));
}

Time Time::operator/(double divisor) const noexcept
{
    if (!isValid())
        return invalid();
    // A speed or scale this close to zero is a "not set" factor, not a request for infinity.
    if (std::fabs(divisor) <= 1e-12)
        return *this;
    return Time(truncatedTicks(static_cast<double>(m_ticks) / divisor));
}

QDataStream &operator<<(QDataStream &stream, const Time &time)
{
    return stream << static_cast<qint64>(time.ticks());
}

QDataStream &operator>>(QDataStream &stream, Time &time)
{
    qint64 ticks = 0;
    stream >> ticks;
    time = Time(ticks);
    return stream;
}

QDebug operator<<(QDebug debug, const Time &time)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << time.toString();
    return debug;
}
