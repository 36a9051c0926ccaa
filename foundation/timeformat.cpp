/*
 * Splits a time into whole days and a time of day, then formats the two together.
 * formatTimeParts() cuts the fraction down to a separate tenths digit, which formatTimeRichText()
 * colours, while formatRoundedTime() rounds to the second instead.
 */
#include "foundation/timeformat.h"

namespace {

QString daysPrefix(qint64 days)
{
    return QStringLiteral("%1 дней").arg(days) + QLatin1Char(' ');
}

// Without days, hours appear only when above zero: 65 s gives "01:05", 3665 s gives "1:01:05". An
// invalid time of day then gives an empty text.
QString clockText(qint64 days, const QTime &timeOfDay)
{
    if (days > 0)
        return daysPrefix(days) + timeOfDay.toString(QStringLiteral("H:mm:ss"));
    return timeOfDay.toString(timeOfDay.hour() > 0 ? QStringLiteral("H:mm:ss") : QStringLiteral("mm:ss"));
}

struct DaySplit
{
    qint64 days = 0;
    QTime timeOfDay; // invalid for a negative time
};

DaySplit splitDays(const Time &time)
{
    // Division truncates toward zero, so a time less than 1 ms below zero counts as zero. Callers
    // rule out the invalid time beforehand.
    const qint64 msecs = time.ticks() / Time::TicksPerMsec;
    DaySplit split;
    if (msecs < 0)
        return split;
    split.days = msecs / Time::MsecsPerDay;
    // The remainder is below one day and fits an int: 90000000 ms gives 1 day and 1:00:00.
    split.timeOfDay = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs % Time::MsecsPerDay));
    return split;
}

} // namespace

QPair<QString, QString> formatTimeParts(const Time &time)
{
    if (!time.isValid())
        return {QStringLiteral("00:00"), QStringLiteral("0")};
    const DaySplit split = splitDays(time);
    QString clock = clockText(split.days, split.timeOfDay);
    // A negative time has no time of day and so no clock text.
    if (clock.isEmpty())
        clock = QStringLiteral("00:00");
    // An invalid QTime reports -1 ms, which gives the digit 0.
    const QString tenths = QString::number(split.timeOfDay.msec() / 100);
    return {clock, tenths};
}

QString formatTimeRichText(const Time &time, bool blackText)
{
    const QPair<QString, QString> parts = formatTimeParts(time);
    const QString clockStyle =
        blackText ? QStringLiteral("<font style='color:#000000;'>") : QStringLiteral("<font style='color:#ffffff;'>");
    const QString tenthsStyle = blackText ? QStringLiteral("<font style='color:#66000000;'>")
                                          : QStringLiteral("<font style='color:#66ffffff;'>");
    return clockStyle + parts.first + QStringLiteral("</font>") + tenthsStyle + QLatin1Char('.') + parts.second +
           QStringLiteral("</font>");
}

QString formatRoundedTime(const Time &time)
{
    if (!time.isValid())
        return QStringLiteral("00:00");
    const DaySplit split = splitDays(time);
    // A negative time gives an empty text here, not "00:00".
    if (!split.timeOfDay.isValid())
        return QString();
    qint64 days = split.days;
    int hours = split.timeOfDay.hour();
    int minutes = split.timeOfDay.minute();
    int seconds = split.timeOfDay.second();
    // The carry keeps each field in QTime's range, since 60 seconds would make it invalid: 59.6 s
    // becomes "01:00", and 23:59:59.6 becomes one day and 0:00:00.
    if (split.timeOfDay.msec() > 500 && ++seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            if (++hours == 24) {
                hours = 0;
                ++days;
            }
        }
    }
    return clockText(days, QTime(hours, minutes, seconds));
}
