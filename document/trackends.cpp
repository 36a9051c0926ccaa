#include "document/trackends.h"
#include "foundation/sametext.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <atomic>

// The ends of one track's clips, each in a slot of its own, under a tree of maxima kept in one
// array (node i holds the larger of nodes 2i and 2i+1, the leaves are the slots). A changed end
// climbs only as far as it changes a maximum: when a ripple moves a run of clips later, the last
// first, every end after the first stays under its parent and stops at once; when it moves them
// earlier, a node is worked out again only while it held the old end.
class TrackEnds::Track
{
public:
    Track(const QString &uuid, quint32 index)
        : m_uuid(uuid)
        , m_index(index)
    {
    }

    const QString &uuid() const { return m_uuid; }
    quint32 index() const { return m_index; }
    Time latest() const { return m_leaves ? m_nodes[1] : Empty; }

    int add(ClipKey clip, Time end)
    {
        int slot = 0;
        if (m_free.empty()) {
            slot = int(m_clips.size());
            if (slot == m_leaves)
                grow();
            m_clips.push_back(clip);
        } else {
            slot = m_free.back();
            m_free.pop_back();
            m_clips[size_t(slot)] = clip;
        }
        ++m_count;
        change(slot, end);
        return slot;
    }

    // A freed slot stays where it is, empty, for the next clip added: no other clip changes its slot,
    // so none has its placement looked up again. Once the track holds no clip its slots start over
    // from the first, in the order the next clips come.
    void takeOut(int slot)
    {
        change(slot, Empty);
        m_clips[size_t(slot)] = nullptr;
        if (--m_count == 0) {
            m_clips.clear();
            m_free.clear();
        } else {
            m_free.push_back(slot);
        }
    }

    bool holds(int slot, ClipKey clip) const
    {
        return slot >= 0 && size_t(slot) < m_clips.size() && m_clips[size_t(slot)] == clip;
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
    quint32 m_index = 0;
    // Node 0 unused; the root at 1, the slots from m_leaves on.
    std::vector<Time> m_nodes;
    int m_leaves = 0;
    // The clip in each slot (none in a freed one), to tell a clip's slot from a hint.
    std::vector<ClipKey> m_clips;
    std::vector<int> m_free;
    int m_count = 0;
};

// Each clip's track and slot, in one array of entries addressed by the clip's address (open
// addressing, linear probing): a look-up reads the entries of one run, most often one cache line,
// where a table of nodes keyed by the uuid's text read a bucket, a node and the text's block; and an
// entry added or taken allocates nothing. Taking an entry out moves the later entries of its run back
// into the hole, so that a run never holds a gap and a look-up ends at the first empty entry.
class TrackEnds::Placements
{
public:
    struct Entry
    {
        ClipKey clip = nullptr;
        quint32 track = 0;
        int slot = -1;
    };

    Entry *find(ClipKey clip)
    {
        if (m_entries.empty())
            return nullptr;
        for (size_t at = home(clip);; at = (at + 1) & m_mask) {
            Entry &entry = m_entries[at];
            if (entry.clip == clip)
                return &entry;
            if (!entry.clip)
                return nullptr;
        }
    }

    void prefetch(ClipKey clip) const
    {
        if (!m_entries.empty())
            __builtin_prefetch(&m_entries[home(clip)]);
    }

    // The clip's entry; a new one, with `added` set, when there was none (found and made in one probe).
    Entry &entry(ClipKey clip, bool &added)
    {
        if ((m_size + 1) * 4 > m_entries.size() * 3)
            grow();
        size_t at = home(clip);
        while (m_entries[at].clip && m_entries[at].clip != clip)
            at = (at + 1) & m_mask;
        Entry &found = m_entries[at];
        added = !found.clip;
        if (added) {
            found.clip = clip;
            ++m_size;
        }
        return found;
    }

    void erase(Entry &entry)
    {
        size_t hole = size_t(&entry - m_entries.data());
        for (size_t at = (hole + 1) & m_mask; m_entries[at].clip; at = (at + 1) & m_mask) {
            // An entry may fill the hole when the hole lies between its home and where it stands.
            const size_t fromHome = (at - home(m_entries[at].clip)) & m_mask;
            if (fromHome >= ((at - hole) & m_mask)) {
                m_entries[hole] = m_entries[at];
                hole = at;
            }
        }
        m_entries[hole] = Entry();
        --m_size;
    }

private:
    size_t home(ClipKey clip) const
    {
        // Clips are apart by far more than their alignment: the address's high bits, mixed, spread
        // them over the whole array.
        const quint64 mixed = quint64(quintptr(clip) >> 4) * Q_UINT64_C(0x9E3779B97F4A7C15);
        return size_t(mixed >> m_shift);
    }

    void grow()
    {
        std::vector<Entry> old(std::max<size_t>(64, m_entries.size() * 2));
        old.swap(m_entries);
        m_mask = m_entries.size() - 1;
        m_shift = 64 - qCountTrailingZeroBits(quint64(m_entries.size()));
        for (const Entry &entry : old) {
            if (!entry.clip)
                continue;
            size_t at = home(entry.clip);
            while (m_entries[at].clip)
                at = (at + 1) & m_mask;
            m_entries[at] = entry;
        }
    }

    std::vector<Entry> m_entries;
    size_t m_size = 0;
    size_t m_mask = 0;
    int m_shift = 64;
};

TrackEnds::Track *TrackEnds::trackFor(const QString &trackUuid)
{
    auto found = m_tracks.find(trackUuid);
    if (found == m_tracks.end()) {
        found = m_tracks.emplace(trackUuid, std::make_unique<Track>(trackUuid, quint32(m_trackList.size()))).first;
        m_trackList.push_back(found->second.get());
    }
    return found->second.get();
}

namespace {

// The slot the last end was recorded in, for the last few tracks: a ripple records the ends of a
// track's clips in their order (the scenes of one track and the transitions of another in turn), and
// clips added in their order sit in slots in that order, so a clip's slot is most often beside the
// last one's on its track and is found there without a look-up of the clip (a cache miss in a table
// of every clip). Only a hint: a slot is taken only when the track holds the clip there. The owner's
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
    : m_clips(std::make_unique<Placements>())
    , m_generation(newGeneration())
{
}

TrackEnds::~TrackEnds() = default;

void TrackEnds::clear()
{
    m_clips = std::make_unique<Placements>();
    m_tracks.clear();
    m_trackList.clear();
    m_generation = newGeneration();
}

void TrackEnds::set(ClipKey clip, const QString &trackUuid, Time end)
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
        for (const int slot : {last->slot - 1, last->slot + 1, last->slot}) {
            if (track && track->holds(slot, clip)) {
                track->change(slot, end);
                last->slot = slot;
                return;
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
    bool added = false;
    Placements::Entry &placement = m_clips->entry(clip, added);
    if (added) {
        track = recorded ? recorded : trackFor(trackUuid);
        placement.track = track->index();
        placement.slot = track->add(clip, end);
    } else {
        Track *from = m_trackList[placement.track];
        if (from == recorded || sameText(from->uuid(), trackUuid)) {
            from->change(placement.slot, end);
            track = from;
        } else {
            from->takeOut(placement.slot);
            track = recorded ? recorded : trackFor(trackUuid);
            placement.track = track->index();
            placement.slot = track->add(clip, end);
        }
    }
    last->slot = placement.slot;
    last->record = track;
    last->generation = m_generation;
}

void TrackEnds::prefetch(ClipKey clip) const
{
    m_clips->prefetch(clip);
}

void TrackEnds::remove(ClipKey clip)
{
    Placements::Entry *known = m_clips->find(clip);
    if (!known)
        return;
    m_trackList[known->track]->takeOut(known->slot);
    m_clips->erase(*known);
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
