#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Finds the text of one member of a project file's top object without building the rest. Listing
// the projects at start-up needs only the small "Meta" part, which the writer puts after the
// library (the keys are sorted); parsing a whole file of thousands of clips for it would cost
// the time and memory of every clip. The scan reads the file in blocks, follows strings, escapes
// and nesting, and checks that the file is one whole JSON object, so that a cut file is refused
// as a full parse would refuse it (numbers and words outside the member are not checked).
class ProjectMetaScanner
{
public:
    explicit ProjectMetaScanner(const QByteArray &memberName);

    // True when the device holds one object with balanced nesting; memberText() is then the raw
    // text of the member's value (empty when the object has no such member; the last one counts
    // when it appears twice).
    bool scan(QIODevice &device);
    QByteArray memberText() const { return m_memberText; }
    bool hasMember() const { return m_hasMember; }

private:
    enum class Expect { ObjectStart, KeyOrEnd, Key, Colon, Value, CommaOrEnd };

    bool consume(const char *bytes, qint64 count);
    bool consumeTopLevel(char byte);
    // The index of the next byte at or after from that the state machine must see.
    qint64 skipInsideValue(const char *bytes, qint64 from, qint64 count) const;
    void finishKey();
    void finishMember();

    QByteArray m_memberName;
    QByteArray m_memberText;
    bool m_hasMember = false;

    Expect m_expect = Expect::ObjectStart;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    bool m_done = false;
    bool m_atStart = true;
    // The key being read at the top level, and whether the current value is the member's.
    bool m_readingKey = false;
    QByteArray m_key;
    bool m_capturing = false;
    QByteArray m_captured;
};
