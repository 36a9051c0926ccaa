#include "storage/projectmetascanner.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first byte at or after i that can end a string's text (a quote or an escape); count when
// none. Sixteen bytes at a time: almost all of a project file is string text and brackets.
qint64 findStringStop(const char *bytes, qint64 i, qint64 count)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const int hits =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
        if (hits != 0)
            return i + __builtin_ctz(unsigned(hits));
    }
#endif
    while (i < count && bytes[i] != '"' && bytes[i] != '\\')
        ++i;
    return i;
}

bool isStructural(char byte)
{
    return byte == '"' || byte == '{' || byte == '[' || byte == '}' || byte == ']';
}

// The first quote or bracket at or after i; count when none.
qint64 findStructural(const char *bytes, qint64 i, qint64 count)
{
#if defined(__SSE2__)
    // '[' and ']' differ from '{' and '}' only in the 0x20 bit, which no other byte shares with them.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (; i + 16 <= count; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
        const __m128i folded = _mm_or_si128(block, caseBit);
        const __m128i brackets = _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close));
        const int hits = _mm_movemask_epi8(_mm_or_si128(brackets, _mm_cmpeq_epi8(block, quote)));
        if (hits != 0)
            return i + __builtin_ctz(unsigned(hits));
    }
#endif
    while (i < count && !isStructural(bytes[i]))
        ++i;
    return i;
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
        if (read < 0) {
            m_problem = Problem::ReadError;
            return false;
        }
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
        if (!consume(bytes, count)) {
            if (m_problem == Problem::None)
                m_problem = Problem::Malformed;
            return false;
        }
    }
    if (!m_done)
        m_problem = m_expect == Expect::TopStart && m_depth == 0 ? Problem::Empty : Problem::CutShort;
    return m_done;
}

bool ProjectMetaScanner::consume(const char *bytes, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        // The members of the top object are followed by the state machine; inside their values
        // (and inside a top array) only strings and brackets matter.
        const bool topLevel = m_depth == 0 || (m_depth == 1 && m_topIsObject);
        if (!m_capturing && !topLevel)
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
        if (topLevel) {
            if (!consumeTopLevel(byte))
                return false;
            continue;
        }
        if (byte == '"') {
            m_inString = true;
        } else if (byte == '{' || byte == '[') {
            if (!open(byte))
                return false;
        } else if (byte == '}' || byte == ']') {
            if (!close(byte))
                return false;
            m_done = m_depth == 0; // the end of a top array
        }
    }
    return true;
}

bool ProjectMetaScanner::open(char byte)
{
    if (m_depth >= MaxNestingDepth) {
        m_problem = Problem::TooDeep;
        return false;
    }
    m_closers.append(byte == '{' ? '}' : ']');
    ++m_depth;
    return true;
}

bool ProjectMetaScanner::close(char byte)
{
    if (m_closers.isEmpty() || m_closers.back() != byte)
        return false;
    m_closers.chop(1);
    --m_depth;
    return true;
}

qint64 ProjectMetaScanner::skipInsideValue(const char *bytes, qint64 from, qint64 count) const
{
    // Nearly all of a project file lies inside the library's and the timeline's values, where
    // only string ends, escapes and brackets matter: the bytes between them are passed over here
    // without the state machine. The byte returned is handled by it.
    if (m_inString)
        return m_escaped || m_readingKey ? from : findStringStop(bytes, from, count);
    return findStructural(bytes, from, count);
}

bool ProjectMetaScanner::consumeTopLevel(char byte)
{
    if (isJsonSpace(byte))
        return true;
    switch (m_expect) {
    case Expect::TopStart:
        if (byte != '{' && byte != '[')
            return false;
        m_topIsObject = byte == '{';
        m_expect = Expect::KeyOrEnd;
        return open(byte);
    case Expect::KeyOrEnd:
    case Expect::Key:
        if (byte == '}' && m_expect == Expect::KeyOrEnd) {
            m_done = true;
            return close(byte);
        }
        if (byte != '"')
            return false;
        m_sawMember = true;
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
            return open(byte);
        else if (byte == ',' || byte == '}' || byte == ':' || byte == ']')
            return false;
        return true;
    case Expect::CommaOrEnd:
        if (byte == ',') {
            finishMember();
            m_expect = Expect::Key;
        } else if (byte == '}') {
            finishMember();
            m_done = true;
            return close(byte);
        } else if (byte == ']' || byte == '{' || byte == '[' || byte == '"' || byte == ':') {
            return false; // no value continues with these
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
