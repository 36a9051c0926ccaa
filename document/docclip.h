#pragma once

#include "document/annotatedlocker.h"
#include "document/clippropertystore.h"
#include "foundation/enums.h"
#include "foundation/time.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>

struct MediaLibraryItem;
struct TransitionInfo;

// One clip of a project. The document owns clips through DocClipPtr and edits them on the GUI
// thread; the media engine, thumbnail jobs and the project writer read them from their own threads.
//
// Threads: m_type, m_uuid, m_libUuid, m_trackUuid, m_filePath and the media facts are written only
// by the constructor and read without locking. m_properties and the five mirrors (m_clipPos,
// m_leftTrim, m_rightTrim, m_speed, m_reverse) are guarded by m_lock: readers from any thread take
// it for reading, setProperty (GUI thread) for writing. m_tempProperties is guarded by m_tempLock
// alone, so setting a run-time property never waits for the read-write lock. m_inDocument is atomic:
// the document sets it on the GUI thread as it takes the clip into its table or out of it.
class DocClip : public QObject
{
    Q_OBJECT
public:
    using PropertyHash = QHash<QString, QVariant>;
    using PropertyList = QVector<QPair<QString, QVariant>>;

    // What a clip takes of its library item: the media facts, the file's path, a colour's fill and
    // the values an effect, a transition or a title starts from. Read once for a batch of clips of one
    // item ("apply to all" makes thousands of the same transition) rather than once for each clip.
    struct Source
    {
        QString libUuid;
        QString filePath;
        Time mediaDuration;
        QSize imageSize;
        int rotation = 0;
        bool fileMissing = false;
        // As checked against the file's frames (a read of the file).
        bool imageAnimationSupport = false;
        bool hasAudioSubtrack = false;
        // A colour item's fill, as its clips' "Brush".
        QVariant brush;
        // The item's values in the application's library, when read with the source; otherwise a clip
        // that starts from them reads them itself (a clip read from a project has its own).
        bool itemValuesRead = false;
        PropertyHash itemValues;
    };
    enum class ItemValues { Read, WhenMissing };
    static Source sourceOf(Enums::ClipType type, const MediaLibraryItem &item, ItemValues itemValues);

    DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position, Time duration,
            const QString &uuid = QString(), PropertyHash properties = PropertyHash());
    // As above, with the properties a project read decoded, handed over whole.
    DocClip(Enums::ClipType type, const QString &trackUuid, const MediaLibraryItem &item, Time position, Time duration,
            const QString &uuid, ClipPropertyStore properties);
    // A new clip with a fresh uuid, the given values set in their order after the defaults, as
    // setProperty would set them one by one (moved into the clip).
    DocClip(Enums::ClipType type, const QString &trackUuid, const Source &source, Time position, Time duration,
            PropertyList given);
    ~DocClip() override;

    Enums::ClipType type() const { return m_type; }
    QString uuid() const { return m_uuid; }
    // The uuid itself, for a holder of the clip (it lasts as long as the clip): no copy.
    const QString &heldUuid() const { return m_uuid; }
    QString libUuid() const { return m_libUuid; }
    QString trackUuid() const { return m_trackUuid; }
    QString filePath() const { return m_filePath; }

    Time mediaDuration() const { return m_mediaDuration; }
    QSize imageSize() const { return m_imageSize; }
    int rotation() const { return m_rotation; }
    bool isFileMissing() const { return m_fileMissing; }
    bool imageAnimationSupport() const { return m_imageAnimationSupport; }
    bool hasAudioSubtrack() const { return m_hasAudioSubtrack; }

    bool isVisual() const;
    bool isVideoAudioOrEffect() const;
    // True when the length comes from the source, the trims and the speed rather than ClipDuration.
    bool durationFromTrims() const;

    Time clipPos() const;
    Time leftTrimSize() const;
    Time rightTrimSize() const;
    bool isReversed() const;
    Time clipDuration() const;
    Time clipEnd() const;

    Time startAfterLeftTransition() const;
    Time visibleStart() const { return startAfterLeftTransition(); }
    Time endBeforeRightTransition() const;
    Time visibleEnd() const { return endBeforeRightTransition(); }
    Time durationBetweenTransitions() const;

    Time mediaStartPos() const;
    Time mediaEndPos() const;
    Time mediaTimeAt(Time position) const;

    float textAnimationSpeed() const;

    QVariant property(const QString &key) const;
    // The same for the key constants, found without making a QString of the key.
    QVariant property(QLatin1String key) const;
    PropertyHash properties() const;
    // Calls visit(key, value) for every property under the clip's read lock, in no particular
    // order, without building a hash of them.
    template<typename Visit> void forEachProperty(Visit visit) const
    {
        AnnotatedLocker locker(m_lock, AnnotatedLocker::Access::Read);
        m_properties.forEach(visit);
    }
    bool hasProperty(const QString &key) const;
    // Only the document's own operations, driven by its undo commands, may call this.
    void setProperty(const QString &key, const QVariant &value);
    // Whether setting the slot's key changes nothing but the value in the store (and what a pass
    // reads of it): not the position, the trims, the speed, the length or the direction, which the
    // clip keeps apart or works out.
    static bool isPlainSlot(int slot);
    // Sets a plain slot's value as setProperty would, under one write lock with the comparison before
    // it: false (nothing set) when the slot holds an equal value already (an absent slot as an invalid
    // value). `old`, when given, receives what the slot held (invalid when absent) either way. The
    // document's own operations only; a batch of thousands of values then looks each clip's slot up
    // once and copies no value out of the lock.
    bool exchangeProperty(int slot, const QVariant &value, QVariant *old);
    // Sets "ClipPos" as setProperty would, under one lock with the reads a move needs: gives where the
    // clip stood and where it ends now; false (nothing set) when it stands there already. The step of
    // a ripple, which moves every later clip; the document's own operations only.
    bool moveTo(Time position, Time &from, Time &end);
    // The uuids listed by the clip's attachment properties (effects, titles, linked clips), in that
    // order, read under one lock.
    QStringList attachedClipUuids() const;

    // What a pass over the rest of a track reads of every clip it moves, read under one read lock
    // instead of one a value: where the clip stands, how long it is, the transition each edge names
    // and whether any attachment property lists a clip (attachedClipUuids() then gives them).
    struct EdgeTransition
    {
        Time size;
        // The transition clip's uuid and the neighbour's in the edge's value itself, not copies (a copy
        // would count a reference in a block of its own, a cache miss for every clip of a long track);
        // both null when the edge holds no transition. Valid until the edge is next set: the value may
        // go with it. Clip values are set only by the document's own operations, on the thread that
        // drives the document's edits; readers on other threads only read, under the lock. So the
        // caller on that thread (the editor within an edit) may read through them after the lock is
        // released, until it sets this clip's edge itself.
        const QString *transition = nullptr;
        const QString *neighbour = nullptr;
    };
    struct PassView
    {
        Time pos;
        Time length;
        EdgeTransition left;
        EdgeTransition right;
        bool hasAttachments = false;
    };
    PassView passView() const;
    // The same without the lock, for the thread that drives the document's edits only: it is the one
    // thread that sets clip values, so nothing can change them while it reads, and readers elsewhere
    // only read. A pass over thousands of clips then takes no lock for what it reads of each.
    PassView passViewOnEditingThread() const;
    // The position, read as passViewOnEditingThread() reads it.
    Time clipPosOnEditingThread() const { return m_clipPos; }

    // A pass over thousands of clips waits on memory at every clip it reaches, the clips lying apart
    // in the heap. It asks the processor for the lines of the clips ahead of it instead, in stages a
    // few clips apart, each stage reading only lines the stage before asked for: the object, then the
    // first values (place, length, edges, attachment lists: the leading slots), then what the edges
    // hold. Hints only: nothing is changed, and a clip not read after all costs nothing but the load.
    // The values are read without the lock, so only on the thread that drives the edits, the one that
    // sets them (the argument of EdgeTransition).
    enum class PrefetchStage { Object, Values, Edges };
    void prefetch(PrefetchStage stage) const
    {
        switch (stage) {
        case PrefetchStage::Object:
            // Up to the property entries' address and mask, which a move reads to set its position:
            // the object's start may lie anywhere in a line, so three lines at most.
            __builtin_prefetch(this);
            __builtin_prefetch(reinterpret_cast<const char *>(this) + 64);
            __builtin_prefetch(reinterpret_cast<const char *>(&m_properties) + sizeof(void *) * 4 - 1);
            break;
        case PrefetchStage::Values:
            m_properties.prefetchLeadingEntries();
            break;
        case PrefetchStage::Edges:
            prefetchEdges();
            break;
        }
    }
    // The stages for a pass at `step` of `count` clips, `clipAt(i)` the i-th clip of the pass (a
    // pointer to it): the object 12 clips ahead, the values 8 ahead, the edges 4 ahead.
    template<typename ClipAt> static void prefetchAhead(const ClipAt &clipAt, int step, int count)
    {
        if (step + 12 < count)
            clipAt(step + 12)->prefetch(PrefetchStage::Object);
        if (step + 8 < count)
            clipAt(step + 8)->prefetch(PrefetchStage::Values);
        if (step + 4 < count)
            clipAt(step + 4)->prefetch(PrefetchStage::Edges);
    }

    // Whether the clip is in its document's table of clips now (not deleted, or restored since): what
    // holders of the clip itself, such as a shift command, ask instead of looking its uuid up.
    bool isInDocument() const { return m_inDocument.load(std::memory_order_acquire); }
    // The document's own operations only, as they add the clip to their table or take it out.
    void setInDocument(bool inDocument) { m_inDocument.store(inDocument, std::memory_order_release); }

    QVariant tempProperty(const QString &key) const;
    void setTempProperty(const QString &key, const QVariant &value);

private:
    // What every constructor comes to: a new clip when `properties` is empty (then `given` is set over
    // its first values), else a clip read from a project.
    DocClip(Enums::ClipType type, const QString &trackUuid, const Source &source, Time position, Time duration,
            const QString &uuid, ClipPropertyStore properties, PropertyList given);
    // Sets a value given to a new clip as storeLocked would, moving it in where it is a plain value.
    void storeGivenLocked(const QString &key, QVariant &value);
    void startLocked(Time position, Time duration, const Source &source);
    void adoptLocked(Time position, ClipPropertyStore properties, const Source &source);
    // Adds the value of every property a clip of this kind always has before anything is set,
    // where the clip has none yet. Only the constructors call it.
    void addDefaults(const Source &source);
    static bool checkAnimatedImage(const QString &filePath);
    // Callers hold m_lock.
    Time lengthLocked() const { return m_length; }
    // The length the values give now: the stored one, or the one the trims and speed leave.
    Time lengthOfValuesLocked() const;
    // Bring the values kept beside the position in step with the property in `slot`, or with all.
    void mirrorLocked(int slot);
    void mirrorAllLocked();
    Time leadingTrimLocked() const { return m_reverse ? m_rightTrim : m_leftTrim; }
    QVariant propertyLocked(const QString &key) const;
    void prefetchEdges() const;
    // `slot` is the key's (ClipPropertyStore::slotOf), -1 for a key outside the table.
    void storeLocked(int slot, const QString &key, const QVariant &value);

    const Enums::ClipType m_type;
    // What a ripple reads or writes for every clip it moves comes first, beside the object's start
    // (and the shared pointer's counts just before it): at 10,000 clips each further cache line of a
    // clip is a miss of its own. So the values a pass reads (the length, both edges, whether anything
    // is attached) are kept here as well, beside the position, in step with the properties they come
    // from: a pass then reads the object alone, not the property entries and each edge's own block.
    std::atomic<bool> m_inDocument{false};
    bool m_reverse = false;
    bool m_hasAttachments = false;
    mutable QReadWriteLock m_lock;
    Time m_clipPos;
    // The length as lengthOfValuesLocked() works it out, kept up to date as the values change.
    Time m_length;
    QString m_uuid;
    // Each edge's transition as the edge's value holds it (an edge of another kind: none). The size is
    // kept here, so that a pass that finds no transition or a zero size reads nothing else; the uuids
    // are read where the value holds them. The value's block stays where it is, unchanged, for as long
    // as the slot holds the value: a variant moved or copied (the store's array reshuffled, a reader's
    // copy) shares the block, a shared block is copied before anyone writes to it, and the clip writes
    // into no edge value it holds (a change puts another value in the slot). Every change of the edge's
    // slot sets the mirror again. Setting it counts no reference in a uuid's block (two cache misses an
    // edge for a batch that sets thousands), and the mirror is half as large as one holding the uuids.
    struct EdgeMirror
    {
        Time size;
        // Null when the edge holds no transition value.
        const TransitionInfo *info = nullptr;
    };
    EdgeMirror m_leftEdge;
    EdgeMirror m_rightEdge;
    ClipPropertyStore m_properties;
    Time m_leftTrim;
    Time m_rightTrim;
    double m_speed = 1.0;
    Time m_mediaDuration;
    QString m_libUuid;
    QString m_trackUuid;
    QString m_filePath;
    QSize m_imageSize;
    int m_rotation = 0;
    bool m_fileMissing = false;
    bool m_imageAnimationSupport = false;
    bool m_hasAudioSubtrack = false;
    mutable QMutex m_tempLock;
    PropertyHash m_tempProperties;
};

using DocClipPtr = QSharedPointer<DocClip>;
