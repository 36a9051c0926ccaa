#pragma once

#include <QByteArray>
#include <QVector>

// The members of the top-level object of a JSON text as byte ranges of that text, found without
// building their values. A project file is tens of megabytes of timeline behind a Meta part of a few
// hundred bytes: listing projects needs only Meta, and a save that rewrites one part can keep the
// others' text as it stands.
struct JsonTopLevelMember
{
    QByteArray key; // as written between the quotes
    int valueBegin = 0;
    int valueEnd = 0; // one past the value's last byte
};

// Scans the top-level object of the text (after an optional UTF-8 byte-order mark), stopping after
// the member named stopAfter when one is given. Values are skipped by matching brackets and strings,
// not checked: a malformed value is found by the parser that reads it. False when the text is not an
// object of members as far as it was scanned.
bool scanJsonTopLevel(const QByteArray &text, QVector<JsonTopLevelMember> &members,
                      const QByteArray &stopAfter = QByteArray());
