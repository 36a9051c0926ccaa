#include "storage/projectmetascanner.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qint64 BlockBytes = 64 * 1024;

bool isJsonSpace(char byte)
{
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// A key as the file spells it may use escapes ("\u004deta"); those few are decoded by the parser.
QByteArray decodedKey(const QByteArray &raw)
{
    if (!raw.contains('\\'))
        return raw;
    const QJsonDocument document = QJsonDocument::fromJson("[\"" + raw + "\"]");
    return document.isArray() ? document.array().at(0).toString().toUtf8() : raw;
}

} // namespace

ProjectMetaScanner::ProjectMetaScanner(const QByteArray &memberName)
    : m_memberName(memberName)
{
}

bool ProjectMetaScanner::scan(QIODevice &device)
{
    QByteArray block(int(BlockBytes), Qt::Uninitialized);
    for (;;) {
        const qint64 read = device.read(block.data(), BlockBytes);
        if (read < 0)
            return false;
        if (read == 0)
            break;
        const char *bytes = block.constData();
        qint64 count = read;
        if (m_atStart) {
            m_atStart = false;
            // A byte-order mark some editors put first.
            if (count >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') {
                bytes += 3;
                count -= 3;
            }
        }
        if (!consume(bytes, count))
            return false;
    }
    return m_done;
}

bool ProjectMetaScanner::consume(const char *bytes, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (!m_capturing && m_depth > 1)
            i = skipInsideValue(bytes, i, count);
        if (i == count)
            break;
        const char byte = bytes[i];
        if (m_capturing)
            m_captured.append(byte);
        if (m_inString) {
            if (m_escaped) {
                m_escaped = false;
            } else if (byte == '\\') {
                m_escaped = true;
            } else if (byte == '"') {
                m_inString = false;
                if (m_readingKey)
                    finishKey();
                continue;
            }
            if (m_readingKey)
                m_key.append(byte);
            continue;
        }
        if (m_done) {
            if (!isJsonSpace(byte))
                return false; // something after the object
            continue;
        }
        if (m_depth == 1 || m_depth == 0) {
            if (!consumeTopLevel(byte))
                return false;
            continue;
        }
        // Inside a value of the top object: only strings and nesting matter.
        if (byte == '"')
            m_inString = true;
        else if (byte == '{' || byte == '[')
            ++m_depth;
        else if (byte == '}' || byte == ']')
            --m_depth;
    }
    return true;
}

qint64 ProjectMetaScanner::skipInsideValue(const char *bytes, qint64 from, qint64 count) const
{
    // Nearly all of a project file lies inside the library's and the timeline's values, where
    // only string ends, escapes and brackets matter: the bytes between them are passed over here
    // without the state machine. The byte returned is handled by it.
    qint64 i = from;
    if (m_inString) {
        if (m_escaped || m_readingKey)
            return i;
        while (i < count && bytes[i] != '"' && bytes[i] != '\\')
            ++i;
        return i;
    }
    while (i < count) {
        const char byte = bytes[i];
        if (byte == '"' || byte == '{' || byte == '[' || byte == '}' || byte == ']')
            break;
        ++i;
    }
    return i;
}

bool ProjectMetaScanner::consumeTopLevel(char byte)
{
    if (isJsonSpace(byte))
        return true;
    switch (m_expect) {
    case Expect::ObjectStart:
        if (byte != '{')
            return false;
        m_depth = 1;
        m_expect = Expect::KeyOrEnd;
        return true;
    case Expect::KeyOrEnd:
    case Expect::Key:
        if (byte == '}' && m_expect == Expect::KeyOrEnd) {
            m_depth = 0;
            m_done = true;
            return true;
        }
        if (byte != '"')
            return false;
        m_inString = true;
        m_readingKey = true;
        m_key.clear();
        return true;
    case Expect::Colon:
        if (byte != ':')
            return false;
        m_expect = Expect::Value;
        m_capturing = decodedKey(m_key) == m_memberName;
        if (m_capturing)
            m_captured.clear();
        return true;
    case Expect::Value:
        // The value's first byte (already captured when it is the member's).
        m_expect = Expect::CommaOrEnd;
        if (byte == '"')
            m_inString = true;
        else if (byte == '{' || byte == '[')
            ++m_depth;
        else if (byte == ',' || byte == '}' || byte == ':' || byte == ']')
            return false;
        return true;
    case Expect::CommaOrEnd:
        if (byte == ',') {
            finishMember();
            m_expect = Expect::Key;
        } else if (byte == '}') {
            finishMember();
            m_depth = 0;
            m_done = true;
        }
        // Anything else continues a number or a word of a plain value.
        return true;
    }
    return false;
}

void ProjectMetaScanner::finishKey()
{
    m_readingKey = false;
    m_expect = Expect::Colon;
}

void ProjectMetaScanner::finishMember()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    m_captured.chop(1); // the comma or brace that ended the value
    m_memberText = m_captured.trimmed();
    m_captured.clear();
    m_hasMember = true;
}
