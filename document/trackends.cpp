#include "document/trackends.h"

#include <QtGlobal>

void TrackEnds::clear()
{
    m_clips.clear();
    m_tracks.clear();
}

void TrackEnds::set(const QString &clipUuid, const QString &trackUuid, Time end)
{
    const auto known = m_clips.find(clipUuid);
    if (known != m_clips.end()) {
        if (known->track == trackUuid && known->end == end)
            return;
        if (known->track == trackUuid) {
            moveEnd(m_tracks[trackUuid], known->end, end);
            known->end = end;
            return;
        }
        forget(known.value());
        known->track = trackUuid;
        known->end = end;
    } else {
        m_clips.insert(clipUuid, Placement{trackUuid, end});
    }
    ++m_tracks[trackUuid][end];
}

void TrackEnds::remove(const QString &clipUuid)
{
    const auto known = m_clips.find(clipUuid);
    if (known == m_clips.end())
        return;
    forget(known.value());
    m_clips.erase(known);
}

Time TrackEnds::end(const QString &trackUuid) const
{
    const auto track = m_tracks.constFind(trackUuid);
    if (track == m_tracks.cend() || track->empty())
        return Time();
    return qMax(Time(), track->rbegin()->first);
}

void TrackEnds::moveEnd(EndCounts &ends, Time from, Time to)
{
    const auto old = ends.find(from);
    if (old == ends.end()) {
        ++ends[to];
        return;
    }
    if (old->second > 1) {
        --old->second;
        ++ends[to];
        return;
    }
    const auto existing = ends.find(to);
    if (existing != ends.end()) {
        ++existing->second;
        ends.erase(old);
        return;
    }
    // The only clip that ended there: its entry is taken out and put back under the new end.
    auto entry = ends.extract(old);
    entry.key() = to;
    ends.insert(std::move(entry));
}

void TrackEnds::forget(const Placement &placement)
{
    const auto track = m_tracks.find(placement.track);
    if (track == m_tracks.end())
        return;
    const auto count = track->find(placement.end);
    if (count != track->end() && --count->second == 0)
        track->erase(count);
    if (track->empty())
        m_tracks.erase(track);
}
