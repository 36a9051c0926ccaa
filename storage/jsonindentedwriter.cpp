/*
 * Turns Qt JSON values into indented text by appending to a byte array the caller supplies, so
 * nothing already in it is touched. appendValue walks arrays and objects recursively, passing
 * depth + 1 to their contents, and hands the leaves to appendNumber and appendString. The caller
 * places the indentation before a value and any comma or line end after it; appendValue writes
 * only the lines inside its own brackets.
 */
#include "storage/jsonindentedwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace JsonIndentedWriter {

namespace {

// Takes one nibble, 0 to 15; letters come out in lower case.
char hexDigit(uint value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendEscapedUnit(QByteArray &out, char16_t unit)
{
    out += "\\u";
    out += hexDigit(unit >> 12 & 0xf);
    out += hexDigit(unit >> 8 & 0xf);
    out += hexDigit(unit >> 4 & 0xf);
    out += hexDigit(unit & 0xf);
}

// Each branch writes the lead byte and all but the last continuation byte, which the branches
// share. U+20AC takes the middle one and gives E2 82 AC. Codes below 0x80 must not come here: they
// would get two bytes, and appendString deals with them before.
void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x800) {
        out += char(0xc0 | code >> 6);
    } else if (code < 0x10000) {
        out += char(0xe0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3f));
    } else {
        out += char(0xf0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3f));
        out += char(0x80 | (code >> 6 & 0x3f));
    }
    out += char(0x80 | (code & 0x3f));
}

// Beyond this a whole number may be held as an integer or as a double, which Qt writes differently.
constexpr double ExactIntegerLimit = 9007199254740992.0; // 2^53

void appendNumber(QByteArray &out, const QJsonValue &value)
{
    const double real = value.toDouble();
    if (!(std::abs(real) < ExactIntegerLimit)) {
        // Rare in a project (huge or non-finite numbers): Qt's own writer decides.
        const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // A JSON document needs an array or object at its root, so the number was wrapped in an
        // array; this cuts the two brackets off again.
        out += text.mid(1, text.size() - 2);
        return;
    }
    // The limit checked above keeps this conversion within qint64's range. 3.0 survives the round
    // trip and is written as 3; 2.5 turns into 2, differs, and is written in the shortest form
    // that reads back as the same double.
    const auto whole = qint64(real);
    if (double(whole) == real)
        out += QByteArray::number(whole);
    else
        out += QByteArray::number(real, 'g', QLocale::FloatingPointShortest);
}

} // namespace

void appendIndent(QByteArray &out, int depth)
{
    out.append(4 * depth, ' ');
}

void appendString(QByteArray &out, const QString &text)
{
    const char16_t *unit = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        // Plain ASCII is copied as it stands, 0x7f included; only quotes, backslashes and control
        // characters below 0x20 need an escape.
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out += char(u);
            continue;
        }
        if (u < 0x80) {
            out += '\\';
            switch (u) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 0x8:
                out += 'b';
                break;
            case 0xc:
                out += 'f';
                break;
            case 0xa:
                out += 'n';
                break;
            case 0xd:
                out += 'r';
                break;
            case 0x9:
                out += 't';
                break;
            default:
                out += "u00";
                out += hexDigit(u >> 4);
                out += hexDigit(u & 0xf);
            }
            continue;
        }
        // A surrogate pair is one character and must become one four-byte sequence: D83D DE00 is
        // U+1F600, written F0 9F 98 80. The end is tested before the second unit is read, and that
        // unit is consumed here.
        if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            appendUtf8(out, QChar::surrogateToUcs4(u, *unit++));
            continue;
        }
        // A lone surrogate has no UTF-8 form: Qt writes it as an escape.
        if (QChar::isSurrogate(u))
            appendEscapedUnit(out, u);
        else
            appendUtf8(out, u);
    }
}

void appendKey(QByteArray &out, const QString &key, int depth)
{
    appendIndent(out, depth);
    out += '"';
    appendString(out, key);
    out += "\": ";
}

void appendValue(QByteArray &out, const QJsonValue &value, int depth)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        appendNumber(out, value);
        break;
    case QJsonValue::String:
        out += '"';
        appendString(out, value.toString());
        out += '"';
        break;
    case QJsonValue::Array: {
        // An empty array still gets its line break, with the closing bracket on a line of its own;
        // the same holds for an empty object below.
        out += "[\n";
        const QJsonArray array = value.toArray();
        for (int i = 0; i < array.size(); ++i) {
            appendIndent(out, depth + 1);
            appendValue(out, array.at(i), depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        appendIndent(out, depth);
        out += ']';
        break;
    }
    case QJsonValue::Object: {
        out += "{\n";
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            appendKey(out, it.key(), depth + 1);
            appendValue(out, it.value(), depth + 1);
            out += it + 1 != object.constEnd() ? ",\n" : "\n";
        }
        appendIndent(out, depth);
        out += '}';
        break;
    }
    default:
        out += "null";
    }
}

} // namespace JsonIndentedWriter
