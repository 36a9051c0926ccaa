#pragma once

#include "foundation/time.h"

#include <QHash>
#include <QString>

#include <map>

// The end of the last clip of every track, kept clip by clip: an edit records the new end of the
// one clip it changed (a logarithmic step in the clips of its track) instead of walking the whole
// project again. Owned by the document and used on its thread only.
class TrackEnds
{
public:
    void clear();
    // Records where the clip ends now and on which track; replaces what was recorded before.
    void set(const QString &clipUuid, const QString &trackUuid, Time end);
    void remove(const QString &clipUuid);
    // The latest end of a clip of the track, never before zero; zero for an empty or unknown track.
    Time end(const QString &trackUuid) const;

private:
    struct Placement
    {
        QString track;
        Time end;
    };
    // Ends of one track with the number of its clips that end there.
    using EndCounts = std::map<Time, int>;

    void forget(const Placement &placement);
    // One clip's end moved within its track: the entry is reused, so a ripple allocates nothing.
    static void moveEnd(EndCounts &ends, Time from, Time to);

    QHash<QString, Placement> m_clips;
    QHash<QString, EndCounts> m_tracks;
};
