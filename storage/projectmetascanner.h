#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Finds the text of one member of a project file's top object without building the rest. Listing
// the projects at start-up needs only the small "Meta" part, which the writer puts after the
// library (the keys are sorted); parsing a whole file of thousands of clips for it would cost
// the time and memory of every clip. The scan reads the file in blocks, follows strings, escapes
// and nesting, and checks that the file is one whole JSON object or array, so that a cut file is
// refused as a full parse would refuse it (numbers and words outside the member are not checked).
// Opening a project parses the whole file, whose parser refuses nesting deeper than MaxNestingDepth:
// the scan refuses the same files, so that a project is listed only when it can be opened.
class ProjectMetaScanner
{
public:
    // The deepest nesting of objects and arrays a project file may have, the top value counting as
    // one: Qt's JSON parser, which reads the file when the project is opened, allows no more.
    static constexpr int MaxNestingDepth = 1024;

    // Why a scan answered false.
    enum class Problem { None, ReadError, Empty, CutShort, TooDeep, Malformed };

    explicit ProjectMetaScanner(const QByteArray &memberName);

    // True when the device holds one object or array, its brackets matched and nested no deeper
    // than MaxNestingDepth; memberText() is then the raw text of the member's value (empty when the
    // top value is an array or has no such member; the last one counts when it appears twice).
    bool scan(QIODevice &device);
    QByteArray memberText() const { return m_memberText; }
    bool hasMember() const { return m_hasMember; }
    // What the whole value was, once scan() answered true.
    bool topIsObject() const { return m_topIsObject; }
    bool topIsEmpty() const { return !m_sawMember; }
    Problem problem() const { return m_problem; }

private:
    enum class Expect { TopStart, KeyOrEnd, Key, Colon, Value, CommaOrEnd };

    bool consume(const char *bytes, qint64 count);
    bool consumeTopLevel(char byte);
    // An opening bracket one level down; false past the deepest nesting allowed.
    bool open(char byte);
    // A closing bracket; false when it does not close the bracket last opened.
    bool close(char byte);
    // The index of the next byte at or after from that the state machine must see.
    qint64 skipInsideValue(const char *bytes, qint64 from, qint64 count) const;
    void finishKey();
    void finishMember();

    QByteArray m_memberName;
    Problem m_problem = Problem::None;
    QByteArray m_memberText;
    bool m_hasMember = false;

    Expect m_expect = Expect::TopStart;
    int m_depth = 0;
    // The closing bracket each open level expects, outermost first.
    QByteArray m_closers;
    bool m_topIsObject = false;
    bool m_sawMember = false;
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
