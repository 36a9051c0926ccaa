/*
 * Walks the outermost object of a JSON text once, from front to back, and notes where each
 * member's value begins and ends. Scanner is the cursor: scanJsonTopLevel asks it for the
 * punctuation and keys and lets it jump over whole values, however deeply nested. Offsets count
 * from the start of the text, byte-order mark included, so they can be used on that text directly.
 */
#include "storage/jsontoplevel.h"

#include <cstring>

namespace {

// Borrows the text's bytes, so the array must outlive it unchanged. The position never passes the
// size, and peek may be called only when atEnd is false.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text)
        : m_data(text.constData())
        , m_size(text.size())
    {
        if (text.startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    int pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    char peek() const { return m_data[m_pos]; }

    void skipSpace()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return;
            ++m_pos;
        }
    }

    // Skips white space even when the expected character is not there; the character itself is
    // consumed only on a match.
    bool take(char expected)
    {
        skipSpace();
        if (atEnd() || peek() != expected)
            return false;
        ++m_pos;
        return true;
    }

    // At an opening quote: moves past the closing one.
    bool skipString()
    {
        ++m_pos;
        while (m_pos < m_size) {
            const void *quote = std::memchr(m_data + m_pos, '"', size_t(m_size - m_pos));
            if (!quote)
                break;
            const int at = int(static_cast<const char *>(quote) - m_data);
            // The quote is escaped when an odd number of backslashes stands right before it.
            int backslashes = 0;
            // The count stops at the current position, so it never reaches back past the opening
            // quote or an earlier escaped one. In "a\"b" the middle quote has one backslash and
            // the search goes on; after two backslashes the quote closes the string.
            while (at - 1 - backslashes >= m_pos && m_data[at - 1 - backslashes] == '\\')
                ++backslashes;
            m_pos = at + 1;
            if (backslashes % 2 == 0)
                return true;
        }
        m_pos = m_size;
        return false;
    }

    // Moves past one value of any kind.
    bool skipValue()
    {
        skipSpace();
        if (atEnd())
            return false;
        const char first = peek();
        if (first == '"')
            return skipString();
        if (first == '{' || first == '[')
            return skipContainer();
        // A number, true, false or null runs up to the next delimiter. An empty run, as in
        // {"a":,}, is a failure.
        const int start = m_pos;
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
                break;
            ++m_pos;
        }
        return m_pos > start;
    }

private:
    bool skipContainer()
    {
        // Both bracket kinds share one counter, so a mismatched pair such as [} goes unnoticed.
        // Strings are skipped whole because a bracket inside one must not count.
        int depth = 0;
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == '"') {
                if (!skipString())
                    return false;
                continue;
            }
            ++m_pos;
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    const char *m_data;
    int m_size;
    int m_pos = 0;
};

} // namespace

// When this returns false, members keeps the ones completed before the failure.
bool scanJsonTopLevel(const QByteArray &text, QVector<JsonTopLevelMember> &members, const QByteArray &stopAfter)
{
    members.clear();
    Scanner scanner(text);
    if (!scanner.take('{'))
        return false;
    scanner.skipSpace();
    if (!scanner.atEnd() && scanner.peek() == '}')
        return true;
    for (;;) {
        scanner.skipSpace();
        if (scanner.atEnd() || scanner.peek() != '"')
            return false;
        const int keyBegin = scanner.pos() + 1;
        if (!scanner.skipString())
            return false;
        JsonTopLevelMember member;
        // The position is now past the closing quote, hence the 1 taken off. In {"Meta":1} the key
        // begins at 2 and the position is 7, which gives 4 bytes. Escapes stay undecoded, so
        // stopAfter is compared with the raw bytes.
        member.key = text.mid(keyBegin, scanner.pos() - 1 - keyBegin);
        if (!scanner.take(':'))
            return false;
        scanner.skipSpace();
        member.valueBegin = scanner.pos();
        if (!scanner.skipValue())
            return false;
        member.valueEnd = scanner.pos();
        members.append(member);
        // Returns without looking at what follows, so a text cut off right after this member still
        // succeeds.
        if (!stopAfter.isEmpty() && member.key == stopAfter)
            return true;
        // After a comma the loop demands another key, so a trailing comma fails. Text behind the
        // closing brace is not examined.
        if (scanner.take(','))
            continue;
        return scanner.take('}');
    }
}
