#include "document/trackends.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>

namespace {

// Uuids are copied from one string, so that most comparisons end at the shared block: told by its
// address alone, without reading the block (a cache miss per clip of a ripple at 10,000 clips).
bool sameText(const QString &a, const QString &b)
{
    return a.isSharedWith(b) || a == b;
}

} // namespace

// The ends of one track's clips, each in a slot of its own, under a tree of maxima kept in one
// array (node i holds the larger of nodes 2i and 2i+1, the leaves are the slots). A changed end
// climbs only as far as it changes a maximum: when a ripple moves a run of clips later, the last
// first, every end after the first stays under its parent and stops at once; when it moves them
// earlier, a node is worked out again only while it held the old end.
class TrackEnds::Track
{
public:
    explicit Track(const QString &uuid)
        : m_uuid(uuid)
    {
    }

    const QString &uuid() const { return m_uuid; }
    bool empty() const { return m_clips.empty(); }
    Time latest() const { return m_leaves ? m_nodes[1] : Empty; }

    int add(const QString &clipUuid, Time end)
    {
        const int slot = int(m_clips.size());
        if (slot == m_leaves)
            grow();
        m_clips.push_back(clipUuid);
        change(slot, end);
        return slot;
    }

    // Frees the slot by moving the last one into it; returns the clip that moved, or an empty uuid.
    QString takeOut(int slot)
    {
        const int last = int(m_clips.size()) - 1;
        QString movedClip;
        if (slot != last) {
            movedClip = m_clips[size_t(last)];
            m_clips[size_t(slot)] = movedClip;
            change(slot, m_nodes[size_t(m_leaves + last)]);
        }
        change(last, Empty);
        m_clips.pop_back();
        return movedClip;
    }

    Time endAt(int slot) const { return m_nodes[size_t(m_leaves + slot)]; }

    bool holds(int slot, const QString &clipUuid) const
    {
        return slot >= 0 && size_t(slot) < m_clips.size() && sameText(m_clips[size_t(slot)], clipUuid);
    }

    // As holds(), told by the uuid's block alone: reads neither uuid's characters nor its size.
    bool holdsShared(int slot, const QString &clipUuid) const
    {
        return slot >= 0 && size_t(slot) < m_clips.size() && m_clips[size_t(slot)].isSharedWith(clipUuid);
    }

    void change(int slot, Time end)
    {
        size_t node = size_t(m_leaves + slot);
        const Time old = m_nodes[node];
        if (old == end)
            return;
        m_nodes[node] = end;
        if (end > old) {
            for (node /= 2; node >= 1 && m_nodes[node] < end; node /= 2)
                m_nodes[node] = end;
            return;
        }
        // Lower: a parent that held the old end takes the larger of its children again.
        for (node /= 2; node >= 1 && m_nodes[node] == old; node /= 2) {
            const Time larger = std::max(m_nodes[2 * node], m_nodes[2 * node + 1]);
            if (larger == old)
                break;
            m_nodes[node] = larger;
        }
    }

private:
    // No clip: below every end a clip can have.
    static constexpr Time Empty = Time::invalid();

    // Doubles the slots and builds the tree over them again: a track growing to n clips pays n steps
    // in all.
    void grow()
    {
        const int leaves = std::max(16, m_leaves * 2);
        std::vector<Time> nodes(size_t(2 * leaves), Empty);
        for (size_t slot = 0; slot < m_clips.size(); ++slot)
            nodes[size_t(leaves) + slot] = m_nodes[size_t(m_leaves) + slot];
        for (size_t node = size_t(leaves) - 1; node >= 1; --node)
            nodes[node] = std::max(nodes[2 * node], nodes[2 * node + 1]);
        m_nodes.swap(nodes);
        m_leaves = leaves;
    }

    QString m_uuid;
    // Node 0 unused; the root at 1, the slots from m_leaves on.
    std::vector<Time> m_nodes;
    int m_leaves = 0;
    // The clip in each slot, so that the clip moved into a freed slot learns its new slot.
    std::vector<QString> m_clips;
};

TrackEnds::Track *TrackEnds::trackFor(const QString &trackUuid)
{
    auto found = m_tracks.find(trackUuid);
    if (found == m_tracks.end())
        found = m_tracks.emplace(trackUuid, std::make_unique<Track>(trackUuid)).first;
    return found->second.get();
}

namespace {

// The slot the last end was recorded in, for the last few tracks: a ripple records the ends of a
// track's clips in their order (the scenes of one track and the transitions of another in turn), and
// clips added in their order sit in slots in that order, so a clip's slot is most often beside the
// last one's on its track and is found there without a look-up by uuid (a cache miss in a table of
// every clip). Only a hint: a slot is taken only when the track holds the clip there. The owner's
// thread.
struct LastSlot
{
    const void *owner = nullptr;
    QString track;
    int slot = -1;
    // The track's record as found last, valid while the owner's generation is the one noted: the
    // owner takes a new one whenever a track's record goes.
    void *record = nullptr;
    quint64 generation = 0;
};
thread_local std::array<LastSlot, 4> lastSlots;

// Generations are never reused, also by another owner made where an old one was.
std::atomic<quint64> generations{0};

quint64 newGeneration()
{
    return generations.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TrackEnds::TrackEnds()
    : m_generation(newGeneration())
{
}

TrackEnds::~TrackEnds() = default;

void TrackEnds::clear()
{
    m_clips.clear();
    m_tracks.clear();
    m_generation = newGeneration();
}

void TrackEnds::set(const QString &clipUuid, const QString &trackUuid, Time end)
{
    LastSlot *last = std::find_if(lastSlots.begin(), lastSlots.end(), [&](const LastSlot &each) {
        return each.owner == this && sameText(each.track, trackUuid);
    });
    if (last != lastSlots.end()) {
        // A ripple records thousands of ends on one track in a row: its record is not looked up by
        // uuid for each of them.
        if (last->generation != m_generation) {
            const auto found = m_tracks.find(trackUuid);
            last->record = found == m_tracks.end() ? nullptr : found->second.get();
            last->generation = m_generation;
        }
        Track *track = static_cast<Track *>(last->record);
        // The slots beside the last one are told by the uuid's block first: a text comparison with
        // the slot on the wrong side would read the moved clip's uuid, a miss of its own per clip.
        const int nearby[] = {last->slot - 1, last->slot + 1, last->slot};
        for (const bool byText : {false, true}) {
            for (const int slot : nearby) {
                if (track && (byText ? track->holds(slot, clipUuid) : track->holdsShared(slot, clipUuid))) {
                    track->change(slot, end);
                    last->slot = slot;
                    return;
                }
            }
        }
    } else {
        std::rotate(lastSlots.begin(), lastSlots.end() - 1, lastSlots.end());
        last = lastSlots.begin();
        last->owner = this;
        last->track = trackUuid;
        last->record = nullptr;
        last->generation = 0;
    }
    // The track's record as just found, for a clip new to it: not looked up again by uuid.
    Track *const recorded = last->generation == m_generation ? static_cast<Track *>(last->record) : nullptr;
    Track *track = nullptr;
    const auto known = m_clips.find(clipUuid);
    if (known != m_clips.end()) {
        Placement &placement = known.value();
        if (placement.track->uuid() == trackUuid) {
            placement.track->change(placement.slot, end);
        } else {
            takeOut(placement);
            Track *target = trackFor(trackUuid);
            placement = Placement{target, target->add(clipUuid, end)};
        }
        track = placement.track;
        last->slot = placement.slot;
    } else {
        track = recorded ? recorded : trackFor(trackUuid);
        last->slot = track->add(clipUuid, end);
        m_clips.insert(clipUuid, Placement{track, last->slot});
    }
    last->record = track;
    last->generation = m_generation;
}

void TrackEnds::remove(const QString &clipUuid)
{
    const auto known = m_clips.find(clipUuid);
    if (known == m_clips.end())
        return;
    const Placement placement = known.value();
    m_clips.erase(known);
    takeOut(placement);
}

void TrackEnds::takeOut(const Placement &placement)
{
    Track *track = placement.track;
    const QString movedClip = track->takeOut(placement.slot);
    if (!movedClip.isEmpty())
        m_clips[movedClip].slot = placement.slot;
    // An emptied track keeps its record, and the room it had: an edit that takes every transition off
    // and puts them back fills it again without growing it step by step (and without the page faults
    // of a large array made anew), and its end reads as an unknown track's.
}

Time TrackEnds::end(const QString &trackUuid) const
{
    const auto track = m_tracks.find(trackUuid);
    if (track == m_tracks.end())
        return Time();
    return qMax(Time(), track->second->latest());
}
