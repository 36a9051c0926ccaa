#include "document/document.h"

#include "document/annotatedlocker.h"
#include "document/clippropertycommand.h"
#include "document/createclipcommand.h"
#include "document/createclipscommand.h"
#include "document/deleteclipcommand.h"
#include "document/deleteclipscommand.h"
#include "document/docaspectcommand.h"
#include "document/doctrack.h"
#include "document/idocumenthost.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"
#include "foundation/sametext.h"
#include "library/mediafilerepository.h"
#include "library/medialibrarymodel.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <vector>

namespace PK = PropertyKeys;

namespace {

constexpr int ThumbnailDelayMs = 5000;

using Access = AnnotatedLocker::Access;

Document::Clock documentClock = nullptr;

QDateTime now()
{
    return documentClock ? documentClock() : QDateTime::currentDateTimeUtc();
}

} // namespace

void Document::setClock(Clock clock)
{
    documentClock = clock;
}

Document::Document(QObject *parent)
    : QObject(parent)
{
    init();
}

Document::Document(DocType type, double aspectRatio, QObject *parent)
    : QObject(parent)
{
    init();
    m_docType = type;
    m_uuid = QUuid::createUuid().toString();
    m_aspectRatio = aspectRatio;
    m_createdTime = now();
    m_modifiedTime = m_createdTime;
    m_libraryLoaded = true;
    m_timelineLoaded = true;
    mainVideoTrack(true);
}

void Document::init()
{
    m_thumbnailTimer = new QTimer(this);
    m_thumbnailTimer->setSingleShot(true);
    m_thumbnailTimer->setInterval(ThumbnailDelayMs);
    connect(m_thumbnailTimer, &QTimer::timeout, this, &Document::updateThumbnail);

    m_libraryModel = new MediaLibraryModel(this);
    {
        MediaFileRepository repository;
        m_libraryModel->setRepository(&repository);
    }
    connect(m_libraryModel, &QAbstractItemModel::rowsInserted, this, &Document::onLibraryChanged);
    connect(m_libraryModel, &QAbstractItemModel::rowsMoved, this, &Document::onLibraryChanged);
    connect(m_libraryModel, &QAbstractItemModel::rowsRemoved, this, &Document::onLibraryChanged);
    connect(m_libraryModel, &MediaLibraryModel::itemFolderChanged, this, &Document::onLibraryChanged);

    m_undoStack = new QUndoStack(this);
    connect(m_undoStack, &QUndoStack::indexChanged, this, &Document::onUndoIndexChanged);
}

Document::~Document()
{
    // The commands hand their removed clips back through the document, so they go while it is
    // still whole; the stack's own clean-up must not announce a modified time from a dying object.
    QObject::disconnect(m_undoStack, nullptr, this, nullptr);
    delete m_undoStack;
    m_undoStack = nullptr;

    for (const RemovedTrack &removed : qAsConst(m_removedTracks))
        delete removed.second.data();
    m_removedTracks.clear();
    for (const QPointer<DocTrack> &track : qAsConst(m_tracks))
        delete track.data();
    m_tracks.clear();
}

// ---------------------------------------------------------------------------------------------
// Metadata

void Document::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    noteMetaChanged();
    Q_EMIT titleChanged(m_title);
}

void Document::setLastExportedPath(const QString &path)
{
    if (path == m_lastExportedPath)
        return;
    m_lastExportedPath = path;
    noteMetaChanged();
    Q_EMIT lastExportedPathChanged(m_lastExportedPath);
}

void Document::setSize(const QSize &size)
{
    if (size == m_size)
        return;
    m_size = size;
    noteMetaChanged();
}

qint64 Document::mediaSizeForExport(int mode) const
{
    if ((mode != 0 && mode != 1) || !m_libraryModel)
        return 0;
    return m_libraryModel->mediaFilesSize(mode == 1);
}

void Document::onUndoIndexChanged()
{
    ++m_timelineRevision;
    // Every step of the stack ends here (a push, a macro's end, an undo or redo, a merge): the
    // durations of all the clips it touched are published once.
    if (m_durationsPending)
        publishDurations();
    const QDateTime time = now();
    if (time == m_modifiedTime)
        return;
    m_modifiedTime = time;
    noteMetaChanged();
    Q_EMIT modifiedTimeChanged(m_modifiedTime);
}

void Document::onLibraryChanged()
{
    m_libraryChanged = true;
    ++m_libraryRevision;
}

MediaLibraryModel *Document::libraryModelForClipType(Enums::ClipType type) const
{
    switch (type) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        // Media clips show items of this project's own library, whichever project is current.
        return m_libraryModel;
    default: {
        const IDocumentHost *application = IDocumentHost::instance();
        return application ? application->modelByClipType(type) : nullptr;
    }
    }
}

void Document::restartThumbnailTimer(const DocClipPtr &clip)
{
    if (clip->isVisual() && clip->clipPos().isZero())
        scheduleThumbnailUpdate();
}

void Document::scheduleThumbnailUpdate()
{
    // A timer starts only on the thread it lives on (the document's). An edit driven from a worker
    // (the storyboard's placement) hands the start to that thread's event loop instead.
    if (QThread::currentThread() == m_thumbnailTimer->thread()) {
        m_thumbnailTimer->start();
        return;
    }
    QTimer *timer = m_thumbnailTimer;
    QMetaObject::invokeMethod(
        timer, [timer] { timer->start(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Clip queries

DocClipPtr Document::clip(const QString &clipUuid) const
{
    AnnotatedLocker locker(m_clipsLock, Access::Read);
    return m_clips.value(clipUuid);
}

QList<DocClipPtr> Document::clips() const
{
    AnnotatedLocker locker(m_clipsLock, Access::Read);
    return m_clips.values();
}

QVariant Document::clipProperty(const QString &clipUuid, const QString &key) const
{
    const DocClipPtr found = clip(clipUuid);
    return found ? found->property(key) : QVariant();
}

Enums::ClipType Document::clipType(const QString &clipUuid) const
{
    const DocClipPtr found = clip(clipUuid);
    return found ? found->type() : Enums::UndefinedClip;
}

QString Document::trackOfClip(const QString &clipUuid) const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    return m_clipTracks.value(clipUuid);
}

QStringList Document::clipsOfTrack(const QString &trackUuid) const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    const auto found = m_trackClips.constFind(trackUuid);
    return found != m_trackClips.cend() ? found->values() : QStringList();
}

QStringList Document::clipsOfTrackByPos(const QString &trackUuid)
{
    return posOrderOf(trackUuid).uuids;
}

QVector<DocClipPtr> Document::trackClipsByPos(const QString &trackUuid)
{
    return posOrderOf(trackUuid).clips;
}

Document::PosOrder Document::posOrderOf(const QString &trackUuid)
{
    QStringList uuids;
    quint64 epoch = 0;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Read);
        const auto cached = m_clipsByPosCache.constFind(trackUuid);
        if (cached != m_clipsByPosCache.cend())
            return *cached;
        const auto placed = m_trackClips.constFind(trackUuid);
        if (placed != m_trackClips.cend())
            uuids = placed->values();
        epoch = m_cacheEpoch;
    }

    // Positions are read under the clips lock, never with the tracks lock held: the lock order
    // is clips before tracks.
    struct Entry
    {
        Time pos;
        QString uuid;
        DocClipPtr clip;
    };
    QVector<Entry> byPos;
    byPos.reserve(uuids.size());
    {
        AnnotatedLocker locker(m_clipsLock, Access::Read);
        for (const QString &uuid : qAsConst(uuids)) {
            DocClipPtr found = m_clips.value(uuid);
            if (found)
                byPos.append({found->clipPos(), uuid, std::move(found)});
        }
    }
    // Equal positions (not made by the editor) fall back to the uuid, so the order is stable.
    std::sort(byPos.begin(), byPos.end(),
              [](const Entry &a, const Entry &b) { return a.pos < b.pos || (a.pos == b.pos && a.uuid < b.uuid); });
    PosOrder order;
    order.positions.reserve(byPos.size());
    order.uuids.reserve(byPos.size());
    order.clips.reserve(byPos.size());
    for (const Entry &entry : qAsConst(byPos)) {
        order.positions.append(entry.pos);
        order.uuids.append(entry.uuid);
        order.clips.append(entry.clip);
    }

    AnnotatedLocker locker(m_tracksLock, Access::Write);
    if (m_cacheEpoch == epoch)
        m_clipsByPosCache.insert(trackUuid, order);
    return order;
}

// ---------------------------------------------------------------------------------------------
// Public edits: each one pushes an undo command

void Document::setClipProperty(const QString &clipUuid, const QString &key, const QVariant &value,
                               Enums::CommandMergeStrategy mergeStrategy)
{
    setClipProperty(clip(clipUuid), key, value, mergeStrategy);
}

void Document::setClipProperty(const DocClipPtr &target, const QString &key, const QVariant &value,
                               Enums::CommandMergeStrategy mergeStrategy)
{
    if (!target || !target->isInDocument())
        return;
    m_undoStack->push(new ClipPropertyCommand(this, target, key, target->property(key), value, mergeStrategy));
}

QString Document::createClip(Enums::ClipType type, const QString &trackUuid, const QString &libUuid, Time position,
                             Time duration, const PropertyHash &properties)
{
    // A clip of an unknown item would make nothing: no undo step that does nothing, no new
    // modified time.
    if (libraryItemOfNewClip(type, libUuid).clipType == Enums::UndefinedClip)
        return QString();
    auto *command = new CreateClipCommand(this, type, trackUuid, libUuid, position, duration, properties);
    // Never merged, so the stack keeps the command alive after the push.
    m_undoStack->push(command);
    return command->clipUuid();
}

void Document::deleteClip(const QString &clipUuid)
{
    deleteClip(clip(clipUuid));
}

void Document::deleteClip(const DocClipPtr &held)
{
    if (!held || !held->isInDocument())
        return; // nothing to delete, so no undo step
    const QString &clipUuid = held->heldUuid();
    m_undoStack->push(new DeleteClipCommand(this, held->type(), clipUuid, trackOfClip(clipUuid)));
}

QStringList Document::createClips(NewClips clips)
{
    // The same library item is most often asked for every clip: looked up once for a run of them.
    bool any = false;
    const NewClip *asked = nullptr;
    for (const NewClip &clip : clips) {
        if (!asked || clip.type != asked->type || clip.libUuid != asked->libUuid) {
            asked = &clip;
            any = libraryItemOfNewClip(clip.type, clip.libUuid).clipType != Enums::UndefinedClip;
        }
        if (any)
            break;
    }
    if (!any)
        return QStringList(); // nothing would be made: no undo step that does nothing
    auto *command = new CreateClipsCommand(this, std::move(clips));
    m_undoStack->push(command);
    return command->takeClipUuids();
}

void Document::deleteClips(const QVector<DocClipPtr> &held)
{
    if (std::none_of(held.cbegin(), held.cend(), [](const DocClipPtr &clip) { return clip && clip->isInDocument(); }))
        return; // nothing to delete, so no undo step
    m_undoStack->push(new DeleteClipsCommand(this, held));
}

void Document::beginMacro(const QString &text)
{
    m_undoStack->beginMacro(text);
}

void Document::endMacro()
{
    m_undoStack->endMacro();
}

// ---------------------------------------------------------------------------------------------
// Internal steps of the undo commands

MediaLibraryItem Document::libraryItemOfNewClip(Enums::ClipType type, const QString &libUuid) const
{
    const MediaLibraryModel *model = libraryModelForClipType(type);
    return model ? model->itemByUuid(libUuid) : MediaLibraryItem();
}

QString Document::insertClip(Enums::ClipType type, const QString &trackUuid, const QString &libUuid, Time position,
                             Time duration, const PropertyHash &properties)
{
    const MediaLibraryItem item = libraryItemOfNewClip(type, libUuid);
    if (item.clipType == Enums::UndefinedClip)
        return QString();

    const DocClipPtr created = DocClipPtr::create(type, trackUuid, item, position, duration);
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        created->setProperty(it.key(), it.value());
    const QString uuid = created->uuid();
    {
        AnnotatedLocker locker(m_clipsLock, Access::Write);
        m_clips.insert(uuid, created);
        created->setInDocument(true);
    }
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        placeClipLocked(uuid, trackUuid);
        addToPosCacheLocked(trackUuid, created);
    }
    restartThumbnailTimer(created);
    Q_EMIT clipAdded(uuid, trackUuid);
    updateDurationsOfClip(created);
    return uuid;
}

void Document::removeClip(const QString &clipUuid)
{
    DocClipPtr removed;
    QString oldTrack;
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Write);
        removed = m_clips.value(clipUuid);
        if (!removed)
            return;
        {
            AnnotatedLocker removedLocker(m_removedClipsLock, Access::Write);
            m_removedClips.insert(clipUuid, removed);
        }
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        oldTrack = m_clipTracks.value(clipUuid);
        m_clips.remove(clipUuid);
        removed->setInDocument(false);
        clipsLocker.unlock();
        unplaceClipLocked(clipUuid);
        removeFromPosCacheLocked(oldTrack, clipUuid, removed->clipPos());
    }
    restartThumbnailTimer(removed);
    Q_EMIT clipDeleted(clipUuid, oldTrack);
    updateDurationsOfClip(removed);
}

void Document::restoreClip(const QString &clipUuid, const QString &trackUuid)
{
    DocClipPtr restored;
    {
        // Back in the document, the clip is no longer among the removed ones: only a deletion in
        // effect keeps a clip there, for its undo.
        AnnotatedLocker locker(m_removedClipsLock, Access::Write);
        restored = m_removedClips.take(clipUuid);
    }
    if (!restored)
        return;
    // A track emptied and deleted meanwhile comes back at its former place, as the same object.
    addTrack(trackTypeForClipType(restored->type()), trackUuid, -1);
    {
        AnnotatedLocker locker(m_clipsLock, Access::Write);
        m_clips.insert(clipUuid, restored);
        restored->setInDocument(true);
    }
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        placeClipLocked(clipUuid, trackUuid);
        addToPosCacheLocked(trackUuid, restored);
    }
    restartThumbnailTimer(restored);
    Q_EMIT clipAdded(clipUuid, trackUuid);
    updateDurationsOfClip(restored);
}

void Document::forgetRemovedClip(const QString &clipUuid)
{
    AnnotatedLocker locker(m_removedClipsLock, Access::Write);
    m_removedClips.remove(clipUuid);
}

namespace {

// The values a new clip is given, moved out of what was asked: the path's entry is made just before its
// clip, so that the one block the clip lets go of serves the next clip's path.
Document::PropertyList givenValues(Document::NewClip &clip)
{
    if (!clip.transitionPath.isValid())
        return std::move(clip.properties);
    static const QString pathKey = ClipPropertyStore::keyText(PK::TransitionPath);
    Document::PropertyList given;
    given.reserve(1 + clip.properties.size());
    // Taken out of what was asked: what it asked for is not read again, and the text, made long
    // before, is not reached through it once more as it is dropped.
    QVariant path(std::move(clip.transitionPath));
    given.append({pathKey, QVariant()});
    given.last().second.swap(path);
    for (auto &each : clip.properties)
        given.append(std::move(each));
    return given;
}

} // namespace

Document::PlacedClips Document::insertClips(NewClips &clips, QStringList &uuids)
{
    // What the clips take of their library item, read once for each run of clips of one item, before
    // the locks are taken (it may read the item's file).
    struct Run
    {
        int first = 0;
        bool known = false;
        DocClip::Source source;
    };
    std::vector<Run> runs;
    for (int index = 0; index < clips.size(); ++index) {
        const NewClip &clip = clips.at(index);
        const NewClip *asked = runs.empty() ? nullptr : &clips.at(runs.back().first);
        if (asked && clip.type == asked->type && clip.libUuid == asked->libUuid)
            continue;
        const MediaLibraryItem item = libraryItemOfNewClip(clip.type, clip.libUuid);
        Run run;
        run.first = index;
        run.known = item.clipType != Enums::UndefinedClip;
        if (run.known)
            run.source = DocClip::sourceOf(clip.type, item, DocClip::ItemValues::Read);
        runs.push_back(std::move(run));
    }
    uuids.clear();
    uuids.reserve(clips.size());
    PlacedClips placed;
    placed.reserve(clips.size());
    bool thumbnail = false;
    {
        // Each clip goes into the tables as soon as it is made, while its memory is still at hand: a
        // second pass over thousands of clips made before would find them fallen out of the caches.
        // None of them is anyone else's before it is in.
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Write);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        m_clips.reserve(m_clips.size() + clips.size());
        m_clipTracks.reserve(m_clipTracks.size() + clips.size());
        TrackClips onTrack;
        onTrack.room = clips.size();
        PosOrderBatch orders(*this, clips.size());
        auto run = runs.cbegin();
        for (int index = 0; index < clips.size(); ++index) {
            if (std::next(run) != runs.cend() && std::next(run)->first == index)
                ++run;
            NewClip &clip = clips[index];
            if (!run->known) {
                uuids.append(QString());
                continue;
            }
            placed.append({DocClipPtr::create(clip.type, clip.trackUuid, run->source, clip.position, clip.duration,
                                              givenValues(clip)),
                           clip.trackUuid});
            const PlacedClip &made = placed.constLast();
            uuids.append(made.clip->heldUuid());
            thumbnail = putInTablesLocked(made, onTrack, orders) || thumbnail;
        }
        orders.apply();
    }
    if (placed.isEmpty())
        return placed;
    m_durationsPending = true;
    if (thumbnail)
        scheduleThumbnailUpdate();
    announceClips(placed, false, true);
    return placed;
}

void Document::takeClipsOff(PlacedClips &clips, bool backwards)
{
    // The batch's command holds the clips it takes off and puts back itself: they are not kept among
    // the removed clips, which only the commands that name a clip by its uuid need. The list is
    // changed in place: a new list would let go of every clip of the old one, a write to each clip's
    // count. Every table is changed in one pass over the clips, each clip's memory read once.
    int kept = 0;
    bool thumbnail = false;
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Write);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        TrackClips onTrack;
        PosOrderBatch orders(*this);
        for (int index = 0; index < clips.size(); ++index) {
            // The track ends find a clip by its address: where its record is can be asked for ahead
            // without reading the clip.
            if (index + 8 < clips.size())
                m_trackEnds.prefetch(clips.at(index + 8).clip.data());
            PlacedClip &each = clips[index];
            const DocClipPtr &clip = each.clip;
            // The flag is set under the clips lock as the clip enters or leaves m_clips.
            if (!clip || !clip->isInDocument())
                continue;
            const QString &uuid = clip->heldUuid();
            // Found and erased rather than removed: a removal compares the key with the next entry of
            // its bucket as well (a table of many values a key), reading another clip's uuid, a miss of
            // its own at thousands of clips.
            const auto listed = m_clips.find(uuid);
            if (listed != m_clips.end())
                m_clips.erase(listed);
            clip->setInDocument(false);
            thumbnail = thumbnail || holdsThumbnail(*clip);
            const auto placed = m_clipTracks.find(uuid);
            if (placed != m_clipTracks.end()) {
                if (!each.trackUuid.isSharedWith(placed.value()))
                    each.trackUuid = placed.value();
                trackClipsLocked(onTrack, each.trackUuid, false).remove(uuid);
                orders.remove(each.trackUuid, *clip);
                m_clipTracks.erase(placed);
            } else {
                each.trackUuid.clear();
            }
            m_trackEnds.remove(clip.data());
            if (kept != index)
                clips[kept] = std::move(each);
            ++kept;
        }
        clips.erase(clips.begin() + kept, clips.end());
        // A track's set emptied by the batch stays, with its room: "no transition for all" empties
        // the transitions' track and the next "apply to all" fills it again, and freeing a table of
        // thousands of buckets to grow it anew showed as a tenth of the whole deletion. Absent and
        // empty read alike; the set goes with its track.
        orders.apply();
    }
    m_durationsPending = true;
    if (thumbnail)
        scheduleThumbnailUpdate();
    announceClips(clips, backwards, false);
}

void Document::putClipsBack(const PlacedClips &clips, bool backwards)
{
    PlacedClips back;
    back.reserve(clips.size());
    for (const PlacedClip &each : clips) {
        if (each.clip && !each.clip->isInDocument())
            back.append(each);
    }
    if (back.isEmpty())
        return;
    // A track emptied and deleted meanwhile comes back at its former place, as the same object.
    const QString *lastTrack = nullptr;
    for (const PlacedClip &each : qAsConst(back)) {
        if (lastTrack && *lastTrack == each.trackUuid)
            continue;
        lastTrack = &each.trackUuid;
        addTrack(trackTypeForClipType(each.clip->type()), each.trackUuid, -1);
    }
    putInTables(back);
    announceClips(back, backwards, true);
}

TrackClipSet &Document::trackClipsLocked(TrackClips &cursor, const QString &trackUuid, bool adding)
{
    if (!cursor.set || !sameText(cursor.track, trackUuid)) {
        cursor.track = trackUuid;
        cursor.set = &m_trackClips[trackUuid];
        if (adding)
            cursor.set->reserve(cursor.room);
    }
    return *cursor.set;
}

void Document::putInTables(const PlacedClips &clips)
{
    // The clips are new or were taken off: none has a place to leave first. Every table is changed
    // in one pass over the clips, each clip's memory read once.
    bool thumbnail = false;
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Write);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Write);
        m_clips.reserve(m_clips.size() + clips.size());
        m_clipTracks.reserve(m_clipTracks.size() + clips.size());
        TrackClips onTrack;
        onTrack.room = clips.size();
        PosOrderBatch orders(*this, clips.size());
        for (const PlacedClip &each : clips)
            thumbnail = putInTablesLocked(each, onTrack, orders) || thumbnail;
        orders.apply();
    }
    m_durationsPending = true;
    if (thumbnail)
        scheduleThumbnailUpdate();
}

bool Document::putInTablesLocked(const PlacedClip &placed, TrackClips &onTrack, PosOrderBatch &orders)
{
    const DocClipPtr &clip = placed.clip;
    const QString &uuid = clip->heldUuid();
    // The places in the track's set and in the track ends are asked for before the tables below are
    // changed, so that the waits overlap with their work.
    TrackClipSet &onItsTrack = trackClipsLocked(onTrack, placed.trackUuid, true);
    const uint hash = qHash(uuid);
    onItsTrack.prefetch(hash);
    m_trackEnds.prefetch(clip.data());
    m_clips.insert(uuid, clip);
    clip->setInDocument(true);
    m_clipTracks.insert(uuid, placed.trackUuid);
    onItsTrack.insert(uuid, hash);
    // The document's thread sets every clip value, so its own reads need no lock (see DocClip).
    const DocClip::PassView view = clip->passViewOnEditingThread();
    orders.add(placed.trackUuid, clip, view.pos);
    m_trackEnds.set(clip.data(), placed.trackUuid, view.pos + view.length);
    return clip->isVisual() && view.pos.isZero();
}

void Document::announceClips(const PlacedClips &clips, bool backwards, bool added)
{
    // Nothing to build the announcements for when nobody listens (an edit made before any view).
    static const QMetaMethod addedSignal = QMetaMethod::fromSignal(&Document::clipAdded);
    static const QMetaMethod deletedSignal = QMetaMethod::fromSignal(&Document::clipDeleted);
    if (!isSignalConnected(added ? addedSignal : deletedSignal))
        return;
    const int count = clips.size();
    for (int step = 0; step < count; ++step) {
        const PlacedClip &each = clips.at(backwards ? count - 1 - step : step);
        if (added)
            Q_EMIT clipAdded(each.clip->heldUuid(), each.trackUuid);
        else
            Q_EMIT clipDeleted(each.clip->heldUuid(), each.trackUuid);
    }
}

void Document::applyClipProperty(const QString &clipUuid, const QString &key, const QVariant &value)
{
    applyClipProperty(clip(clipUuid), key, value);
}

void Document::applyClipProperty(const DocClipPtr &target, const QString &key, const QVariant &value)
{
    // A clip taken out of the document is as one not found by its uuid.
    if (!target || !target->isInDocument())
        return;
    const QString &clipUuid = target->heldUuid();
    if (target->property(key) == value)
        return;
    const Time oldPos = target->clipPos();
    target->setProperty(key, value);

    const Time newPos = target->clipPos();
    if (newPos != oldPos) {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        const QString trackUuid = m_clipTracks.value(clipUuid);
        movePosCacheLocked(trackUuid, clipUuid, oldPos, newPos);
    }

    // A trim-derived clip turns a length into a right trim: announce what was really stored, then
    // the length that follows from it, so a listener never sees a length before its cause.
    const bool fromTrims = target->durationFromTrims();
    const bool lengthKey = isDurationProperty(key);
    if (fromTrims && key == PK::ClipDuration)
        Q_EMIT clipPropertyChanged(clipUuid, PK::RightTrimSize, QVariant::fromValue(target->rightTrimSize()));
    else
        Q_EMIT clipPropertyChanged(clipUuid, key, value);
    if (fromTrims && lengthKey)
        Q_EMIT clipPropertyChanged(clipUuid, PK::ClipDuration, QVariant::fromValue(target->clipDuration()));

    if (key == PK::ClipPos || lengthKey)
        updateDurationsOfClip(target);

    if (key == PK::ClipPos || key == PK::LeftTrimSize || key == PK::TextEffects)
        restartThumbnailTimer(target);
    if (target->type() == Enums::TextClip && key == PK::Html)
        scheduleThumbnailUpdate();
}

void Document::applyClipProperties(ClipPropertyEntries &entries, BatchRun run)
{
    // Nothing to build the announcements for when nobody listens (an edit made before any view).
    static const QMetaMethod changed = QMetaMethod::fromSignal(&Document::clipPropertyChanged);
    const bool announce = isSignalConnected(changed);
    const bool undo = run == BatchRun::Undo;
    const bool readOld = run == BatchRun::FirstRedo;
    // A batch names a few keys over and over (both edges of every transition), each as one shared
    // text: told apart by the text's block, each key's slot found once.
    struct KeyOfBatch
    {
        QString key;
        int slot = -1;
        // Set in the clip's store alone: no position, length, thumbnail or duration to follow.
        bool plain = false;
    };
    QVarLengthArray<KeyOfBatch, 4> keys;
    // Where the key is in `keys` (no copy of its text a change).
    const auto keyOf = [&keys](const QString &key) {
        for (int index = 0; index < keys.size(); ++index) {
            if (keys[index].key.isSharedWith(key))
                return index;
        }
        for (int index = 0; index < keys.size(); ++index) {
            if (keys[index].key == key)
                return index;
        }
        const int slot = ClipPropertyStore::slotOf(key);
        keys.append({key, slot, DocClip::isPlainSlot(slot) && key != PK::TextEffects && key != PK::Html});
        return keys.size() - 1;
    };
    const int count = entries.size();
    // The clips ahead are asked of the memory while one is changed (see DocClip::prefetch).
    const auto clipAt = [&entries, undo, count](int step) {
        return entries.at(undo ? count - 1 - step : step).clip.data();
    };
    if (count == 0)
        return;
    // Detached once for the whole step, not checked at every entry.
    ClipPropertyEntry *const each = entries.data();
    for (int step = 0; step < count; ++step) {
        DocClip::prefetchAhead(clipAt, step, count);
        ClipPropertyEntry &entry = each[undo ? count - 1 - step : step];
        const QVariant &value = undo ? entry.oldValue : entry.newValue;
        const KeyOfBatch &key = keys[keyOf(entry.key)];
        if (!key.plain || !entry.clip->isInDocument()) {
            if (readOld)
                entry.oldValue = entry.clip->property(entry.key);
            applyClipProperty(entry.clip, entry.key, value);
            continue;
        }
        DocClip &clip = *entry.clip;
        if (clip.exchangeProperty(key.slot, value, readOld ? &entry.oldValue : nullptr) && announce)
            Q_EMIT clipPropertyChanged(clip.heldUuid(), entry.key, value);
    }
}

void Document::applyClipPositions(const ClipPositions &positions)
{
    struct Moved
    {
        DocClip *clip = nullptr;
        const QString *uuid = nullptr;
        // The placement's value in m_clipTracks, which only this thread changes.
        const QString *track = nullptr;
        Time from;
        Time to;
        Time end;
    };
    // A ripple moves thousands of clips: the list's memory is kept from one call to the next on this
    // thread (a fresh block of that size is new pages every time). A call made by a receiver of the
    // announcements below finds the kept list taken and makes its own.
    static thread_local std::vector<Moved> kept;
    std::vector<Moved> moved;
    moved.swap(kept);
    moved.clear();
    moved.reserve(size_t(positions.size()));
    const auto keep = qScopeGuard([&moved] {
        moved.clear();
        if (kept.capacity() < moved.capacity())
            kept.swap(moved);
    });
    bool thumbnailMoved = false;
    // The clips ahead are asked of the memory while the one at hand moves (see DocClip::prefetch); a
    // clip already gone is asked for too, harmlessly.
    const int count = positions.size();
    const auto clipAt = [&positions](int index) { return positions.at(index).clip; };
    for (int index = 0; index < count; ++index) {
        if (index + 8 < count && clipAt(index + 8))
            clipAt(index + 8)->prefetch(DocClip::PrefetchStage::Object);
        if (index + 4 < count && clipAt(index + 4))
            clipAt(index + 4)->prefetch(DocClip::PrefetchStage::Values);
        const ClipPosition &entry = positions.at(index);
        // The caller's clip, not a look-up of its uuid (a miss in a table of every clip): whether it
        // is still in the document is the clip's own flag, which only this thread changes.
        DocClip *clip = entry.clip;
        if (!clip || !clip->isInDocument())
            continue;
        Moved move{clip, nullptr, nullptr, Time(), entry.to, Time()};
        if (!clip->moveTo(move.to, move.from, move.end))
            continue;
        thumbnailMoved = thumbnailMoved || (move.to.isZero() && clip->isVisual());
        moved.push_back(move);
    }
    if (moved.empty())
        return;
    // The uuids, held by the clips, which the caller keeps while this runs: not copied.
    for (Moved &move : moved)
        move.uuid = &move.clip->heldUuid();
    // The pass below reads every moved clip's uuid where the clip holds it, and a ripple
    // of thousands has pushed the first clips' lines out of the processor's cache by then: the uuids
    // ahead are asked for while a move is dealt with.
    const auto prefetchUuidAhead = [&moved](size_t index) {
        constexpr size_t Ahead = 8;
        if (index + Ahead < moved.size())
            __builtin_prefetch(moved[index + Ahead].uuid);
    };
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        // A track's kept order lists that track's clips only, so a clip found in the kept order of a
        // track a recent move was on stands on that track: the moves of a ripple (the scenes of one
        // track and the transitions of another, in turn) then need no look-up of their track, a miss
        // in a table of every clip. The most recent first.
        //
        // Each order is tried first for clips of the kind last found in it: a scene looked for among
        // the transitions that start where it starts would be told from them by its uuid's text, a
        // miss in a block of its own for every clip of the ripple.
        struct Recent
        {
            PosOrderCursor cursor;
            Enums::ClipType kind = Enums::UndefinedClip;
        };
        std::array<Recent, 3> recent{};
        for (size_t index = 0; index < moved.size(); ++index) {
            prefetchUuidAhead(index);
            Moved &move = moved[index];
            const Enums::ClipType kind = move.clip->type();
            const auto findIn = [&](bool sameKind) {
                return std::find_if(recent.begin(), recent.end(), [&](const Recent &each) {
                    return (each.kind == kind) == sameKind && each.cursor.order &&
                           moveInPosOrder(*each.cursor.order, *move.uuid, move.from, move.to);
                });
            };
            auto known = findIn(true);
            if (known == recent.end())
                known = findIn(false);
            if (known != recent.end()) {
                ++m_cacheEpoch;
                move.track = known->cursor.track;
                known->kind = kind;
                continue;
            }
            const auto placed = m_clipTracks.constFind(*move.uuid);
            if (placed == m_clipTracks.cend()) {
                ++m_cacheEpoch;
                continue;
            }
            move.track = &placed.value();
            PosOrderCursor cursor;
            movePosCacheLocked(cursor, *move.track, *move.uuid, move.from, move.to);
            // No order left for the track (none was kept, or it was dropped just now): a recent
            // entry for it would point at a dropped order.
            for (Recent &entry : recent) {
                if (entry.cursor.track && *entry.cursor.track == *move.track)
                    entry = Recent();
            }
            if (cursor.order) {
                std::rotate(recent.begin(), recent.end() - 1, recent.end());
                recent.front() = Recent{cursor, kind};
            }
        }
    }
    // The ends are recorded by clip object: no uuid is read.
    for (const Moved &move : moved) {
        if (!move.track)
            m_trackEnds.remove(move.clip);
        else
            m_trackEnds.set(move.clip, *move.track, move.end);
    }
    m_durationsPending = true;
    // Nothing to build the announcements for when nobody listens (an edit made before any view).
    static const QMetaMethod changed = QMetaMethod::fromSignal(&Document::clipPropertyChanged);
    if (isSignalConnected(changed)) {
        static const QString positionKey = PK::ClipPos;
        for (const Moved &move : moved)
            Q_EMIT clipPropertyChanged(*move.uuid, positionKey, QVariant::fromValue(move.to));
    }
    if (thumbnailMoved)
        scheduleThumbnailUpdate();
}

void Document::applyAspectRatio(double aspectRatio)
{
    // Written so that a NaN on either side counts as a change.
    if (aspectRatio == m_aspectRatio)
        return;
    m_aspectRatio = aspectRatio;
    noteMetaChanged();
    Q_EMIT aspectRatioChanged(m_aspectRatio);
}

// ---------------------------------------------------------------------------------------------
// Durations

void Document::updateDurations()
{
    m_trackEnds.clear();
    {
        AnnotatedLocker clipsLocker(m_clipsLock, Access::Read);
        AnnotatedLocker tracksLocker(m_tracksLock, Access::Read);
        for (auto it = m_clips.cbegin(); it != m_clips.cend(); ++it) {
            const auto placement = m_clipTracks.constFind(it.key());
            if (placement != m_clipTracks.cend())
                m_trackEnds.set(it.value().data(), placement.value(), it.value()->clipEnd());
        }
    }
    publishDurations();
}

void Document::updateDurationsOfClip(const DocClipPtr &held)
{
    const QString &clipUuid = held->heldUuid();
    const QString trackUuid = held->isInDocument() ? trackOfClip(clipUuid) : QString();
    if (!trackUuid.isEmpty())
        m_trackEnds.set(held.data(), trackUuid, held->clipEnd());
    else
        m_trackEnds.remove(held.data());
    m_durationsPending = true;
}

void Document::publishDurations()
{
    m_durationsPending = false;
    const QString mainVideo = mainVideoTrack(false);

    struct TrackEnd
    {
        QString uuid;
        bool dropWhenEmpty = false;
        Time end;
    };
    QVector<TrackEnd> walk;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Read);
        walk.reserve(m_tracks.size());
        for (auto it = m_tracks.cbegin(); it != m_tracks.cend(); ++it) {
            TrackEnd entry;
            entry.uuid = it.key();
            entry.dropWhenEmpty = trackPropertyLocked(it.key(), PK::IsVoiceover).toBool() ||
                                  trackPropertyLocked(it.key(), PK::IsSubtitle).toBool();
            entry.end = m_trackEnds.end(entry.uuid);
            walk.append(entry);
        }
    }

    Time graphical;
    Time total;
    // Emptied voice-over and subtitle tracks are collected during the walk and deleted after it.
    QStringList emptied;
    for (const TrackEnd &entry : qAsConst(walk)) {
        if (entry.uuid == mainVideo) {
            graphical = entry.end;
        } else {
            total = qMax(total, entry.end);
            if (entry.end.isZero() && entry.dropWhenEmpty)
                emptied.append(entry.uuid);
        }
    }
    for (const QString &uuid : qAsConst(emptied))
        deleteTrack(uuid);

    total = qMax(total, graphical);
    if (graphical != m_graphicalDuration) {
        m_graphicalDuration = graphical;
        noteMetaChanged();
        Q_EMIT graphicalDurationChanged(m_graphicalDuration);
    }
    if (total != m_totalDuration) {
        m_totalDuration = total;
        noteMetaChanged();
        Q_EMIT totalDurationChanged(m_totalDuration);
    }
}

// ---------------------------------------------------------------------------------------------
// Aspect ratio and framing

void Document::setAspectRatio(double aspectRatio)
{
    if (aspectRatio == m_aspectRatio)
        return;
    if (m_docType == DocType::Pro) {
        m_undoStack->push(new DocAspectCommand(this, aspectRatio));
        return;
    }
    const QString mainVideo = mainVideoTrack(false);
    if (mainVideo.isEmpty()) {
        m_undoStack->push(new DocAspectCommand(this, aspectRatio));
        return;
    }

    // The presets are read under the old shape and applied again under the new one.
    QMap<QString, CropLogic::CropPreset> remembered; // ascending uuid order
    const QStringList onMainTrack = clipsOfTrack(mainVideo);
    for (const QString &uuid : onMainTrack) {
        const CropLogic::CropPreset preset = CropLogic::cropStateOfClip(this, uuid).preset;
        if (preset != CropLogic::Custom && preset != CropLogic::Invalid)
            remembered.insert(uuid, preset);
    }

    const bool macro = !remembered.isEmpty();
    if (macro)
        beginMacro(QStringLiteral("Изменение пропорций"));
    m_undoStack->push(new DocAspectCommand(this, aspectRatio));
    for (auto it = remembered.cbegin(); it != remembered.cend(); ++it)
        applyCropPreset(this, it.key(), it.value());
    if (macro)
        endMacro();
}

namespace {

Enums::FrameScaleStrategy toStrategy(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Enums::FrameScaleStrategy>())
        return value.value<Enums::FrameScaleStrategy>();
    return value.toInt() == Enums::Crop ? Enums::Crop : Enums::Fit;
}

ClipProperties::RotateFlipStruct toRotateFlip(const QVariant &value)
{
    return value.value<ClipProperties::RotateFlipStruct>();
}

} // namespace

void Document::applyCropPreset(Document *document, const QString &clipUuid, CropLogic::CropPreset preset)
{
    if (!document || preset == CropLogic::Custom)
        return;
    QStringList targets;
    if (clipUuid.isEmpty()) {
        const QString mainVideo = document->mainVideoTrack(false);
        if (mainVideo.isEmpty())
            return;
        targets = document->clipsOfTrackByPos(mainVideo);
    } else {
        targets.append(clipUuid);
    }

    const double aspect = document->aspectRatio();
    bool macro = false;
    for (const QString &uuid : qAsConst(targets)) {
        const DocClipPtr target = document->clip(uuid);
        if (!target || (target->type() != Enums::VideoClip && target->type() != Enums::PhotoClip))
            continue;
        const Enums::FrameScaleStrategy oldStrategy = toStrategy(target->property(PK::FrameScaleStrategy));
        const QRectF oldRect = target->property(PK::CropRect).toRectF();
        const bool oldBlur = target->property(PK::BlurBackground).toBool();

        Enums::FrameScaleStrategy strategy = oldStrategy;
        QRectF rect = oldRect;
        bool blur = oldBlur;
        switch (preset) {
        case CropLogic::BlackBars:
        case CropLogic::BlurredBars:
            strategy = Enums::Fit;
            rect = QRectF(0, 0, 0, 0);
            blur = preset == CropLogic::BlurredBars;
            break;
        case CropLogic::RemoveBlackBars: {
            const int angle = toRotateFlip(target->property(PK::RotateFlip)).angle + target->rotation();
            QSize displayed = target->imageSize();
            if (angle % 180 != 0)
                displayed.transpose();
            const double sourceAspect =
                displayed.height() != 0 ? double(displayed.width()) / double(displayed.height()) : 0.0;
            if (qFuzzyCompare(sourceAspect, aspect)) {
                strategy = Enums::Fit;
                rect = QRectF(0, 0, 0, 0);
                blur = true;
            } else {
                strategy = Enums::Crop;
                rect = CropLogic::cropRectForPreset(QRectF(0, 0, 1, 1), aspect, target->imageSize(), angle);
            }
            break;
        }
        default:
            break;
        }

        const bool sameStrategy = strategy == oldStrategy;
        const bool sameRect = fuzzyCompareRects(rect, oldRect);
        const bool sameBlur = blur == oldBlur;
        if (sameStrategy && sameRect && sameBlur)
            continue;
        if (!macro) {
            document->beginMacro(clipPropertyUndoText(PK::CropRect));
            macro = true;
        }
        if (!sameStrategy)
            document->setClipProperty(uuid, PK::FrameScaleStrategy, QVariant::fromValue(strategy), Enums::DontMerge);
        if (!sameRect)
            document->setClipProperty(uuid, PK::CropRect, rect, Enums::DontMerge);
        if (!sameBlur)
            document->setClipProperty(uuid, PK::BlurBackground, blur, Enums::DontMerge);
    }
    if (macro)
        document->endMacro();
}

// ---------------------------------------------------------------------------------------------
// Project thumbnail and voice-over peaks

ThumbnailParams Document::thumbnailParams()
{
    if (m_thumbnailTimer->isActive()) {
        m_thumbnailTimer->stop();
        updateThumbnail();
    }
    return m_thumbnailParams;
}

void Document::updateThumbnail()
{
    if (!m_libraryLoaded || !m_timelineLoaded)
        return;

    ThumbnailParams fresh;
    const QString mainVideo = mainVideoTrack(false);
    const QStringList onMainTrack = mainVideo.isEmpty() ? QStringList() : clipsOfTrackByPos(mainVideo);
    for (const QString &uuid : onMainTrack) {
        const DocClipPtr first = clip(uuid);
        if (!first || !first->isVisual())
            continue;
        fresh.filePath = first->filePath();
        fresh.mediaDuration = first->mediaDuration();
        fresh.point = first->leftTrimSize();
        fresh.libUuid = first->libUuid();
        fresh.clipType = first->type();
        if (fresh.clipType == Enums::ColorClip)
            fresh.brush = first->property(PK::Brush).value<QBrush>();
        const QStringList titles = first->property(PK::TextEffects).toStringList();
        if (!titles.isEmpty()) {
            const DocClipPtr title = clip(titles.first());
            if (title)
                fresh.title = title->property(PK::Html).toString();
        }
        break;
    }

    const ThumbnailParams &old = m_thumbnailParams;
    const bool differs = fresh.filePath != old.filePath || fresh.mediaDuration != old.mediaDuration ||
                         fresh.point != old.point || fresh.libUuid != old.libUuid || fresh.clipType != old.clipType ||
                         fresh.title != old.title || (fresh.clipType == Enums::ColorClip && fresh.brush != old.brush);
    if (!differs)
        return;
    m_thumbnailParams = fresh;
    Q_EMIT thumbnailChanged(m_thumbnailParams);
}

void Document::loadWaveformPeaks(const QString &clipUuid)
{
    const DocClipPtr target = clip(clipUuid);
    if (!target)
        return;
    if (target->property(PK::Voiceover).toBool()) {
        const MediaLibraryItem item = m_libraryModel->itemByUuid(target->libUuid());
        const QString mediaPath = item.file.filePath();
        if (!mediaPath.isEmpty()) {
            QFile peaks(mediaPath + QStringLiteral(".peak"));
            if (peaks.exists() && peaks.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = peaks.readAll();
                peaks.close();
                // An empty peak file keeps whatever the clip had.
                if (!bytes.isEmpty()) {
                    QVector<signed char> values(bytes.size());
                    std::copy(bytes.cbegin(), bytes.cend(), values.begin());
                    target->setTempProperty(QStringLiteral("waveform"), QVariant::fromValue(values));
                }
                return;
            }
        }
    }
    target->setTempProperty(QStringLiteral("waveform"), QVariant());
}

// ---------------------------------------------------------------------------------------------
// Repair after loading

bool Document::fixupEffectClipTimes()
{
    // Most clips list no effects: those that do are picked out in one pass over the clips, so the
    // walk in track order below looks only them up.
    QHash<QString, DocClipPtr> listing;
    {
        AnnotatedLocker locker(m_clipsLock, Access::Read);
        for (auto it = m_clips.cbegin(); it != m_clips.cend(); ++it) {
            const DocClip &candidate = *it.value();
            if (!candidate.property(PK::MotionEffects).toStringList().isEmpty() ||
                !candidate.property(PK::TextEffects).toStringList().isEmpty() ||
                !candidate.property(PK::VideoEffects).toStringList().isEmpty())
                listing.insert(it.key(), it.value());
        }
    }
    bool changed = false;
    const QStringList tracks = listing.isEmpty() ? QStringList() : trackUuids();
    for (const QString &trackUuid : tracks) {
        const QStringList owners = clipsOfTrack(trackUuid);
        for (const QString &ownerUuid : owners) {
            const DocClipPtr owner = listing.value(ownerUuid);
            if (!owner)
                continue;
            QStringList listed = owner->property(PK::MotionEffects).toStringList();
            listed += owner->property(PK::TextEffects).toStringList();
            listed += owner->property(PK::VideoEffects).toStringList();
            for (const QString &listedUuid : qAsConst(listed)) {
                const DocClipPtr effect = clip(listedUuid);
                if (!effect || !effect->clipPos().isZero() || !effect->clipDuration().isZero())
                    continue;
                setClipProperty(listedUuid, PK::ClipPos, QVariant::fromValue(owner->clipPos()), Enums::DontMerge);
                setClipProperty(listedUuid, PK::ClipDuration, QVariant::fromValue(owner->clipDuration()),
                                Enums::DontMerge);
                changed = true;
            }
        }
    }
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Media files of a project

QSet<QString> documentMediaFiles(Document *document, bool includeLibrary)
{
    QSet<QString> files;
    if (!document)
        return files;
    const QStringList tracks = document->trackUuids();
    for (const QString &trackUuid : tracks) {
        const QStringList clipUuids = document->clipsOfTrack(trackUuid);
        for (const QString &clipUuid : clipUuids) {
            const DocClipPtr found = document->clip(clipUuid);
            if (!found || found->filePath().isEmpty())
                continue;
            const QString canonical = QFileInfo(found->filePath()).canonicalFilePath().toLower();
            if (!canonical.isEmpty())
                files.insert(canonical);
        }
    }
    if (includeLibrary && document->libraryModel())
        files.unite(document->libraryModel()->filePathSet());
    return files;
}

bool documentUsesFile(Document *document, bool includeLibrary, const QString &path)
{
    return documentMediaFiles(document, includeLibrary).contains(path.toLower());
}
