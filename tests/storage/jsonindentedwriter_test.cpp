/*
 * Compares JsonIndentedWriter with QJsonDocument's indented output as whole strings. qtText lets
 * Qt serialise a one-element array, while ourText types the same brackets by hand and sends only
 * the element through the writer, so a mismatch points at the value's text or its indent. One test
 * walks a fixed table of edge cases, the other 2000 random values from a fixed seed. Neither lists
 * expected texts: Qt's output is the reference.
 */
#include "storage/jsonindentedwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVector>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <random>

namespace {

// The text of the value as the last element of an array at depth 1, through Qt's writer and through
// ours.
std::string qtText(const QJsonValue &value)
{
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Indented).toStdString();
}

// The envelope must stay identical to what Qt puts around a single array element, or each
// comparison fails whatever the value.
std::string ourText(const QJsonValue &value)
{
    QByteArray out("[\n");
    JsonIndentedWriter::appendIndent(out, 1);
    JsonIndentedWriter::appendValue(out, value, 1);
    out += "\n]\n";
    return out.toStdString();
}

// Takes raw UTF-16 units so that unpaired surrogates and noncharacters can be put in a string
// exactly.
QString fromUnits(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text += QChar(unit);
    return text;
}

// Copies the bits instead of converting the number, so infinities, NaNs and subnormals can come
// out too.
double fromBits(quint64 bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

TEST(JsonIndentedWriter, WritesEveryKindOfValueAsQtDoes)
{
    // Integers sit around 2^53, where doubles stop holding each whole number: 2^53 + 1 goes in as
    // a qint64, while the literal 9007199254740993.0 is already rounded to 9007199254740992. The
    // surrogate rows are a valid pair, a high half followed by a letter, and two halves in the
    // wrong order.
    const QVector<QJsonValue> cases{
        QJsonValue(),
        QJsonValue(QJsonValue::Undefined),
        true,
        false,
        0,
        -1,
        2147483647,
        qint64(1) << 53,
        (qint64(1) << 53) + 1,
        std::numeric_limits<qint64>::min(),
        0.0,
        -0.0,
        0.1,
        -2.5e-310,
        1e20,
        9007199254740993.0,
        1.0 / 3.0,
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
        QString(),
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash / tab \t newline \n return \r"),
        fromUnits({0x1, 0x8, 0xc, 0x1f, 0x7f, 0x80}),
        QStringLiteral("Новый проект 日本 ü"),
        fromUnits({0xd83d, 0xde00}),
        fromUnits({0xd83d, 0x41}),
        fromUnits({0xde00, 0xd83d}),
        fromUnits({0xfffe, 0xffff}),
        QJsonArray(),
        QJsonObject(),
        QJsonArray{1, QJsonArray(), QJsonObject(), QJsonArray{QJsonArray{"deep"}}},
        QJsonObject{{"b", 1}, {"a", QJsonObject{{"z", QJsonArray{true}}, {"y", QJsonValue()}}}, {"A", "x"}},
        QJsonObject{{"Ключ", 1}, {"key\"with\\escapes", 2}, {"", 3}},
    };
    for (const QJsonValue &value : cases) {
        SCOPED_TRACE(qtText(value));
        EXPECT_EQ(ourText(value), qtText(value));
    }
}

// Values drawn from a seeded generator: doubles from raw bits and from short decimals, integers
// around the limits of exact doubles, strings of arbitrary UTF-16 units, nested containers.
TEST(JsonIndentedWriter, RandomValuesMatchQt)
{
    std::mt19937_64 random(20261215);
    const auto number = [&]() -> QJsonValue {
        switch (random() % 4) {
        case 0:
            return fromBits(random());
        case 1:
            // The cast comes before the subtraction because the generator's numbers are unsigned
            // and would wrap. A draw of 1234567 gives 234.567; the range is -1000 to 999.999.
            return double(qint64(random() % 2000000) - 1000000) / 1000.0;
        case 2:
            // Gives -2^54 to 2^54 - 1, so both sides of the exact-double limit are drawn.
            return qint64(random() % (qint64(1) << 55)) - (qint64(1) << 54);
        default:
            return int(random() % 1000);
        }
    };
    const auto text = [&] {
        QString result;
        const int length = int(random() % 12);
        // About a third of the units come from the full 16-bit range, surrogates included; the
        // rest stay below 0x90, where control characters, quotes and backslashes are frequent.
        for (int i = 0; i < length; ++i)
            result += QChar(char16_t(random() % 3 == 0 ? random() % 0x10000 : random() % 0x90));
        return result;
    };
    std::function<QJsonValue(int)> value = [&](int depth) -> QJsonValue {
        // From depth 3 on only kinds 0 to 3 are drawn, which are scalars, so the recursion ends.
        const int kind = int(random() % (depth < 3 ? 6 : 4));
        if (kind == 0)
            return bool(random() % 2);
        if (kind == 1)
            return number();
        if (kind == 2 || kind == 3)
            return text();
        if (kind == 4) {
            QJsonArray array;
            for (int i = int(random() % 4); i > 0; --i)
                array.append(value(depth + 1));
            return array;
        }
        // A key drawn twice replaces its earlier value, so the object can hold fewer members than
        // were inserted.
        QJsonObject object;
        for (int i = int(random() % 4); i > 0; --i)
            object.insert(text(), value(depth + 1));
        return object;
    };
    for (int round = 0; round < 2000; ++round) {
        const QJsonValue drawn = value(0);
        ASSERT_EQ(ourText(drawn), qtText(drawn)) << "round " << round;
    }
}
