#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// Appends JSON text exactly as QJsonDocument::toJson(QJsonDocument::Indented) lays it out (four
// spaces a level, "\n" line ends, UTF-8, the same escapes and number forms), so that a writer can emit
// the large parts of a file straight from its model instead of building a QJsonObject tree only to
// serialise it. The depth is the nesting level of the value's opening line.
namespace JsonIndentedWriter {

void appendIndent(QByteArray &out, int depth);
// The text between quotes, escaped.
void appendString(QByteArray &out, const QString &text);
// The value as it follows its key (or its indentation in an array); an undefined value as null,
// which is what Qt writes for one in an array (an object leaves such a member out).
void appendValue(QByteArray &out, const QJsonValue &value, int depth);
// "key": as an object's member starts at that depth.
void appendKey(QByteArray &out, const QString &key, int depth);

} // namespace JsonIndentedWriter
