#pragma once

#include "document/croplogic.h"
#include "document/docclip.h"
#include "document/doctype.h"
#include "document/documentmeta.h"
#include "document/thumbnailparams.h"
#include "document/trackclipset.h"
#include "document/trackends.h"
#include "foundation/enums.h"
#include "foundation/time.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QReadWriteLock>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <vector>

class DocTrack;
class MediaLibraryModel;
class QTimer;
class QUndoStack;

// One video project in memory: its identity and metadata, its tracks in their order, the clips on
// them, its own media library and the undo stack through which every edit passes.
//
// Threads. Every change runs on the GUI thread. The media engine, thumbnail jobs and the project
// writer read from their own threads, so the shared structures sit under three read-write locks:
//   m_clipsLock        guards m_clips;
//   m_removedClipsLock guards m_removedClips;
//   m_tracksLock       guards m_clipTracks, m_trackClips, m_clipsByPosCache, m_cacheEpoch, m_tracks,
//                      m_trackOrder, m_removedTracks, the track objects' properties and the
//                      main-track caches.
// When more than one is held they are taken in exactly that order (clips, removed clips, tracks);
// code that needs data under a later lock and then an earlier one collects what it needs, releases,
// and takes the other. A kept order holds the clips of its track beside their uuids, the same objects
// as m_clips holds, and loses a clip as m_clips does; each clip's in-document flag is set under
// m_clipsLock as the clip enters m_clips or leaves it. No signal is ever emitted while a lock is
// held. Everything else (metadata, durations, the library model, the undo stack, the timer) belongs
// to the GUI thread; an edit made from another thread only asks for the thumbnail timer's start,
// which the GUI thread carries out.
class Document : public QObject
{
    Q_OBJECT
public:
    using PropertyHash = QHash<QString, QVariant>;
    using PropertyList = DocClip::PropertyList;

    // An empty document whose parts the project file reader fills (metadata only until then).
    explicit Document(QObject *parent = nullptr);
    // A new project: fresh uuid, creation time now, both parts loaded, one video track at index 0.
    Document(DocType type, double aspectRatio, QObject *parent = nullptr);
    ~Document() override;

    // Where creation and modification times come from: the system clock (UTC) unless a clock is set.
    // A null clock restores the system clock. Set before any document exists; GUI thread only.
    using Clock = QDateTime (*)();
    static void setClock(Clock clock);

    // Metadata.
    QString uuid() const { return m_uuid; }
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QDateTime createdTime() const { return m_createdTime; }
    QDateTime modifiedTime() const { return m_modifiedTime; }
    QString lastExportedPath() const { return m_lastExportedPath; }
    void setLastExportedPath(const QString &path);
    QSize size() const { return m_size; }
    void setSize(const QSize &size);
    QString storagePath() const { return m_storagePath; }
    DocType docType() const { return m_docType; }
    double aspectRatio() const { return m_aspectRatio; }
    Time totalDuration() const { return m_totalDuration; }
    Time graphicalDuration() const { return m_graphicalDuration; }
    // Runs a pending thumbnail update first (GUI thread).
    ThumbnailParams thumbnailParams();
    MediaLibraryModel *libraryModel() const { return m_libraryModel; }
    QUndoStack *undoStack() const { return m_undoStack; }

    bool metaChanged() const { return m_metaChanged; }
    bool libraryChanged() const { return m_libraryChanged; }
    bool fullSaveRequired() const { return m_fullSaveRequired; }
    bool libraryLoaded() const { return m_libraryLoaded; }
    bool timelineLoaded() const { return m_timelineLoaded; }

    // Bytes of the project library's media files: mode 0 all of them, mode 1 those in use; 0 otherwise.
    qint64 mediaSizeForExport(int mode) const;

    // Queries; safe from any thread.
    DocClipPtr clip(const QString &clipUuid) const;
    QList<DocClipPtr> clips() const;
    QVariant clipProperty(const QString &clipUuid, const QString &key) const;
    Enums::ClipType clipType(const QString &clipUuid) const;
    QString trackOfClip(const QString &clipUuid) const;
    QStringList clipsOfTrack(const QString &trackUuid) const;
    // Ordered by ClipPos; kept per track until a clip of the track is added, removed or moved.
    QStringList clipsOfTrackByPos(const QString &trackUuid);
    // The clips themselves in that order, from the same kept order: a pass over a track's later clips
    // then reads each clip without looking its uuid up.
    QVector<DocClipPtr> trackClipsByPos(const QString &trackUuid);
    // The clip `offset` places after the clip (before it when negative) in that order of its track;
    // empty when there is none. Found by the clip's position in the kept order, not by a walk.
    QString clipBesideByPos(const QString &clipUuid, int offset);
    QStringList trackUuids() const;
    int trackIndex(const QString &trackUuid) const;
    Enums::TrackType trackType(const QString &trackUuid) const;
    QVariant trackProperty(const QString &trackUuid, const QString &key) const;

    // Edits, each one command on the undo stack (GUI thread).
    void setClipProperty(const QString &clipUuid, const QString &key, const QVariant &value,
                         Enums::CommandMergeStrategy mergeStrategy);
    // The same for a clip the caller holds, without a look-up of its uuid; nothing when the clip is
    // not in the document.
    void setClipProperty(const DocClipPtr &clip, const QString &key, const QVariant &value,
                         Enums::CommandMergeStrategy mergeStrategy);
    // The uuid of the new clip; empty when no clip could be made (unknown library item).
    QString createClip(Enums::ClipType type, const QString &trackUuid, const QString &libUuid, Time position,
                       Time duration, const PropertyHash &properties = PropertyHash());
    void deleteClip(const QString &clipUuid);
    // The same for a clip the caller holds, without a look-up of its uuid among every clip; nothing
    // when the clip is not in the document.
    void deleteClip(const DocClipPtr &held);
    // A clip made by createClips.
    struct NewClip
    {
        Enums::ClipType type = Enums::UndefinedClip;
        QString trackUuid;
        QString libUuid;
        Time position;
        Time duration;
        // Set in this order after the defaults (and the path); a list rather than a hash: one block for
        // a clip's few first values.
        PropertyList properties;
        // A transition's path (TransitionPath, a text), set first when valid: a value of its own rather
        // than an entry of the list above, whose block a batch of thousands of transitions would
        // otherwise make for each in turn and keep until the clips are made.
        QVariant transitionPath = QVariant();
    };
    using NewClips = QVector<NewClip>;
    // Makes many clips as one undo command, each as createClip would make it, with the document's
    // tables changed once for all of them (an edit that joins every scene of a long project makes
    // thousands). The uuids in the order asked, an empty one for a clip whose library item is unknown;
    // nothing is pushed when no clip can be made. The clips are announced one by one in the order
    // given once all of them are in: a view that places a clip by its track's order expects them in
    // that order.
    QStringList createClips(NewClips clips);
    // Deletes every held clip that is in the document as one undo command, announced in the order
    // given; nothing is pushed when none is.
    void deleteClips(const QVector<DocClipPtr> &held);
    // Frames one clip, or with an empty uuid every clip of the main video track, by a preset, as one
    // undo step ("Изменение кадрирования"); pushes nothing when the framing already matches.
    static void applyCropPreset(Document *document, const QString &clipUuid, CropLogic::CropPreset preset);
    void beginMacro(const QString &text);
    void endMacro();

    // Track operations; not undoable (GUI thread).
    QString addTrack(Enums::TrackType type, const QString &uuid, int index = -1);
    QString addTrackWithProperties(Enums::TrackType type, int index, const PropertyHash &properties);
    void deleteTrack(const QString &trackUuid);
    void setTrackIndex(const QString &trackUuid, int index);
    // The lowest video track, or the lowest audio track that is not a voice-over; created at index 0
    // when asked and missing. Without create they are plain queries, safe from any thread.
    QString mainVideoTrack(bool create);
    QString mainAudioTrack(bool create);
    // The track directly above for effects, titles or transitions; added when there is none.
    QString effectTrackAbove(const QString &trackUuid);
    QString textTrackAbove(const QString &trackUuid);
    QString transitionsTrackAbove(const QString &trackUuid);

    // Recomputes both durations from every clip; an edit of one clip uses updateDurationsOfClip.
    void updateDurations();
    // Recomputes the thumbnail from the first visual clip of the main video track once both parts
    // are loaded; emits thumbnailChanged when it differs. Runs when the thumbnail timer fires.
    void updateThumbnail();
    // Attaches to a voice-over clip the peaks of its recording, read from the file beside the media
    // file (media path + ".peak", one signed byte per peak), as the run-time property "waveform".
    void loadWaveformPeaks(const QString &clipUuid);
    // Gives effect clips that were saved without a place the place of the clip that holds them.
    bool fixupEffectClipTimes();

    // Internal steps of the undo commands; nothing else calls them.
    QString insertClip(Enums::ClipType type, const QString &trackUuid, const QString &libUuid, Time position,
                       Time duration, const PropertyHash &properties);
    void removeClip(const QString &clipUuid);
    void restoreClip(const QString &clipUuid, const QString &trackUuid);
    void forgetRemovedClip(const QString &clipUuid);
    // The steps of the commands of many clips: each changes every table once for the whole batch,
    // under each lock once, and announces the clips one by one afterwards, in the order of the list
    // (from its end when `backwards`). A clip and the track it stands on (or stood on).
    struct PlacedClip
    {
        DocClipPtr clip;
        QString trackUuid;
    };
    using PlacedClips = QVector<PlacedClip>;
    // Makes the clips and puts them on their tracks: the clips made, in the order asked, each with its
    // track; `uuids` gets the uuid of every clip asked, in that order, an empty one for a clip whose
    // library item is unknown.
    // The values given are moved into the clips.
    PlacedClips insertClips(NewClips &clips, QStringList &uuids);
    // Takes those of the clips that are in the document off their tracks; the list keeps the ones
    // taken, in its order, each with the track it stood on (the tracks it held are not read).
    void takeClipsOff(PlacedClips &clips, bool backwards);
    // Puts clips taken off back on their tracks (a track deleted meanwhile comes back).
    void putClipsBack(const PlacedClips &clips, bool backwards);
    void applyClipProperty(const QString &clipUuid, const QString &key, const QVariant &value);
    // The same for the clip itself, which is left alone when it is not in the document.
    void applyClipProperty(const DocClipPtr &clip, const QString &key, const QVariant &value);
    // A value a batch sets on a clip it holds, and what the clip held before the batch first ran.
    struct ClipPropertyEntry
    {
        ClipPropertyEntry() = default;
        ClipPropertyEntry(DocClipPtr clip, QString key, QVariant newValue)
            : clip(std::move(clip))
            , key(std::move(key))
            , newValue(std::move(newValue))
        {
        }

        DocClipPtr clip;
        // The key as the clip keys' shared text (ClipPropertyStore::keyText): found once a batch.
        QString key;
        QVariant newValue;
        QVariant oldValue;
    };
    using ClipPropertyEntries = QVector<ClipPropertyEntry>;
    enum class BatchRun { FirstRedo, Redo, Undo };
    // Applies a batch as applyClipProperty would apply its entries one at a time, each announced as it
    // is made: the new values in order (on the first run each old value read just before its entry),
    // or for an undo the old values from the last entry back. A key the clip keeps in its store alone
    // is resolved to its slot once a batch, and each such value is compared and exchanged under one
    // lock of its clip, the old value taken out rather than copied.
    void applyClipProperties(ClipPropertyEntries &entries, BatchRun run);
    // Moves many clips, each to its own position, as applying "ClipPos" to each in turn would (one
    // announcement a clip that moves), with every lock taken once for all of them: the step of a
    // ripple, which moves the rest of a track. The clips come as the caller holds them, not by uuid,
    // and the caller keeps them for the length of the call: a list of shared pointers would write to
    // every clip's reference count, a cache miss each on a long track. Clips that are gone (not in the
    // document now) are left out.
    struct ClipPosition
    {
        DocClip *clip = nullptr;
        Time to;
    };
    using ClipPositions = QVector<ClipPosition>;
    void applyClipPositions(const ClipPositions &positions);
    void applyAspectRatio(double aspectRatio);

    // The project file's side: the reader fills a document, and the writer reads it, only through
    // these, each of which takes the document's locks itself (the document's thread).
    //
    // The stored metadata, the thumbnail as last computed (thumbnailParams() runs a pending update).
    DocumentMeta meta() const;
    // Takes the metadata as read; it then counts as saved.
    void adoptMeta(const DocumentMeta &meta);
    // Merges the library items as read; the library part then counts as loaded.
    void adoptLibrary(const QVector<MediaLibraryItem> &items);
    // A timeline is read in steps: the file's track order and clip placements (when it keeps them
    // apart from the tracks), each track, each clip, then finishTimelineLoad.
    void adoptPlacements(const QMap<int, QString> &trackIndexes, const QHash<QString, QString> &clipTracks);
    // Takes the track, replacing one of the same uuid, at its index (-1: keeps the index the
    // placements gave it); announces it.
    void adoptTrack(DocTrack *track, int index);
    // Places the clip on the track (an empty uuid keeps the placement adoptPlacements gave it) and
    // returns the track it stands on: empty when it has no place, `trackExists` false when that
    // track is not in the document. The clip itself follows with adoptClip, unannounced.
    QString placeLoadedClip(const QString &clipUuid, const QString &trackUuid, bool &trackExists);
    void adoptClip(const DocClipPtr &clip);
    // Drops placements of clips that were not adopted and places of tracks that do not exist; the
    // timeline then counts as loaded and saved.
    void finishTimelineLoad();
    // Empties the library and timeline parts, leaving the metadata (what a project list keeps).
    void unloadParts();
    // An imported project: a new identity and modification time, metadata to be saved.
    void takeNewIdentity(const QString &uuid, const QDateTime &modifiedTime);
    // A repair made while reading: the whole file is rewritten at the next save.
    void requireFullSave();
    void setStoragePath(const QString &path);

    // What a save has to write.
    struct SaveState
    {
        bool metaChanged = false;
        bool libraryChanged = false;
        bool timelineChanged = false; // the undo stack is not clean
        bool fullSaveRequired = false;
        bool libraryLoaded = false;
        bool timelineLoaded = false;
    };
    SaveState saveState() const;
    // The parts written count as saved; a whole file also ends a required full save.
    void markSaved(bool meta, bool library, bool timeline, bool wholeFile);
    // How many changes each part has had. A save whose writing ends later (on a worker) marks a part
    // saved only when no change came after the moment it was captured.
    struct Revisions
    {
        quint64 meta = 0;
        quint64 library = 0;
        quint64 timeline = 0; // steps of the undo stack
    };
    Revisions revisions() const { return Revisions{m_metaRevision, m_libraryRevision, m_timelineRevision}; }
    // markSaved for the state captured at `at`: a part changed since then stays to be saved.
    void markSavedAt(const Revisions &at, bool meta, bool library, bool timeline, bool wholeFile);
    // The project file as this document last read or wrote it whole. While the file on disk is
    // still that one (its size, time and content hash), a save may keep the parts it does not
    // rewrite as they stand; any other file at that path is written over whole.
    struct StoredFile
    {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        QByteArray hash;
    };
    StoredFile storedFile() const { return m_storedFile; }
    void setStoredFile(const StoredFile &file) { m_storedFile = file; }
    // The tracks in their order and each track's clips by position (ties by uuid), copied so that
    // the engine's readers wait on the locks only briefly.
    struct TimelineSnapshot
    {
        QMap<int, QString> order;
        QHash<QString, QPointer<DocTrack>> tracks;
        QHash<QString, QStringList> clipsOfTrack;
        int clipCount = 0;
    };
    TimelineSnapshot timelineSnapshot();

public Q_SLOTS:
    // Pro projects push one command; Simple projects also fit bars and bar-removing crops of the
    // main video track to the new shape, all in one macro ("Изменение пропорций").
    void setAspectRatio(double aspectRatio);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void modifiedTimeChanged(const QDateTime &dt);
    void totalDurationChanged(const Time &duration);
    void graphicalDurationChanged(const Time &duration);
    void aspectRatioChanged(double aspectRatio);
    void thumbnailChanged(const ThumbnailParams &thumbnailParams);
    void lastExportedPathChanged(const QString &path);
    void trackAdded(const QString &trackUuid);
    void trackDeleted(const QString &trackUuid);
    void trackPropertyChanged(const QString &trackUuid, const QString &property, const QVariant &value);
    void trackIndexChanged(const QString &trackUuid, int oldIndex, int newIndex);
    void clipAdded(const QString &clipUuid, const QString &newTrackUuid);
    void clipDeleted(const QString &clipUuid, const QString &oldTrackUuid);
    void clipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value);
    void clipMovedToAnotherTrack(const QString &clipUuid, const QString &oldTrackUuid, const QString &newTrackUuid);
    // Direct connections only: receivers fill the snapshot in place.
    void saveUiSnapshotRequest(QVariant &snapshot, Enums::CommandType command, Enums::CommandState state);
    void applyUiSnapshot(const QVariant &snapshot, Enums::CommandType command, Enums::CommandState state);

private:
    using RemovedTrack = QPair<int, QPointer<DocTrack>>;
    // A track change collected under the tracks lock and announced once it is released.
    struct TrackEvent
    {
        enum Kind { Added, Deleted, IndexChanged };
        Kind kind = Added;
        QString uuid;
        int oldIndex = -1;
        int newIndex = -1;
    };

    void init();
    void onUndoIndexChanged();
    void noteMetaChanged()
    {
        m_metaChanged = true;
        ++m_metaRevision;
    }
    void onLibraryChanged();
    void restartThumbnailTimer(const DocClipPtr &clip);
    // (Re)starts the thumbnail delay; safe from any thread, the timer itself starting on the GUI thread.
    void scheduleThumbnailUpdate();
    MediaLibraryModel *libraryModelForClipType(Enums::ClipType type) const;
    // The item a new clip of the type would show; of type UndefinedClip when there is none.
    MediaLibraryItem libraryItemOfNewClip(Enums::ClipType type, const QString &libUuid) const;
    void emitTrackEvents(const QVector<TrackEvent> &events);
    // Records the clip's new end (or its removal); the durations that follow are published once the
    // undo stack settles (its index changes), so a macro of many steps, and its undo and redo,
    // announce them once instead of once per clip. Whether the clip is in the document it knows
    // itself, so its uuid is not looked up among every clip.
    void updateDurationsOfClip(const DocClipPtr &held);
    // Puts a batch of clips in the tables (clips, placements, track ends, kept orders) in one pass over
    // them, under the locks once.
    void putInTables(const PlacedClips &clips);
    // Whether any of the clips holds the project's first picture.
    static bool holdsThumbnail(const DocClip &clip) { return clip.isVisual() && clip.clipPos().isZero(); }
    // The set of a track's clips for a run of clips on one track, found once for the run.
    struct TrackClips
    {
        QString track;
        TrackClipSet *set = nullptr;
        int room = 0; // made in the set when adding
    };
    TrackClipSet &trackClipsLocked(TrackClips &cursor, const QString &trackUuid, bool adding);
    // Announces a batch added or taken off, one clip at a time.
    void announceClips(const PlacedClips &clips, bool backwards, bool added);
    // Derives both durations from the recorded track ends, deletes emptied voice-over and subtitle
    // tracks and announces what changed.
    void publishDurations();

    // The callers hold m_tracksLock (reading at least).
    QString mainTrackLocked(Enums::TrackType type) const;
    Enums::TrackType trackTypeLocked(const QString &trackUuid) const;
    QVariant trackPropertyLocked(const QString &trackUuid, const QString &key) const;
    // The callers hold m_tracksLock for writing.
    void dropPosCacheLocked(const QString &trackUuid);
    // Keep a track's cached order by position in step with one clip added, removed or moved, at the
    // cost of a binary search and one shift of the list instead of a new sort.
    void addToPosCacheLocked(const QString &trackUuid, const DocClipPtr &clip);
    void removeFromPosCacheLocked(const QString &trackUuid, const QString &clipUuid, Time position);
    // The same for one clip moved, in place when it keeps its place in the order.
    void movePosCacheLocked(const QString &trackUuid, const QString &clipUuid, Time from, Time to);
    struct PosOrder;
    // The same for many clips added or removed at once: the batch notes each clip as its one pass over
    // the clips meets it, and each kept order is then rebuilt once, in one pass over it, instead of
    // shifted once a clip. The callers hold m_tracksLock for writing from the first note to apply().
    class PosOrderBatch
    {
    public:
        // `room`: how many clips the batch may add to a track at most.
        explicit PosOrderBatch(Document &document, int room = 0)
            : m_document(document)
            , m_room(room)
        {
        }
        // The clip and its uuid stay alive until apply(); `position` is where the clip stands.
        void add(const QString &trackUuid, const DocClipPtr &clip, Time position);
        void remove(const QString &trackUuid, const DocClip &clip);
        void apply();

    private:
        struct Added
        {
            Time position;
            const DocClipPtr *clip;
            int slot; // where it goes in the order as it stands
        };
        struct Track
        {
            QString uuid;
            PosOrder *order = nullptr; // none kept
            std::vector<Added> added;
            std::vector<bool> removed;
            bool anyRemoved = false;
            bool grown = false;   // room made in the order for the clips appended to it
            int lastRemoved = -1; // the slot of the clip removed last
        };
        Track &track(const QString &trackUuid);
        void merge(Track &track);

        Document &m_document;
        int m_room = 0;
        std::vector<Track> m_tracks;
        Track *m_last = nullptr;
    };
    // The track whose kept order the last of a run of moves changed, so that a ripple finds it once.
    struct PosOrderCursor
    {
        const QString *track = nullptr;
        PosOrder *order = nullptr;
    };
    // Puts one clip of a batch in the tables (see putInTables); the callers hold the clips and tracks
    // locks for writing and apply the orders' batch. Whether the clip holds the project's first picture.
    bool putInTablesLocked(const PlacedClip &placed, TrackClips &onTrack, PosOrderBatch &orders);
    void movePosCacheLocked(PosOrderCursor &cursor, const QString &trackUuid, const QString &clipUuid, Time from,
                            Time to);
    // False when the clip is not where its old position puts it in the order.
    static bool moveInPosOrder(PosOrder &order, const QString &clipUuid, Time from, Time to);
    // Place a clip on a track, or take it off, in both directions of the placement.
    void placeClipLocked(const QString &clipUuid, const QString &trackUuid);
    void unplaceClipLocked(const QString &clipUuid);
    void setTrackIndexLocked(const QString &trackUuid, int index, QVector<TrackEvent> &events);
    QString addTrackLocked(DocTrack *track, int index, QVector<TrackEvent> &events);
    bool deleteTrackLocked(const QString &trackUuid);
    // The track of that type above the given one, made when there is none (its events sent).
    QString trackAbove(const QString &trackUuid, Enums::TrackType wanted);
    QString trackAboveLocked(const QString &trackUuid, Enums::TrackType wanted, QVector<TrackEvent> &events);

    QString m_mainVideoTrackCache;
    QString m_mainAudioTrackCache;
    bool m_fullSaveRequired = false;
    QString m_storagePath;
    StoredFile m_storedFile;
    bool m_metaChanged = false;
    quint64 m_metaRevision = 0;
    quint64 m_libraryRevision = 0;
    quint64 m_timelineRevision = 0;
    DocType m_docType = DocType::Pro;
    QString m_uuid;
    QString m_title;
    QDateTime m_createdTime;
    QDateTime m_modifiedTime;
    QString m_lastExportedPath;
    QSize m_size;
    Time m_totalDuration;
    Time m_graphicalDuration;
    ThumbnailParams m_thumbnailParams;
    double m_aspectRatio = 16.0 / 9.0;
    bool m_libraryLoaded = false;
    bool m_libraryChanged = false;
    MediaLibraryModel *m_libraryModel = nullptr;
    bool m_timelineLoaded = false;
    QUndoStack *m_undoStack = nullptr;
    QHash<QString, QPointer<DocTrack>> m_tracks;
    QHash<QString, DocClipPtr> m_clips;
    QHash<QString, DocClipPtr> m_removedClips;
    QHash<QString, QString> m_clipTracks;
    // The inverse of m_clipTracks, so that a track's clips are found without visiting the others.
    QHash<QString, TrackClipSet> m_trackClips;
    QMap<int, QString> m_trackOrder;
    QMap<QString, RemovedTrack> m_removedTracks;
    // A track's clips by position (ties by uuid), with the positions beside them for the searches and
    // the clips themselves for the passes that read them: three lists of the same length in step.
    struct PosOrder
    {
        QVector<Time> positions;
        QStringList uuids;
        QVector<DocClipPtr> clips;
    };
    // The kept order of the track, made and kept when there is none (a copy sharing its lists).
    PosOrder posOrderOf(const QString &trackUuid);
    QHash<QString, PosOrder> m_clipsByPosCache;
    // Bumped whenever a cache entry is dropped, so that a list computed outside the lock is stored
    // only when nothing moved meanwhile.
    quint64 m_cacheEpoch = 0;
    // Where each clip ends, per track (the document's thread only).
    TrackEnds m_trackEnds;
    // A clip's end changed since the durations were last published.
    bool m_durationsPending = false;
    QTimer *m_thumbnailTimer = nullptr;
    mutable QReadWriteLock m_tracksLock;
    mutable QReadWriteLock m_clipsLock;
    mutable QReadWriteLock m_removedClipsLock;
};

// Lower-cased canonical paths of the media the project's clips show, in track order; with the flag
// also every file of the project library. Files that do not exist are left out.
QSet<QString> documentMediaFiles(Document *document, bool includeLibrary);
// Whether the path (compared in lower case) is one of documentMediaFiles.
bool documentUsesFile(Document *document, bool includeLibrary, const QString &path);
