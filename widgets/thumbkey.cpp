/*
 * Turns a ThumbKey into one string and back, and tests whether an owner id has the form of a
 * braced UUID. toString() escapes the two free-text fields before joining, so fromString() can
 * split at every line feed first and unescape afterwards.
 */
#include "widgets/thumbkey.h"

#include "foundation/enums.h"

#include <QStringList>

namespace {

const QChar kSeparator(QLatin1Char('\n'));
const QChar kEscape(QLatin1Char('\\'));

// Backslashes are doubled as well, so that a backslash followed by the letter n in a file name
// stays distinct from an escaped line feed.
QString escaped(const QString &field)
{
    if (!field.contains(kSeparator) && !field.contains(kEscape))
        return field;
    QString text;
    text.reserve(field.size() + 8);
    for (const QChar c : field) {
        if (c == kEscape)
            text += QLatin1String("\\\\");
        else if (c == kSeparator)
            text += QLatin1String("\\n");
        else
            text += c;
    }
    return text;
}

// Reads pairs from left to right: two backslashes and an n give one backslash and an n, not a line
// feed. A lone backslash at the end is kept.
QString unescaped(const QString &field)
{
    if (!field.contains(kEscape))
        return field;
    QString text;
    text.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c == kEscape && i + 1 < field.size()) {
            const QChar next = field.at(++i);
            text += next == QLatin1Char('n') ? kSeparator : next;
        } else {
            text += c;
        }
    }
    return text;
}

bool flagField(const QStringList &fields, int index)
{
    if (index >= fields.size())
        return false;
    bool ok = false;
    const int value = fields.at(index).toInt(&ok);
    return ok && value != 0;
}

// Spelled out as ASCII ranges, so digits of other scripts are refused.
bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

QString ThumbKey::toString() const
{
    // Tiles of a photo that differ only in position therefore share one key.
    const QString positionText = kind == Enums::VideoClip ? QString::number(position) : QStringLiteral("0");
    return escaped(ownerId) + kSeparator + escaped(path) + kSeparator + QString::number(kind) + kSeparator +
           QString::number(size.width()) + kSeparator + QString::number(size.height()) + kSeparator +
           QString::number(pixelRatio, 'f', 2) + kSeparator + positionText + kSeparator +
           QString::number(flipVertical ? 1 : 0) + kSeparator + QString::number(flipHorizontal ? 1 : 0) + kSeparator +
           QString::number(rotation);
}

ThumbKey ThumbKey::fromString(const QString &text)
{
    const QStringList fields = text.split(kSeparator);
    ThumbKey key;
    // Too few fields give a default key. The flips and the rotation may be missing and then keep
    // their defaults.
    if (fields.size() < 7)
        return key;
    key.ownerId = unescaped(fields.at(0));
    key.path = unescaped(fields.at(1));
    key.kind = fields.at(2).toInt();
    key.size = QSize(fields.at(3).toInt(), fields.at(4).toInt());
    key.pixelRatio = fields.at(5).toDouble();
    key.position = fields.at(6).toLongLong();
    key.flipVertical = flagField(fields, 7);
    key.flipHorizontal = flagField(fields, 8);
    if (fields.size() > 9)
        key.rotation = fields.at(9).toInt();
    return key;
}

bool ThumbKey::isFileSafeOwnerId(const QString &ownerId)
{
    // Index 0 is the brace, 1 to 8 the first eight digits; the dashes follow at 9, 14, 19 and 24,
    // and the last twelve digits fill 25 to 36.
    static const int kGroupEnds[] = {9, 14, 19, 24};
    if (ownerId.size() != 38 || ownerId.front() != QLatin1Char('{') || ownerId.back() != QLatin1Char('}'))
        return false;
    for (int i = 1; i < 37; ++i) {
        const bool dash = i == kGroupEnds[0] || i == kGroupEnds[1] || i == kGroupEnds[2] || i == kGroupEnds[3];
        if (dash ? ownerId.at(i) != QLatin1Char('-') : !isHexDigit(ownerId.at(i)))
            return false;
    }
    return true;
}
