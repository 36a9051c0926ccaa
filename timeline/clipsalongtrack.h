#pragma once

#include "document/docclip.h"

#include <QString>
#include <QVector>

class Document;

// Finds clips named by uuid (the transitions a ripple's scenes name on their edges) in the order of
// the track they stand on, beside the last one found: a pass over a track's scenes names their
// transitions in the order those stand in on their own track, so the next one is one step from the
// last, found without a look-up in the document's table of every clip. A uuid found elsewhere (the
// first one, or one on another track) is looked up in the document once, and its track's order is
// taken for those that follow. Results are what Document::clip gives. For the length of one pass,
// while the document does not change; the document's thread.
class ClipsAlongTrack
{
public:
    explicit ClipsAlongTrack(Document *document);

    // The clip as the pass holds it, valid until the next find or the end of the pass: a copy would
    // count a reference in the clip's own counter block, a cache miss of its own per clip of a long
    // track. Null when there is none.
    const DocClipPtr &find(const QString &clipUuid);

private:
    const DocClipPtr &takeAt(int index);
    // The clip's index in m_order, or -1.
    int placeOf(const DocClipPtr &clip) const;

    Document *m_document = nullptr;
    QString m_track;
    QVector<DocClipPtr> m_order;
    int m_last = -1;
    // The last clip found outside the order, and the null clip: what find() refers to otherwise.
    DocClipPtr m_found;
    const DocClipPtr m_none;
};
