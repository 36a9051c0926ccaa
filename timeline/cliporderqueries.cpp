/*
 * Answers questions about clip order by asking the bound document afresh on each call for a
 * track's clip uuids by position, then looking the chosen uuid up. Nothing is cached, so an index
 * taken before an edit may name another clip after it. The silence, photo and colour tests need no
 * order and look at the clip alone.
 */
#include "timeline/cliporderqueries.h"

#include "document/document.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"

const QString ClipOrderQueries::SilenceItemUuid = QStringLiteral("5f181365-5301-4242-bbef-cdbcc8b25da2");

void ClipOrderQueries::setDocument(Document *document)
{
    m_document = document;
}

Document *ClipOrderQueries::document() const
{
    return m_document.data();
}

DocClipPtr ClipOrderQueries::clipAt(const QString &trackUuid, int index) const
{
    if (!m_document || index < 0)
        return {};
    // The upper bound is checked against the order read here: with three clips, indexes 0 to 2
    // give a clip and 3 gives null.
    const QStringList order = m_document->clipsOfTrackByPos(trackUuid);
    return index < order.size() ? m_document->clip(order.at(index)) : DocClipPtr();
}

DocClipPtr ClipOrderQueries::neighbourClip(const QString &clipUuid, int offset) const
{
    if (!m_document)
        return {};
    const QString beside = m_document->clipBesideByPos(clipUuid, offset);
    return beside.isEmpty() ? DocClipPtr() : m_document->clip(beside);
}

DocClipPtr ClipOrderQueries::previousClip(const DocClipPtr &clip) const
{
    return clip ? neighbourClip(clip->uuid(), -1) : DocClipPtr();
}

DocClipPtr ClipOrderQueries::nextClip(const DocClipPtr &clip) const
{
    return clip ? neighbourClip(clip->uuid(), 1) : DocClipPtr();
}

// A negative index or one past the last clip means "append". With clips at 0-4 s and 4-9 s, index
// 1 gives 4 s, while 2 and -1 both give 9 s.
Time ClipOrderQueries::insertPosition(const QString &trackUuid, int index) const
{
    if (!m_document || index == 0)
        return Time(0);
    const QStringList order = m_document->clipsOfTrackByPos(trackUuid);
    if (order.isEmpty())
        return Time(0);
    if (index < 0 || index >= order.size()) {
        const DocClipPtr last = m_document->clip(order.last());
        return last ? last->clipEnd() : Time(0);
    }
    const DocClipPtr atIndex = m_document->clip(order.at(index));
    return atIndex ? atIndex->clipPos() : Time(0);
}

Time ClipOrderQueries::trackEnd(const QString &trackUuid) const
{
    if (!m_document)
        return Time(0);
    const QStringList order = m_document->clipsOfTrackByPos(trackUuid);
    const DocClipPtr last = order.isEmpty() ? DocClipPtr() : m_document->clip(order.last());
    return last ? last->clipEnd() : Time(0);
}

// A clip without a usable transition value yields a zero duration and empty uuids, which callers
// can test like a real answer.
TransitionInfo ClipOrderQueries::rightTransitionOf(const DocClipPtr &clip)
{
    if (!clip)
        return {Time(0), {}, {}};
    const QVariant value = clip->property(PropertyKeys::RightTransition);
    if (!value.canConvert<TransitionInfo>())
        return {Time(0), {}, {}};
    return value.value<TransitionInfo>();
}

DocClipPtr ClipOrderQueries::rightTransitionClip(const DocClipPtr &clip) const
{
    if (!m_document || !clip)
        return {};
    // The transition counts only with a positive duration and an overlapped clip named; libUuid is
    // then looked up as the uuid of a clip in the document.
    const TransitionInfo info = rightTransitionOf(clip);
    if (!info.dur.isValid() || info.dur <= Time(0) || info.overlappedClip.isEmpty())
        return {};
    return m_document->clip(info.libUuid);
}

bool ClipOrderQueries::isSilenceClip(const QString &clipUuid) const
{
    return m_document && isSilenceClip(m_document->clip(clipUuid));
}

bool ClipOrderQueries::isSilenceClip(const DocClipPtr &clip)
{
    return clip && clip->libUuid() == SilenceItemUuid;
}

bool ClipOrderQueries::isPhotoOrColorClip(const DocClipPtr &clip)
{
    return clip && isPhotoOrColorClip(clip->type());
}

bool ClipOrderQueries::isPhotoOrColorClip(int clipType)
{
    return clipType == Enums::PhotoClip || clipType == Enums::ColorClip;
}
