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
class TrackEnds
{
public:
    TrackEnds();
    ~TrackEnds();
    TrackEnds(const TrackEnds &) = delete;
    TrackEnds &operator=(const TrackEnds &) = delete;

    void clear();
    // Records where the clip ends now and on which track; replaces what was recorded before.
    void set(const QString &clipUuid, const QString &trackUuid, Time end);
    void remove(const QString &clipUuid);
    // The latest end of a clip of the track, never before zero; zero for an empty or unknown track.
    Time end(const QString &trackUuid) const;

private:
    class Track;
    struct Placement
    {
        Track *track = nullptr;
        int slot = -1;
    };
    struct UuidHash
    {
        size_t operator()(const QString &uuid) const noexcept { return qHash(uuid); }
    };

    Track *trackFor(const QString &trackUuid);
    void takeOut(const Placement &placement);

    QHash<QString, Placement> m_clips;
    std::unordered_map<QString, std::unique_ptr<Track>, UuidHash> m_tracks;
    // Taken anew whenever the tracks' records go (clear), so that a record remembered by pointer is
    // known to be still there. A track emptied of clips keeps its record.
    quint64 m_generation = 0;
};
