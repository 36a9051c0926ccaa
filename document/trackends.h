#pragma once

#include "foundation/time.h"

#include <QHash>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

// The end of the last clip of every track, kept clip by clip: an edit records the new end of the
// one clip it changed instead of walking the whole project again. A ripple records thousands of
// ends in a row, so a step costs one look-up of the clip and a few reads of one contiguous array
// (no look-up of the track, no allocation). Owned by the document and used on its thread only.
//
// A clip is known by its object's address, which is compared and hashed but never read through: the
// caller holds the clip, and its uuid's text is not read (a block of its own per clip). The caller
// removes a clip before letting its object go.
class TrackEnds
{
public:
    using ClipKey = const void *;

    TrackEnds();
    ~TrackEnds();
    TrackEnds(const TrackEnds &) = delete;
    TrackEnds &operator=(const TrackEnds &) = delete;

    void clear();
    // Records where the clip ends now and on which track; replaces what was recorded before.
    void set(ClipKey clip, const QString &trackUuid, Time end);
    void remove(ClipKey clip);
    // Asks the memory for where the clip's placement is kept, for a set() or remove() of it soon after:
    // a pass over many clips asks a few clips ahead. Reads nothing of the clip.
    void prefetch(ClipKey clip) const;
    // The latest end of a clip of the track, never before zero; zero for an empty or unknown track.
    Time end(const QString &trackUuid) const;

private:
    class Track;
    class Placements;
    struct UuidHash
    {
        size_t operator()(const QString &uuid) const noexcept { return qHash(uuid); }
    };

    Track *trackFor(const QString &trackUuid);

    std::unique_ptr<Placements> m_clips;
    std::unordered_map<QString, std::unique_ptr<Track>, UuidHash> m_tracks;
    // The same records by number, as the placements name them.
    std::vector<Track *> m_trackList;
    // Taken anew whenever the tracks' records go (clear), so that a record remembered by pointer is
    // known to be still there. A track emptied of clips keeps its record.
    quint64 m_generation = 0;
};
