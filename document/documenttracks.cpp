// The track side of Document: the stack of tracks, the main tracks and the tracks added above
// another. Track operations are not undoable; every one of them changes the track structures under
// the tracks lock for writing and announces its changes after releasing it.

#include "document/annotatedlocker.h"
#include "document/doctrack.h"
#include "document/document.h"
#include "foundation/propertykeys.h"
#include "foundation/sametext.h"

#include <algorithm>
#include <array>
#include <vector>

namespace PK = PropertyKeys;

namespace {
using Access = AnnotatedLocker::Access;
} // namespace

// ---------------------------------------------------------------------------------------------
// Queries

QStringList Document::trackUuids() const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    return m_trackOrder.values();
}

int Document::trackIndex(const QString &trackUuid) const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    return m_trackOrder.key(trackUuid, -1);
}

Enums::TrackType Document::trackType(const QString &trackUuid) const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    return trackTypeLocked(trackUuid);
}

QVariant Document::trackProperty(const QString &trackUuid, const QString &key) const
{
    AnnotatedLocker locker(m_tracksLock, Access::Read);
    return trackPropertyLocked(trackUuid, key);
}

Enums::TrackType Document::trackTypeLocked(const QString &trackUuid) const
{
    const DocTrack *track = m_tracks.value(trackUuid).data();
    return track ? track->type() : Enums::UndefinedTrack;
}

QVariant Document::trackPropertyLocked(const QString &trackUuid, const QString &key) const
{
    const DocTrack *track = m_tracks.value(trackUuid).data();
    return track ? track->property(key) : QVariant();
}

QString Document::mainTrackLocked(Enums::TrackType type) const
{
    for (auto it = m_trackOrder.cbegin(); it != m_trackOrder.cend(); ++it) {
        if (trackTypeLocked(it.value()) != type)
            continue;
        if (type == Enums::AudioTrack && trackPropertyLocked(it.value(), PK::IsVoiceover).toBool())
            continue;
        return it.value();
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Announcements

void Document::emitTrackEvents(const QVector<TrackEvent> &events)
{
    for (const TrackEvent &event : events) {
        switch (event.kind) {
        case TrackEvent::Added:
            Q_EMIT trackAdded(event.uuid);
            break;
        case TrackEvent::Deleted:
            Q_EMIT trackDeleted(event.uuid);
            break;
        case TrackEvent::IndexChanged:
            Q_EMIT trackIndexChanged(event.uuid, event.oldIndex, event.newIndex);
            break;
        }
    }
}

void Document::dropPosCacheLocked(const QString &trackUuid)
{
    m_clipsByPosCache.remove(trackUuid);
    ++m_cacheEpoch;
}

namespace {

// A clip's place in a track's order: its time, then its uuid. The uuid is the caller's, not a copy:
// a ripple makes two keys for every clip it moves, and a copy would write to the count of the
// uuid's own block each time.
struct PosKey
{
    PosKey(Time time, const QString &uuid)
        : first(time)
        , second(uuid)
    {
    }
    Time first;
    const QString &second;
};

// Whether the entry at `slot` comes before the key: by time, then by uuid (without copying either).
// Inlined wherever it is asked: a ripple asks it twice for every clip it moves, and the compiler, left
// to itself, calls it once more places ask it.
Q_ALWAYS_INLINE bool entryBefore(const QVector<Time> &positions, const QStringList &uuids, int slot, const PosKey &key)
{
    const Time at = positions.at(slot);
    if (at != key.first)
        return at < key.first;
    const QString &uuid = uuids.at(slot);
    return !uuid.isSharedWith(key.second) && uuid < key.second;
}

Q_ALWAYS_INLINE bool entryAfter(const QVector<Time> &positions, const QStringList &uuids, int slot, const PosKey &key)
{
    const Time at = positions.at(slot);
    if (at != key.first)
        return key.first < at;
    const QString &uuid = uuids.at(slot);
    return !uuid.isSharedWith(key.second) && key.second < uuid;
}

// The first place in a track's order whose clip does not come before the key.
int posOrderSlot(const QVector<Time> &positions, const QStringList &uuids, const PosKey &key)
{
    int low = 0;
    int high = positions.size();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (entryBefore(positions, uuids, middle, key))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

QString Document::clipBesideByPos(const QString &clipUuid, int offset)
{
    const DocClipPtr found = clip(clipUuid);
    const QString trackUuid = found ? trackOfClip(clipUuid) : QString();
    if (trackUuid.isEmpty())
        return QString();
    const PosKey key(found->clipPos(), clipUuid);
    const auto beside = [&](const QStringList &uuids, int slot) {
        const int wanted = slot + offset;
        return slot >= 0 && wanted >= 0 && wanted < uuids.size() ? uuids.at(wanted) : QString();
    };
    // The first pass finds the order kept; when there is none, asking for it keeps it for the second.
    for (int pass = 0; pass < 2; ++pass) {
        {
            AnnotatedLocker locker(m_tracksLock, Access::Read);
            const auto cached = m_clipsByPosCache.constFind(trackUuid);
            if (cached != m_clipsByPosCache.cend()) {
                const int slot = posOrderSlot(cached->positions, cached->uuids, key);
                if (slot < cached->uuids.size() && cached->uuids.at(slot) == clipUuid)
                    return beside(cached->uuids, slot);
                // The clip moved since it was read: its place is looked for by name.
                return beside(cached->uuids, cached->uuids.indexOf(clipUuid));
            }
        }
        if (pass == 0)
            clipsOfTrackByPos(trackUuid);
    }
    // Another thread changed the track while the order was sorted, so it was not kept.
    const QStringList order = clipsOfTrackByPos(trackUuid);
    return beside(order, order.indexOf(clipUuid));
}

void Document::addToPosCacheLocked(const QString &trackUuid, const DocClipPtr &clip)
{
    // The epoch moves even without a cached order: a list being sorted outside the lock is stale.
    ++m_cacheEpoch;
    const auto cached = m_clipsByPosCache.find(trackUuid);
    if (cached == m_clipsByPosCache.end())
        return;
    const Time position = clip->clipPos();
    const QString clipUuid = clip->uuid();
    const int slot = posOrderSlot(cached->positions, cached->uuids, PosKey(position, clipUuid));
    cached->positions.insert(slot, position);
    cached->uuids.insert(slot, clipUuid);
    cached->clips.insert(slot, clip);
}

void Document::movePosCacheLocked(const QString &trackUuid, const QString &clipUuid, Time from, Time to)
{
    PosOrderCursor cursor;
    movePosCacheLocked(cursor, trackUuid, clipUuid, from, to);
}

void Document::movePosCacheLocked(PosOrderCursor &cursor, const QString &trackUuid, const QString &clipUuid, Time from,
                                  Time to)
{
    ++m_cacheEpoch;
    if (!cursor.track || *cursor.track != trackUuid) {
        const auto cached = m_clipsByPosCache.find(trackUuid);
        cursor.track = &trackUuid;
        cursor.order = cached == m_clipsByPosCache.end() ? nullptr : &cached.value();
    }
    if (!cursor.order || moveInPosOrder(*cursor.order, clipUuid, from, to))
        return;
    // The clip is not where its position puts it: the order is sorted again when next asked.
    m_clipsByPosCache.remove(trackUuid);
    cursor.order = nullptr;
}

namespace {

// Where the last few clips of a run of moves were looked for, one order each: a ripple moves a track's
// clips in their order (the last first, or the first first), so the next one's place is beside the
// last one's, in the order of its own track and in the other orders tried for it alike. It is taken
// without a binary search, whose lower steps each miss the cache on a long track, when the entries
// on both sides of it show it is the place the search would give. The document's thread.
struct LastPlace
{
    const void *order = nullptr;
    int slot = -1;
};
thread_local std::array<LastPlace, 4> lastPlaces;

// Whether the slot is the first one whose entry does not come before the key.
bool isPlaceOf(const QVector<Time> &positions, const QStringList &uuids, int slot, const PosKey &key)
{
    return slot >= 0 && slot <= positions.size() && (slot == 0 || entryBefore(positions, uuids, slot - 1, key)) &&
           (slot == positions.size() || !entryBefore(positions, uuids, slot, key));
}

int posOrderSlotNearLast(const void *order, const QVector<Time> &positions, const QStringList &uuids, const PosKey &key)
{
    LastPlace *last =
        std::find_if(lastPlaces.begin(), lastPlaces.end(), [&](const LastPlace &each) { return each.order == order; });
    if (last != lastPlaces.end()) {
        for (const int slot : {last->slot - 1, last->slot, last->slot + 1, last->slot + 2}) {
            if (isPlaceOf(positions, uuids, slot, key)) {
                last->slot = slot;
                return slot;
            }
        }
    } else {
        std::rotate(lastPlaces.begin(), lastPlaces.end() - 1, lastPlaces.end());
        last = lastPlaces.begin();
        last->order = order;
    }
    last->slot = posOrderSlot(positions, uuids, key);
    return last->slot;
}

} // namespace

bool Document::moveInPosOrder(PosOrder &order, const QString &clipUuid, Time from, Time to)
{
    const int slot = posOrderSlotNearLast(&order, order.positions, order.uuids, PosKey(from, clipUuid));
    const int count = order.uuids.size();
    if (slot >= count || !sameText(order.uuids.at(slot), clipUuid))
        return false;
    // A ripple moves clips without changing their order: the place stays and only its time changes,
    // so moving a whole track costs no shifting of the lists.
    const PosKey key(to, clipUuid);
    const bool afterPrevious = slot == 0 || entryBefore(order.positions, order.uuids, slot - 1, key);
    const bool beforeNext = slot + 1 >= count || entryAfter(order.positions, order.uuids, slot + 1, key);
    if (afterPrevious && beforeNext) {
        order.positions[slot] = to;
        return true;
    }
    DocClipPtr clip = order.clips.takeAt(slot);
    order.positions.remove(slot);
    order.uuids.removeAt(slot);
    const int target = posOrderSlot(order.positions, order.uuids, key);
    order.positions.insert(target, to);
    order.uuids.insert(target, clipUuid);
    order.clips.insert(target, std::move(clip));
    return true;
}

void Document::removeFromPosCacheLocked(const QString &trackUuid, const QString &clipUuid, Time position)
{
    ++m_cacheEpoch;
    const auto cached = m_clipsByPosCache.find(trackUuid);
    if (cached == m_clipsByPosCache.end())
        return;
    const int slot = posOrderSlot(cached->positions, cached->uuids, PosKey(position, clipUuid));
    if (slot >= cached->uuids.size() || cached->uuids.at(slot) != clipUuid) {
        // The clip is not where its position puts it: the order is sorted again when next asked.
        m_clipsByPosCache.erase(cached);
        return;
    }
    cached->positions.remove(slot);
    cached->uuids.removeAt(slot);
    cached->clips.remove(slot);
}

namespace {

// Keeps the entries of a list not marked, in their order, moved rather than copied (a copy of a uuid
// or a clip pointer writes to its count, a cache miss for each entry of a long track).
template<typename List> void dropMarked(List &list, const std::vector<bool> &marked)
{
    int to = 0;
    for (int from = 0; from < list.size(); ++from) {
        if (marked[size_t(from)])
            continue;
        if (to != from)
            list[to] = std::move(list[from]);
        ++to;
    }
    list.erase(list.begin() + to, list.end());
}

} // namespace

Document::PosOrderBatch::Track &Document::PosOrderBatch::track(const QString &trackUuid)
{
    if (m_last && sameText(m_last->uuid, trackUuid))
        return *m_last;
    auto found = std::find_if(m_tracks.begin(), m_tracks.end(),
                              [&](const Track &each) { return sameText(each.uuid, trackUuid); });
    if (found == m_tracks.end()) {
        // A batch has a few tracks at most: the list never grows while a pointer into it is used.
        m_tracks.reserve(8);
        Track entry;
        entry.uuid = trackUuid;
        const auto cached = m_document.m_clipsByPosCache.find(trackUuid);
        if (cached != m_document.m_clipsByPosCache.end())
            entry.order = &cached.value();
        m_tracks.push_back(std::move(entry));
        found = m_tracks.end() - 1;
    }
    m_last = &*found;
    return *m_last;
}

void Document::PosOrderBatch::add(const QString &trackUuid, const DocClipPtr &clip, Time position)
{
    Track &entry = track(trackUuid);
    if (!entry.order)
        return;
    PosOrder &order = *entry.order;
    const QString &uuid = clip->heldUuid();
    const int count = order.positions.size();
    // A clip after every clip of the order, none waiting to be merged and none marked to go (clips made
    // in their order): put at the end now, while its count and uuid are at hand, as the merge would.
    if (entry.added.empty() && !entry.anyRemoved &&
        (count == 0 || entryBefore(order.positions, order.uuids, count - 1, PosKey(position, uuid)))) {
        if (!entry.grown && m_room > 0) {
            order.positions.reserve(count + m_room);
            order.uuids.reserve(count + m_room);
            order.clips.reserve(count + m_room);
        }
        entry.grown = true;
        order.positions.append(position);
        order.uuids.append(uuid);
        order.clips.append(clip);
        return;
    }
    entry.added.push_back({position, &clip, 0});
}

void Document::PosOrderBatch::remove(const QString &trackUuid, const DocClip &clip)
{
    Track &entry = track(trackUuid);
    if (!entry.order)
        return;
    const PosOrder &order = *entry.order;
    const QString &uuid = clip.heldUuid();
    // The document's own thread, the one that sets clip values: read without the clip's lock.
    const PosKey key(clip.clipPosOnEditingThread(), uuid);
    // A batch takes a track's clips off in their order or against it: the entry beside the last one
    // taken is looked at before the search (the same slot: keys are unique and the order sorted).
    int slot = -1;
    for (const int near : {entry.lastRemoved - 1, entry.lastRemoved + 1}) {
        if (entry.lastRemoved >= 0 && near >= 0 && near < order.positions.size() &&
            order.positions.at(near) == key.first && sameText(order.uuids.at(near), uuid)) {
            slot = near;
            break;
        }
    }
    if (slot < 0)
        slot = posOrderSlot(order.positions, order.uuids, key);
    if (slot >= order.uuids.size() || !sameText(order.uuids.at(slot), uuid)) {
        // The clip is not where its position puts it: the order is sorted again when next asked.
        m_document.m_clipsByPosCache.remove(entry.uuid);
        entry.order = nullptr;
        return;
    }
    if (!entry.anyRemoved)
        entry.removed.assign(size_t(order.positions.size()), false);
    entry.anyRemoved = true;
    entry.removed[size_t(slot)] = true;
    entry.lastRemoved = slot;
}

void Document::PosOrderBatch::apply()
{
    ++m_document.m_cacheEpoch;
    for (Track &entry : m_tracks) {
        if (!entry.order)
            continue;
        if (entry.anyRemoved) {
            dropMarked(entry.order->positions, entry.removed);
            dropMarked(entry.order->uuids, entry.removed);
            dropMarked(entry.order->clips, entry.removed);
        }
        if (!entry.added.empty())
            merge(entry);
    }
    m_tracks.clear();
    m_last = nullptr;
}

void Document::PosOrderBatch::merge(Track &entry)
{
    std::vector<Added> &added = entry.added;
    std::stable_sort(added.begin(), added.end(), [](const Added &a, const Added &b) {
        if (a.position != b.position)
            return a.position < b.position;
        return (*a.clip)->heldUuid() < (*b.clip)->heldUuid();
    });
    PosOrder &order = *entry.order;
    for (Added &each : added)
        each.slot = posOrderSlot(order.positions, order.uuids, PosKey(each.position, (*each.clip)->heldUuid()));
    if (added.front().slot == order.positions.size()) {
        // All of them after the last clip it holds (clips made in their order): appended in place.
        const int count = order.positions.size() + int(added.size());
        order.positions.reserve(count);
        order.uuids.reserve(count);
        order.clips.reserve(count);
        for (const Added &each : added) {
            order.positions.append(each.position);
            order.uuids.append((*each.clip)->heldUuid());
            order.clips.append(*each.clip);
        }
        return;
    }
    // One merge of the order with the new clips, the order's entries moved across.
    const int count = order.positions.size() + int(added.size());
    PosOrder merged;
    merged.positions.reserve(count);
    merged.uuids.reserve(count);
    merged.clips.reserve(count);
    int from = 0;
    const auto takeUpTo = [&](int slot) {
        for (; from < slot; ++from) {
            merged.positions.append(order.positions.at(from));
            merged.uuids.append(std::move(order.uuids[from]));
            merged.clips.append(std::move(order.clips[from]));
        }
    };
    for (const Added &each : added) {
        takeUpTo(each.slot);
        merged.positions.append(each.position);
        merged.uuids.append((*each.clip)->heldUuid());
        merged.clips.append(*each.clip);
    }
    takeUpTo(order.positions.size());
    order = std::move(merged);
}

void Document::placeClipLocked(const QString &clipUuid, const QString &trackUuid)
{
    const auto placed = m_clipTracks.constFind(clipUuid);
    if (placed != m_clipTracks.cend()) {
        if (placed.value() == trackUuid)
            return;
        unplaceClipLocked(clipUuid);
    }
    m_clipTracks.insert(clipUuid, trackUuid);
    m_trackClips[trackUuid].insert(clipUuid);
}

void Document::unplaceClipLocked(const QString &clipUuid)
{
    const auto placed = m_clipTracks.find(clipUuid);
    if (placed == m_clipTracks.end())
        return;
    const auto onTrack = m_trackClips.find(placed.value());
    if (onTrack != m_trackClips.end()) {
        onTrack->remove(clipUuid);
        if (onTrack->isEmpty())
            m_trackClips.erase(onTrack);
    }
    m_clipTracks.erase(placed);
}

// ---------------------------------------------------------------------------------------------
// Order

void Document::setTrackIndex(const QString &trackUuid, int index)
{
    QVector<TrackEvent> events;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        setTrackIndexLocked(trackUuid, index, events);
    }
    emitTrackEvents(events);
}

void Document::setTrackIndexLocked(const QString &trackUuid, int index, QVector<TrackEvent> &events)
{
    // An occupied index pushes the consecutive run of tracks that starts there up by one; the first
    // free index ends the run. The shifted tracks are not announced.
    const QString occupant = m_trackOrder.value(index);
    if (!occupant.isEmpty() && occupant != trackUuid) {
        int top = index;
        while (m_trackOrder.contains(top + 1))
            ++top;
        for (int i = top; i >= index; --i)
            m_trackOrder.insert(i + 1, m_trackOrder.take(i));
    }

    const int oldIndex = m_trackOrder.key(trackUuid, -1);
    if (oldIndex != -1)
        m_trackOrder.remove(oldIndex);
    m_trackOrder.insert(index, trackUuid);

    m_mainVideoTrackCache.clear();
    m_mainAudioTrackCache.clear();
    events.append({TrackEvent::IndexChanged, trackUuid, oldIndex, index});
}

// ---------------------------------------------------------------------------------------------
// Adding and deleting

QString Document::addTrack(Enums::TrackType type, const QString &uuid, int index)
{
    QVector<TrackEvent> events;
    QString result;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        if (!uuid.isEmpty() && m_tracks.value(uuid))
            return uuid;
        DocTrack *track = nullptr;
        if (index == -1) {
            const auto removed = m_removedTracks.find(uuid);
            if (!uuid.isEmpty() && removed != m_removedTracks.end()) {
                // A deleted track comes back where it was, as the same object.
                index = removed.value().first;
                track = removed.value().second.data();
                m_removedTracks.erase(removed);
            } else {
                index = m_trackOrder.isEmpty() ? 0 : m_trackOrder.lastKey() + 1;
            }
        }
        if (!track)
            track = new DocTrack(type, uuid);
        result = addTrackLocked(track, index, events);
    }
    emitTrackEvents(events);
    return result;
}

QString Document::addTrackWithProperties(Enums::TrackType type, int index, const PropertyHash &properties)
{
    QVector<TrackEvent> events;
    QString result;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        auto *track = new DocTrack(type, QString());
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            track->setProperty(it.key(), it.value());
        result = addTrackLocked(track, index, events);
    }
    emitTrackEvents(events);
    return result;
}

QString Document::addTrackLocked(DocTrack *track, int index, QVector<TrackEvent> &events)
{
    const QString uuid = track->uuid();
    m_tracks.insert(uuid, track);
    setTrackIndexLocked(uuid, index, events);
    events.append({TrackEvent::Added, uuid, -1, -1});
    return uuid;
}

void Document::deleteTrack(const QString &trackUuid)
{
    bool deleted = false;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        deleted = deleteTrackLocked(trackUuid);
    }
    if (deleted)
        Q_EMIT trackDeleted(trackUuid);
}

bool Document::deleteTrackLocked(const QString &trackUuid)
{
    const auto found = m_tracks.find(trackUuid);
    if (found == m_tracks.end())
        return false;
    DocTrack *track = found.value().data();
    if (track && track->type() == Enums::VideoTrack) {
        // The project always keeps a video track.
        bool otherVideo = false;
        bool inOrder = false;
        for (const QString &uuid : qAsConst(m_trackOrder)) {
            if (uuid == trackUuid)
                inOrder = true;
            else if (trackTypeLocked(uuid) == Enums::VideoTrack)
                otherVideo = true;
        }
        if (inOrder && !otherVideo)
            return false;
    }
    m_tracks.erase(found);
    // A batch that empties a track keeps its set of clips for the clips to come (see takeClipsOff).
    const auto onTrack = m_trackClips.find(trackUuid);
    if (onTrack != m_trackClips.end() && onTrack->isEmpty())
        m_trackClips.erase(onTrack);
    const int oldIndex = m_trackOrder.key(trackUuid, -1);
    if (oldIndex != -1)
        m_trackOrder.remove(oldIndex);
    const auto older = m_removedTracks.constFind(trackUuid);
    if (older != m_removedTracks.cend() && older.value().second && older.value().second.data() != track)
        delete older.value().second.data();
    m_removedTracks.insert(trackUuid, qMakePair(oldIndex, QPointer<DocTrack>(track)));
    // The cached main tracks may name the deleted one.
    m_mainVideoTrackCache.clear();
    m_mainAudioTrackCache.clear();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Main tracks

QString Document::mainVideoTrack(bool create)
{
    {
        AnnotatedLocker locker(m_tracksLock, Access::Read);
        if (!m_mainVideoTrackCache.isEmpty())
            return m_mainVideoTrackCache;
    }
    QVector<TrackEvent> events;
    QString result;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        result = mainTrackLocked(Enums::VideoTrack);
        if (result.isEmpty() && create)
            result = addTrackLocked(new DocTrack(Enums::VideoTrack, QString()), 0, events);
        m_mainVideoTrackCache = result;
    }
    emitTrackEvents(events);
    return result;
}

QString Document::mainAudioTrack(bool create)
{
    {
        AnnotatedLocker locker(m_tracksLock, Access::Read);
        if (!m_mainAudioTrackCache.isEmpty())
            return m_mainAudioTrackCache;
    }
    QVector<TrackEvent> events;
    QString result;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        result = mainTrackLocked(Enums::AudioTrack);
        if (result.isEmpty() && create)
            result = addTrackLocked(new DocTrack(Enums::AudioTrack, QString()), 0, events);
        m_mainAudioTrackCache = result;
    }
    emitTrackEvents(events);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tracks above another

QString Document::effectTrackAbove(const QString &trackUuid)
{
    return trackAbove(trackUuid, Enums::EffectTrack);
}

QString Document::textTrackAbove(const QString &trackUuid)
{
    return trackAbove(trackUuid, Enums::TextTrack);
}

QString Document::transitionsTrackAbove(const QString &trackUuid)
{
    return trackAbove(trackUuid, Enums::TransitionsTrack);
}

QString Document::trackAbove(const QString &trackUuid, Enums::TrackType wanted)
{
    QVector<TrackEvent> events;
    QString result;
    {
        AnnotatedLocker locker(m_tracksLock, Access::Write);
        result = trackAboveLocked(trackUuid, wanted, events);
    }
    emitTrackEvents(events);
    return result;
}

QString Document::trackAboveLocked(const QString &trackUuid, Enums::TrackType wanted, QVector<TrackEvent> &events)
{
    const int start = trackUuid.isEmpty() ? -1 : m_trackOrder.key(trackUuid, -1);
    if (start == -1)
        return QString();

    // Effects must sit directly above their track; titles may have effect tracks between them and
    // their track; transitions may be anywhere above.
    int stop = -1;
    for (auto it = m_trackOrder.upperBound(start); it != m_trackOrder.cend(); ++it) {
        const Enums::TrackType type = trackTypeLocked(it.value());
        if (wanted == Enums::EffectTrack) {
            if (type == Enums::EffectTrack)
                return it.value();
            stop = it.key();
            break;
        }
        if (wanted == Enums::TextTrack) {
            if (type == Enums::EffectTrack)
                continue;
            if (type == Enums::TextTrack && !trackPropertyLocked(it.value(), PK::IsSubtitle).toBool())
                return it.value();
            stop = it.key();
            break;
        }
        if (type == Enums::TransitionsTrack)
            return it.value();
    }
    const int index = stop != -1 ? stop : m_trackOrder.lastKey() + 1;
    return addTrackLocked(new DocTrack(wanted, QString()), index, events);
}
