#include "timeline/clipsalongtrack.h"

#include "document/document.h"
#include "foundation/sametext.h"

#include <algorithm>

ClipsAlongTrack::ClipsAlongTrack(Document *document)
    : m_document(document)
{
}

const DocClipPtr &ClipsAlongTrack::find(const QString &clipUuid)
{
    if (!m_document || clipUuid.isEmpty())
        return m_none;
    // A pass walks its track forwards or backwards, so the next clip is a step either way.
    if (m_last >= 0) {
        // Told by the uuid's block first: a text comparison with a neighbour on the wrong side would
        // read both uuids, each a miss of its own at 10,000 clips.
        for (const bool byText : {false, true}) {
            for (const int step : {1, -1, 0, 2, -2}) {
                const int index = m_last + step;
                if (index < 0 || index >= m_order.size())
                    continue;
                const QString &held = m_order.at(index)->heldUuid();
                if (byText ? sameText(held, clipUuid) : held.isSharedWith(clipUuid))
                    return takeAt(index);
            }
        }
    }
    m_found = m_document->clip(clipUuid);
    if (!m_found)
        return m_none;
    const QString track = m_document->trackOfClip(clipUuid);
    if (track != m_track) {
        m_track = track;
        m_order = track.isEmpty() ? QVector<DocClipPtr>() : m_document->trackClipsByPos(track);
    }
    m_last = placeOf(m_found);
    return m_found;
}

int ClipsAlongTrack::placeOf(const DocClipPtr &clip) const
{
    // The order is by position, ties by uuid: a search, not a walk, so that a pass whose clips are
    // not neighbours stays linear.
    const Time pos = clip->clipPos();
    const QString uuid = clip->uuid();
    const auto at =
        std::lower_bound(m_order.cbegin(), m_order.cend(), clip, [&](const DocClipPtr &each, const DocClipPtr &) {
            const Time eachPos = each->clipPos();
            return eachPos < pos || (eachPos == pos && each->uuid() < uuid);
        });
    return at != m_order.cend() && *at == clip ? int(at - m_order.cbegin()) : -1;
}

const DocClipPtr &ClipsAlongTrack::takeAt(int index)
{
    // The pass goes on the way it came: the clip some steps further that way is asked of the memory
    // now, so that it is at hand when the pass gets there (see DocClip::prefetch).
    constexpr int Ahead = 8;
    const int ahead = index + (index - m_last) * Ahead;
    if (index != m_last && ahead >= 0 && ahead < m_order.size())
        m_order.at(ahead)->prefetch(DocClip::PrefetchStage::Object);
    m_last = index;
    return m_order.at(index);
}
