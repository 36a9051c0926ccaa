// The project file's side of Document: what the reader hands in and the writer reads out, each
// step under the document's own locks, in the order document.h sets.
#include "document/document.h"

#include "document/annotatedlocker.h"
#include "document/doctrack.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"

#include <QUndoStack>

namespace {

using Access = AnnotatedLocker::Access;

} // namespace

// Reads without a lock because these fields belong to the GUI thread, so call it there. The
// durations are the last published ones: a clip edit still waiting for the undo stack to settle is
// not in them yet.
DocumentMeta Document::meta() const
{
    DocumentMeta meta;
    meta.docType = m_docType;
    meta.uuid = m_uuid;
    meta.title = m_title;
    meta.createdTime = m_createdTime;
    meta.modifiedTime = m_modifiedTime;
    meta.lastExportedPath = m_lastExportedPath;
    meta.size = m_size;
    meta.aspectRatio = m_aspectRatio;
    meta.graphicalDuration = m_graphicalDuration;
    meta.totalDuration = m_totalDuration;
    meta.thumbnailParams = m_thumbnailParams;
    return meta;
}

// Assigns the fields directly and emits no signal. A field added to DocumentMeta has to be copied
// both here and in meta(), or it is lost between reading and saving.
void Document::adoptMeta(const DocumentMeta &meta)
{
    m_docType = meta.docType;
    m_uuid = meta.uuid;
    m_title = meta.title;
    m_createdTime = meta.createdTime;
    m_modifiedTime = meta.modifiedTime;
    m_lastExportedPath = meta.lastExportedPath;
    m_size = meta.size;
    m_aspectRatio = meta.aspectRatio;
    m_graphicalDuration = meta.graphicalDuration;
    m_totalDuration = meta.totalDuration;
    m_thumbnailParams = meta.thumbnailParams;
    m_metaChanged = false;
}

void Document::adoptLibrary(const QVector<MediaLibraryItem> &items)
{
    m_libraryModel->mergeItems(items);
    // Set even when the list was empty: the flag tells that the part was read, not that it holds
    // items.
    m_libraryLoaded = true;
}

void Document::adoptPlacements(const QMap<int, QString> &trackIndexes, const QHash<QString, QString> &clipTracks)
{
    AnnotatedLocker locker(m_tracksLock, Access::Write);
    // The uuids may name tracks that are not adopted yet; finishTimelineLoad drops those that
    // never arrive.
    for (auto it = trackIndexes.cbegin(); it != trackIndexes.cend(); ++it)
        m_trackOrder.insert(it.key(), it.value());
    for (auto it = clipTracks.cbegin(); it != clipTracks.cend(); ++it)
        placeClipLocked(it.key(), it.value());
    // Which track is the lowest depends on the order just changed, so a remembered answer may no
    // longer hold.
    m_mainVideoTrackCache.clear();
    m_mainAudioTrackCache.clear();
}

// Takes ownership of the track. It must not be the object already held under that uuid, since the
// held one is deleted at the end.
void Document::adoptTrack(DocTrack *track, int index)
{
    const QString uuid = track->uuid();
    DocTrack *replaced = nullptr;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        replaced = m_tracks.value(uuid).data();
        m_tracks.insert(uuid, track);
        if (index >= 0) {
            // One place per track: a track named twice keeps only its last place.
            const int oldIndex = m_trackOrder.key(uuid, -1);
            // With the track at 2 and an index of 0, key 2 goes and key 0 is added; inserting
            // alone would leave the uuid under both. A result of -1 means it had no place.
            if (oldIndex != -1)
                m_trackOrder.remove(oldIndex);
            m_trackOrder.insert(index, uuid);
        }
        m_mainVideoTrackCache.clear();
        m_mainAudioTrackCache.clear();
    }
    // Deleted and announced only after the lock is released, so that receivers can query the
    // document. Deleting null, when nothing was replaced, does nothing.
    delete replaced;
    Q_EMIT trackAdded(uuid);
}

QString Document::placeLoadedClip(const QString &clipUuid, const QString &trackUuid, bool &trackExists)
{
    AnnotatedLocker locker(m_tracksLock, Access::Write);
    if (!trackUuid.isEmpty())
        placeClipLocked(clipUuid, trackUuid);
    const auto placement = m_clipTracks.constFind(clipUuid);
    if (placement == m_clipTracks.cend()) {
        trackExists = false;
        return QString();
    }
    // A placement can name a track that was never adopted, so the uuid is returned even when this
    // is false.
    trackExists = !m_tracks.value(placement.value()).isNull();
    return placement.value();
}

void Document::adoptClip(const DocClipPtr &clip)
{
    AnnotatedLocker locker(m_clipsLock, Access::Write);
    // For a new uuid the subscript inserts a null pointer, hence the null test below. A different
    // clip under the same uuid is flagged as out of the document before it is replaced.
    DocClipPtr &held = m_clips[clip->uuid()];
    if (held && held != clip)
        held->setInDocument(false);
    held = clip;
    clip->setInDocument(true);
}

void Document::finishTimelineLoad()
{
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Read);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        // Collected first because unplacing a clip changes m_clipTracks, which must not happen
        // while it is being iterated.
        QStringList unplaced;
        for (auto it = m_clipTracks.cbegin(); it != m_clipTracks.cend(); ++it) {
            if (!m_clips.contains(it.key()))
                unplaced.append(it.key());
        }
        for (const QString &uuid : qAsConst(unplaced))
            unplaceClipLocked(uuid);
        // The remaining indexes are not renumbered: if 1 of 0, 1 and 2 has no track, 0 and 2 stay.
        for (auto it = m_trackOrder.begin(); it != m_trackOrder.end();) {
            if (!m_tracks.value(it.value()))
                it = m_trackOrder.erase(it);
            else
                ++it;
        }
        // adoptClip leaves the kept orders alone, so one built during the load could lack clips
        // adopted after it.
        m_clipsByPosCache.clear();
        ++m_cacheEpoch;
    }
    m_timelineLoaded = true;
    m_undoStack->setClean();
}

void Document::unloadParts()
{
    if (!m_timelineLoaded && !m_libraryLoaded)
        return;
    // Clearing the stack destroys creating commands, which hand their clips back through
    // forgetRemovedClip (removed-clips lock): it happens before the locks are taken.
    m_undoStack->clear();
    QVector<QPointer<DocTrack>> tracks;
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Write);
        AnnotatedLocker removedLocker(m_removedClipsLock, Access::Write);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        // Only collected here, to be deleted once the locks are released. The guarded pointers
        // turn null if a track is destroyed before its turn.
        tracks = m_tracks.values().toVector();
        for (const RemovedTrack &removed : qAsConst(m_removedTracks))
            tracks.append(removed.second);
        m_tracks.clear();
        // Others may still hold these clips through shared pointers, so the flag has to tell them
        // that the clip has left the document.
        for (const DocClipPtr &clip : qAsConst(m_clips))
            clip->setInDocument(false);
        m_clips.clear();
        m_removedClips.clear();
        m_clipTracks.clear();
        m_trackClips.clear();
        m_trackEnds.clear();
        m_trackOrder.clear();
        m_removedTracks.clear();
        m_clipsByPosCache.clear();
        ++m_cacheEpoch;
        m_mainVideoTrackCache.clear();
        m_mainAudioTrackCache.clear();
        m_timelineLoaded = false;
    }
    for (const QPointer<DocTrack> &track : qAsConst(tracks))
        delete track.data();
    m_libraryModel->removeItemsInFolder(MediaItemsUuids::UsersFolder);
    m_libraryModel->removeItemsInFolder(MediaItemsUuids::RemovedFolder);
    // Reset after the folders are emptied, so that no change noted during the removal outlives the
    // unload.
    m_libraryLoaded = false;
    m_libraryChanged = false;
}

void Document::takeNewIdentity(const QString &uuid, const QDateTime &modifiedTime)
{
    m_uuid = uuid;
    m_modifiedTime = modifiedTime;
    // Also advances the revision, so a save captured before the new identity cannot mark the
    // metadata as saved.
    noteMetaChanged();
}

void Document::requireFullSave()
{
    m_fullSaveRequired = true;
}

void Document::setStoragePath(const QString &path)
{
    m_storagePath = path;
}

Document::SaveState Document::saveState() const
{
    SaveState state;
    state.metaChanged = m_metaChanged;
    state.libraryChanged = m_libraryChanged;
    state.timelineChanged = !m_undoStack->isClean();
    state.fullSaveRequired = m_fullSaveRequired;
    state.libraryLoaded = m_libraryLoaded;
    state.timelineLoaded = m_timelineLoaded;
    return state;
}

void Document::markSaved(bool meta, bool library, bool timeline, bool wholeFile)
{
    if (meta)
        m_metaChanged = false;
    if (library)
        m_libraryChanged = false;
    if (timeline)
        m_undoStack->setClean();
    if (wholeFile)
        m_fullSaveRequired = false;
}

void Document::markSavedAt(const Revisions &at, bool meta, bool library, bool timeline, bool wholeFile)
{
    // If metadata was captured at revision 4 and an edit made it 5, the comparison fails and the
    // changed flag stays set.
    markSaved(meta && at.meta == m_metaRevision, library && at.library == m_libraryRevision,
              timeline && at.timeline == m_timelineRevision, wholeFile);
}

Document::TimelineSnapshot Document::timelineSnapshot()
{
    TimelineSnapshot snapshot;
    {
        // Order and track table are copied under one lock, so they match each other. It is
        // released before the loop because clipsOfTrackByPos does its own locking.
        AnnotatedLocker locker(m_tracksLock, Access::Read);
        snapshot.order = m_trackOrder;
        snapshot.tracks = m_tracks;
    }
    // Each track's clips in position order: the same timeline is always written the same way,
    // whatever order its clips were placed in.
    for (const QString &trackUuid : qAsConst(snapshot.order)) {
        QStringList clips = clipsOfTrackByPos(trackUuid);
        // Counted before the list is moved into the snapshot, as its size cannot be relied on
        // afterwards.
        snapshot.clipCount += clips.size();
        snapshot.clipsOfTrack.insert(trackUuid, std::move(clips));
    }
    return snapshot;
}
