/*
 * Checks Time, a signed 64-bit count of 100 ns ticks (1500 ms is 15000000 ticks), whose lowest
 * count marks an invalid time. The tests go from arithmetic and comparison to conversions, display
 * texts, the stream form and QVariant, and most tables include the invalid value because each
 * operation treats it in its own way. TimeRange builds on the same marker: it is valid once both
 * its ends are.
 */
#include "foundation/time.h"
#include "foundation/timeformat.h"
#include "foundation/timerange.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QVariant>
#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();

// The cast drops any part of a tick; 1.5 s gives exactly 15000000.
Time secs(double s)
{
    return Time(static_cast<qint64>(s * Time::TicksPerSecond));
}

} // namespace

TEST(Time, DefaultIsZeroAndOnlyInvalidIsNotSet)
{
    EXPECT_EQ(Time().ticks(), 0);
    EXPECT_TRUE(Time().isValid());
    EXPECT_TRUE(Time().isZero());
    EXPECT_EQ(Time::invalid().ticks(), kMin64);
    EXPECT_FALSE(Time::invalid().isValid());
    // The marker is one single count: its neighbour is already an ordinary time.
    EXPECT_EQ(Time(kMin64 + 1).isValid(), true);
}

TEST(Time, InvalidPassesThroughBinaryOperatorsAndNegation)
{
    const Time inv = Time::invalid();
    // The largest count matters here: added raw to the marker it would give -1, which looks like a
    // valid time.
    const Time values[] = {Time(), Time(5), Time(-1000), Time(std::numeric_limits<qint64>::max())};
    for (const Time &v : values) {
        EXPECT_FALSE((inv + v).isValid());
        EXPECT_FALSE((v + inv).isValid());
        EXPECT_FALSE((inv - v).isValid());
        EXPECT_FALSE((v - inv).isValid());
    }
    EXPECT_FALSE((inv * 2.0).isValid());
    EXPECT_FALSE((inv / 2.0).isValid());
    EXPECT_FALSE((inv / 0.0).isValid());
    // The marker has no positive counterpart in 64 bits, so negating its raw count would overflow.
    EXPECT_FALSE((-inv).isValid());
    EXPECT_FALSE(inv.negated().isValid());
}

// The compound operators work on the raw count, so invalid plus 10 ticks becomes kMin64 + 10,
// which passes for a valid time. Where a value may be invalid, use the binary operators, which
// keep it so.
TEST(Time, CompoundAssignmentDoesNotTestForInvalid)
{
    Time t = Time::invalid();
    t += Time(10);
    EXPECT_EQ(t.ticks(), kMin64 + 10);
    Time u(100);
    u -= Time(30);
    EXPECT_EQ(u.ticks(), 70);
}

TEST(Time, MultiplyAndDivideTruncateTowardZero)
{
    // Results lose their fraction: 10 * 0.25 is 2.5 and gives 2, -2.5 gives -2. A divisor no
    // further from zero than 1e-12 leaves the time as it was, so 7 / -1e-12 stays 7, while 7 /
    // 2e-12 is really divided.
    struct Case
    {
        qint64 ticks;
        char op;
        double x;
        qint64 expected;
    } cases[] = {
        {10, '*', 0.25, 2}, {-10, '*', 0.25, -2}, {7, '/', 0.0, 7},
        {7, '/', 1e-13, 7}, {7, '/', -1e-12, 7},  {7, '/', -0.5, -14},
        {10, '/', 3.0, 3},  {-10, '/', 3.0, -3},  {7, '/', 2e-12, 3500000000000},
        {1, '*', 0.999, 0}, {-1, '*', 0.999, 0},
    };
    for (const Case &c : cases) {
        const Time r = c.op == '*' ? Time(c.ticks) * c.x : Time(c.ticks) / c.x;
        EXPECT_EQ(r.ticks(), c.expected) << c.ticks << c.op << c.x;
    }
}

TEST(Time, ScalingPastTheRangeGivesInvalidNotGarbage)
{
    EXPECT_FALSE((Time(std::numeric_limits<qint64>::max()) * 4.0).isValid());
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the
    // operators have to catch these before the cast.
    EXPECT_FALSE((Time(1) * std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE((Time(1) / std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_FALSE((Time(-5) * std::numeric_limits<double>::infinity()).isValid());
    // Sums and differences past the range, as damaged project values give them.
    const qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_FALSE((Time(max) + Time(1)).isValid());
    // -max is kMin64 + 1, so taking 2 away overflows, while taking 1 away fits but lands on the
    // marker itself.
    EXPECT_FALSE((Time(-max) - Time(2)).isValid());
    EXPECT_FALSE((Time(-max) - Time(1)).isValid()) << "the one result that would spell the invalid value";
    EXPECT_EQ((Time(max) - Time(max)).ticks(), 0);
    EXPECT_EQ((Time(-max) + Time(max)).ticks(), 0);
}

TEST(Time, ComparisonsUseRawCounts)
{
    // Having the lowest count, invalid sorts before any valid time, and unlike NaN it equals
    // itself.
    EXPECT_TRUE(Time::invalid() < Time(-1000));
    EXPECT_TRUE(Time(3) <= Time(3));
    EXPECT_TRUE(Time(4) > Time(3));
    EXPECT_TRUE(Time(4) != Time(3));
    EXPECT_TRUE(Time::invalid() == Time::invalid());
}

TEST(Time, MillisecondsAndQTime)
{
    EXPECT_EQ(Time::invalid().toMsecs(), kMin64);
    // -1.5 ms is cut toward zero, to -1 and not -2.
    EXPECT_EQ(Time(-15000).toMsecs(), -1);
    EXPECT_EQ(Time(19999).toMsecs(), 1);
    EXPECT_EQ(Time::fromMsecs(1500).ticks(), 15000000);
    EXPECT_EQ(Time::fromQTime(QTime(1, 2, 3, 4)).ticks(), (3723004LL) * 10000);
    // A null QTime becomes zero, whereas invalid becomes a null QTime, so an invalid time sent
    // through QTime and back returns as a valid zero.
    EXPECT_EQ(Time::fromQTime(QTime()).ticks(), 0);
    EXPECT_TRUE(Time::invalid().toQTime().isNull());
    EXPECT_EQ(Time::fromMsecs(3723004).toQTime(), QTime(1, 2, 3, 4));
    EXPECT_FALSE(Time(-10000).toQTime().isValid());
    EXPECT_FALSE(Time::fromMsecs(Time::MsecsPerDay).toQTime().isValid());
    // Past 2^32 ms the low 32 bits would look like a small valid time of day.
    EXPECT_FALSE(Time::fromMsecs((1LL << 32) + 5).toQTime().isValid());
}

TEST(Time, TechnicalText)
{
    // Hours show only when there are some. The fraction has three digits when it is whole
    // milliseconds and seven otherwise: 10005 ticks are 1 ms and 5 ticks, hence .0010005.
    const struct
    {
        Time time;
        const char *text;
    } cases[] = {
        {Time::invalid(), "InvalidTime"},
        {Time(), "00:00"},
        {secs(15), "00:15"},
        {secs(3723), "1:02:03"},
        {secs(1.5), "00:01.500"},
        {secs(-2), "-00:02"},
        {Time(10005), "00:00.0010005"},
        {Time(5), "00:00.0000005"},
        {Time(100 * Time::TicksPerHour), "100:00:00"},
        {Time(std::numeric_limits<qint64>::max()), "256204778:48:05.4775807"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.time.toString(), QString::fromUtf8(c.text));
}

TEST(Time, DebugFormIsUnquotedAndRestoresState)
{
    QString out;
    // The temporary QDebug writes to out when the statement ends. The string after the time is
    // still quoted and spaced, so the operator must put back the stream settings it changed.
    QDebug(&out) << Time(secs(15)) << QStringLiteral("x");
    EXPECT_EQ(out, QStringLiteral("00:15 \"x\" "));
}

TEST(Time, FormatTimeParts)
{
    // Tenths are cut, not rounded: 59950 ms stays 00:59 and 9. Invalid and negative times both
    // show as zero.
    const struct
    {
        Time time;
        const char *clock;
        const char *tenths;
    } cases[] = {
        {Time::invalid(), "00:00", "0"},
        {Time::fromMsecs(86400000), "1 дней 0:00:00", "0"},
        {Time::fromMsecs(59950), "00:59", "9"},
        {Time::fromMsecs(3 * 86400000LL + 3723400), "3 дней 1:02:03", "4"},
        {Time::fromMsecs(3723400), "1:02:03", "4"},
        {Time::fromMsecs(-1500), "00:00", "0"},
        {Time(-5 * Time::TicksPerHour * 24 * 400), "00:00", "0"},
    };
    for (const auto &c : cases) {
        const QPair<QString, QString> parts = formatTimeParts(c.time);
        EXPECT_EQ(parts.first, QString::fromUtf8(c.clock)) << c.time.ticks();
        EXPECT_EQ(parts.second, QString::fromUtf8(c.tenths)) << c.time.ticks();
    }
}

TEST(Time, FormatRoundedTime)
{
    // An exact half second rounds down and anything above it up, so 59500 ms is 00:59 and 59501 ms
    // is 01:00. Rounding comes before the split into units: 23:59:59.6 carries into a full day.
    const struct
    {
        qint64 msecs;
        const char *text;
    } cases[] = {
        {59500, "00:59"},
        {59501, "01:00"},
        {(23 * 3600 + 59 * 60 + 59) * 1000LL + 600, "1 дней 0:00:00"},
        {3599600, "1:00:00"},
        {86400000LL + 1000, "1 дней 0:00:01"},
        {0, "00:00"},
        {-1, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatRoundedTime(Time::fromMsecs(c.msecs)), QString::fromUtf8(c.text)) << c.msecs;
    // The invalid count is negative too, yet it gives 00:00 and not the empty text that -1 ms
    // gives.
    EXPECT_EQ(formatRoundedTime(Time::invalid()), QStringLiteral("00:00"));
}

TEST(Time, FormatRichText)
{
    // Qt reads eight digits as #AARRGGBB, so the tenths have the clock's colour at 40% opacity
    // (0x66 of 0xff).
    EXPECT_EQ(formatTimeRichText(Time::fromMsecs(59950), true),
              QStringLiteral("<font style='color:#000000;'>00:59</font><font style='color:#66000000;'>.9</font>"));
    EXPECT_EQ(formatTimeRichText(Time::fromMsecs(1200), false),
              QStringLiteral("<font style='color:#ffffff;'>00:01</font><font style='color:#66ffffff;'>.2</font>"));
}

TEST(TimeRange, ValidityAndLength)
{
    const TimeRange empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_FALSE(empty.length().isValid());
    TimeRange r;
    r.start = secs(10);
    EXPECT_FALSE(r.isValid());
    // An end before the start is still valid, and the length is the distance between them: 10 s to
    // 4 s gives 6 s, as does 4 s to 10 s.
    r.end = secs(4);
    EXPECT_TRUE(r.isValid());
    EXPECT_EQ(r.length(), secs(6));
    std::swap(r.start, r.end);
    EXPECT_EQ(r.length(), secs(6));
}

TEST(Time, DataStreamWritesOneSigned64BitCount)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << Time(-2) << Time::invalid();
    }
    ASSERT_EQ(bytes.size(), 16);
    // QDataStream writes big-endian by default, so -2 has its lowest byte last.
    EXPECT_EQ(bytes.left(8), QByteArray::fromHex("fffffffffffffffe"));
    QDataStream in(bytes);
    // Starting from 99 shows that a read past the end really overwrites the old value.
    Time a(99), b(99), c(99);
    in >> a >> b;
    EXPECT_EQ(a, Time(-2));
    EXPECT_FALSE(b.isValid());
    in >> c; // past the end: the value starts at 0
    EXPECT_EQ(c.ticks(), 0);
}

TEST(Time, VariantForms)
{
    const QVariant v = QVariant::fromValue(Time(1234));
    EXPECT_STREQ(v.typeName(), "Time");
    EXPECT_EQ(v.value<Time>(), Time(1234));
    EXPECT_EQ(v, QVariant::fromValue(Time(1234)));
    EXPECT_NE(v, QVariant::fromValue(Time(1235)));
    // Without a conversion, value() returns a default Time, which is a valid zero; test the
    // variant's type first where the difference matters.
    EXPECT_EQ(QVariant(QStringLiteral("12")).value<Time>().ticks(), 0);
    EXPECT_EQ(QVariant().value<Time>().ticks(), 0);
    // The streamed form needs the stream operators the document layer registers: PropertyTypes.
}
