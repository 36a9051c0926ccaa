#pragma once

#include "document/docclip.h"
#include "foundation/time.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

class Document;

// What takes part, at one position of one document, in the picture and in the sound: the active
// clips by uuid, the clip that carries the picture and the partner of a transition in progress on
// it, the effect, transition and text clips, and (for the sound) the clips whose audio is mixed.
//
// A plain value held by its owner: the media processor keeps one for the picture and rebuilds it
// before every composed frame; the audio processor keeps another and rebuilds it with the audio
// rules before every mixed buffer. The document is read only through its accessors, each of which
// takes the document's or the clip's own lock, so a rebuild may see an edit half-way between two
// tracks; the shared pointers keep every listed clip alive while the scene holds it.
//
// Threads: no lock; every member belongs to the one thread of the owner that sets, rebuilds and
// reads the scene.
class playbackscene
{
public:
    playbackscene() = default;

    // Each setter marks the scene for recomputation only when the value changes.
    void setPosition(Time position);
    // A different document also moves the position to 0.
    void setDocument(Document *document);
    void setFocusClipUuid(const QString &clipUuid);
    void setTrimMode(bool trimMode);
    void setCropMode(bool cropMode);

    Time position() const { return m_position; }
    Document *document() const { return m_document; }
    QString focusClipUuid() const { return m_focusClipUuid; }
    bool trimMode() const { return m_trimMode; }
    bool cropMode() const { return m_cropMode; }
    bool isDirty() const { return m_dirty; }

    const QHash<QString, DocClipPtr> &activeClips() const { return m_activeClips; }
    Time documentDuration() const { return m_documentDuration; }
    QString primaryClip() const { return m_primaryClip; }
    QString overlappedClip() const { return m_overlappedClip; }
    const QStringList &effectClipUuids() const { return m_effectClipUuids; }
    const QStringList &textClipUuids() const { return m_textClipUuids; }
    const QSet<QString> &audibleClips() const { return m_audibleClips; }

    // Empties every result and marks the scene for recomputation.
    void reset();
    // The picture: recomputes when marked.
    void rebuild();
    // The video clips under the position, computed afresh on every call (each clip once, in no
    // particular order); the stored results are not touched.
    QList<DocClipPtr> activeVideoClips() const;
    // The composition order: the primary clip with its effects, picture-in-picture clips (closed by
    // a null entry) and titles, the same for the transition partner, the transition clips and,
    // unless mainOnly, the subtitles last. A clip named by several lists appears once per list.
    QVector<DocClipPtr> layers(bool mainOnly);
    // The sound: always recomputes. focusClipUuid empty for none; fullRange: the focused clip is
    // heard over its whole untrimmed media range.
    void rebuildAudio(Document *document, const QString &focusClipUuid, bool fullRange);

    // Subtitles stay on screen this much longer on both sides of their clip.
    static constexpr qint64 SubtitleMarginTicks = 2000000;

private:
    struct Range
    {
        qint64 start = 0;
        qint64 end = 0;
    };
    // The clip's range on the timeline, or over its untrimmed media when mediaRange is set. Clips
    // that show no media (titles, effects, photos) have no media range apart from their clip range.
    static Range rangeOf(const DocClip &clip, bool mediaRange);
    static bool isTrackMuted(const Document &document, const QString &trackUuid);
    void add(const DocClipPtr &clip);
    void addWithAttachments(const QString &clipUuid);
    void addAttachments(const DocClip &clip);
    void findTransitionPartner(const DocClip &primary);
    void appendListed(const QStringList &uuids, QVector<DocClipPtr> &layers) const;
    void appendWithAttachments(const QString &clipUuid, bool mainOnly, QVector<DocClipPtr> &layers) const;
    void chooseAudioPrimary(const Document &document, const QVector<DocClipPtr> &candidates);

    QHash<QString, DocClipPtr> m_activeClips;
    Time m_documentDuration = Time(-1);
    QString m_primaryClip;
    QString m_overlappedClip;
    QStringList m_effectClipUuids;
    QStringList m_textClipUuids;
    QSet<QString> m_audibleClips;
    bool m_dirty = true;
    Document *m_document = nullptr;
    Time m_position = Time::invalid();
    QString m_focusClipUuid;
    bool m_trimMode = false;
    bool m_cropMode = false;
};
