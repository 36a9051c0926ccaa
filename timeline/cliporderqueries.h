#pragma once

#include "document/docclip.h"
#include "document/transitioninfo.h"
#include "foundation/time.h"

#include <QPointer>
#include <QString>

class Document;

// Neighbour questions about the clips of one track, in the order of their positions: the clip at an
// index, the clips beside a clip, where an insertion at an index starts, where a track ends and which
// transition clip follows a clip. Every answer comes from the bound document and is 0, null or false
// when none is bound (or it was destroyed). Holds no clip between calls; the document locks inside.
class ClipOrderQueries
{
public:
    // The built-in library item whose audio clips fill a gap before an audio clip.
    static const QString SilenceItemUuid;

    void setDocument(Document *document);
    Document *document() const;

    DocClipPtr clipAt(const QString &trackUuid, int index) const;
    DocClipPtr neighbourClip(const QString &clipUuid, int offset) const;
    DocClipPtr previousClip(const DocClipPtr &clip) const;
    DocClipPtr nextClip(const DocClipPtr &clip) const;
    Time insertPosition(const QString &trackUuid, int index) const;
    Time trackEnd(const QString &trackUuid) const;

    static TransitionInfo rightTransitionOf(const DocClipPtr &clip);
    DocClipPtr rightTransitionClip(const DocClipPtr &clip) const;

    bool isSilenceClip(const QString &clipUuid) const;
    static bool isSilenceClip(const DocClipPtr &clip);
    static bool isPhotoOrColorClip(const DocClipPtr &clip);
    static bool isPhotoOrColorClip(int clipType);

private:
    QPointer<Document> m_document;
};
