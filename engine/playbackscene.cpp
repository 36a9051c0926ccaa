/*
 * Works out which clips take part in the picture and in the sound at one position of a document.
 * Setters only store a value and mark the scene dirty. rebuild() then walks the picture tracks,
 * picks the primary clip and its transition partner and collects them with their attachments into
 * m_activeClips, from which layers() draws up the composition order. rebuildAudio() fills the same
 * result fields by its own rules from the document it is handed, and leaves the scene dirty, so a
 * later rebuild() or layers() replaces the sound results with the picture's.
 */
#include "engine/playbackscene.h"

#include "document/document.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"

#include <algorithm>

namespace PK = PropertyKeys;

namespace {

bool isPictureTrack(Enums::TrackType type)
{
    return type == Enums::VideoTrack || type == Enums::EffectTrack || type == Enums::TextTrack ||
           type == Enums::TransitionsTrack;
}

bool isSubtitle(const DocClip &clip)
{
    return clip.type() == Enums::TextClip && clip.property(PK::Subtitle).toBool();
}

// The attachment lists ("MotionEffects", "LinkedClips", ...) are string lists of clip uuids.
QStringList listProperty(const DocClip &clip, const QString &key)
{
    // An invalid QVariant converts to an empty list, so callers need no check for the property's
    // presence.
    return clip.property(key).toStringList();
}

} // namespace

void playbackscene::setPosition(Time position)
{
    // An edit inside the document does not show here: at an unchanged position the old results
    // stand until reset() marks the scene.
    if (position == m_position)
        return;
    m_position = position;
    m_dirty = true;
}

void playbackscene::setDocument(Document *document)
{
    // Compares pointers only, so passing the same document again keeps both the position and the
    // results.
    if (document == m_document)
        return;
    m_document = document;
    m_position = Time(0);
    m_dirty = true;
}

void playbackscene::setFocusClipUuid(const QString &clipUuid)
{
    if (clipUuid == m_focusClipUuid)
        return;
    m_focusClipUuid = clipUuid;
    m_dirty = true;
}

void playbackscene::setTrimMode(bool trimMode)
{
    if (trimMode == m_trimMode)
        return;
    m_trimMode = trimMode;
    m_dirty = true;
}

void playbackscene::setCropMode(bool cropMode)
{
    if (cropMode == m_cropMode)
        return;
    m_cropMode = cropMode;
    m_dirty = true;
}

void playbackscene::reset()
{
    m_dirty = true;
    m_activeClips.clear();
    m_primaryClip.clear();
    m_overlappedClip.clear();
    m_effectClipUuids.clear();
    m_textClipUuids.clear();
    m_audibleClips.clear();
    // -1 stands until a rebuild with a document fills it in, so without a document the duration
    // stays -1.
    m_documentDuration = Time(-1);
}

// Gives a start and an end that callers treat as half-open: a clip at 100 lasting 50 covers 100 to
// 149. With mediaRange the numbers are positions in the media, so the scene's position is then
// compared as a media position, not a timeline one.
playbackscene::Range playbackscene::rangeOf(const DocClip &clip, bool mediaRange)
{
    if (mediaRange && clip.durationFromTrims())
        return {clip.mediaStartPos().ticks(), clip.mediaEndPos().ticks()};
    const qint64 start = clip.clipPos().ticks();
    return {start, start + clip.clipDuration().ticks()};
}

bool playbackscene::isTrackMuted(const Document &document, const QString &trackUuid)
{
    // An unreadable value counts as not muted.
    return document.trackProperty(trackUuid, PK::Muted).toBool();
}

void playbackscene::add(const DocClipPtr &clip)
{
    // The pointer stored first under a uuid stays, so a clip reached both through its track and
    // through an attachment list is held once.
    if (!m_activeClips.contains(clip->uuid()))
        m_activeClips.insert(clip->uuid(), clip);
}

void playbackscene::rebuild()
{
    if (!m_dirty)
        return;
    // reset() sets m_dirty, so the flag has to be cleared after it. It is cleared before the
    // document check too, which leaves a scene without a document empty and up to date.
    reset();
    m_dirty = false;
    if (!m_document)
        return;
    const bool focusRange = !m_focusClipUuid.isEmpty() && m_trimMode;
    const qint64 position = m_position.ticks();
    m_documentDuration = m_document->graphicalDuration();

    for (const QString &trackUuid : m_document->trackUuids()) {
        const Enums::TrackType trackType = m_document->trackType(trackUuid);
        if (!isPictureTrack(trackType) || isTrackMuted(*m_document, trackUuid))
            continue;
        QVector<DocClipPtr> listed;
        for (const QString &clipUuid : m_document->clipsOfTrack(trackUuid)) {
            const DocClipPtr clip = m_document->clip(clipUuid);
            if (!clip || !clip->clipDuration().isValid())
                continue;
            const Range range = rangeOf(*clip, focusRange);
            // A subtitle from 10000000 to 15000000 is listed from 8000000 up to, but not
            // including, 17000000.
            const qint64 margin = isSubtitle(*clip) ? SubtitleMarginTicks : 0;
            if (!m_position.isValid() || position < range.start - margin || position >= range.end + margin)
                continue;
            // A focus removes the other visual clips in every mode, while clips that are not
            // visual still pass.
            if (!m_focusClipUuid.isEmpty() && clip->isVisual() && clip->uuid() != m_focusClipUuid)
                continue;
            listed.append(clip);
            // Effect, transition and text clips become active at once. Clips of other types are
            // only listed, and become active as the primary clip, as its partner or as an
            // attachment of either.
            if (clip->type() == Enums::EffectClip || clip->type() == Enums::TransitionClip) {
                m_effectClipUuids.append(clipUuid);
                add(clip);
            } else if (clip->type() == Enums::TextClip) {
                m_textClipUuids.append(clipUuid);
                add(clip);
            }
        }
        // The first unmuted video track with a listed clip supplies the primary clip, so track
        // order decides. Later tracks still run through the loop above for their effects and
        // texts.
        if (listed.isEmpty() || !m_primaryClip.isEmpty() || trackType != Enums::VideoTrack)
            continue;
        m_primaryClip = listed.first()->uuid();
        if (m_focusClipUuid.isEmpty())
            findTransitionPartner(*listed.first());
    }

    addWithAttachments(m_primaryClip);
    addWithAttachments(m_overlappedClip);
}

// Sets m_overlappedClip when the position lies inside the primary clip's left or right transition,
// and leaves it empty otherwise.
void playbackscene::findTransitionPartner(const DocClip &primary)
{
    const qint64 clipStart = primary.clipPos().ticks();
    const qint64 clipEnd = clipStart + primary.clipDuration().ticks();
    const qint64 position = m_position.ticks();
    // The progress of a transition, in single precision as the transitions draw it; a size of 0
    // or less has no transition in progress.
    const auto progress = [](qint64 numerator, qint64 size) {
        // The clamp handles positions outside the transition. With a left transition of 400 on a
        // clip starting at 1000, position 1100 gives 300/400 and p = 0.25, while position 1500
        // gives -100/400, clamped to 0, so p = 1 and the transition is over.
        return std::clamp(float(numerator) / float(size), 0.0f, 1.0f);
    };

    const auto left = primary.property(PK::LeftTransition).value<TransitionInfo>();
    if (left.dur.isValid() && left.dur.ticks() > 0) {
        const qint64 size = left.dur.ticks();
        const float p = 1.0f - progress(size - (position - clipStart), size);
        // At its first frame (p = 0) a transition this clip owns shows the clip before it whole:
        // that clip is needed then too, or the frame would flash this one.
        if (p >= 0.0f && p < 1.0f)
            m_overlappedClip = left.overlappedClip;
    }
    const auto right = primary.property(PK::RightTransition).value<TransitionInfo>();
    if (right.dur.isValid() && right.dur.ticks() > 0) {
        const qint64 size = right.dur.ticks();
        // Runs from 0 where the transition begins to 1 at the clip's end: with an end of 2000 and
        // a size of 400, position 1700 gives 100/400 = 0.25.
        const float p = progress(size - (clipEnd - position), size);
        // Position 1600 in that example gives p = 0 and needs no partner yet. When both
        // transitions are in progress, this one overwrites the partner found on the left.
        if (p > 0.0f && p <= 1.0f)
            m_overlappedClip = right.overlappedClip;
    }
}

void playbackscene::addWithAttachments(const QString &clipUuid)
{
    if (clipUuid.isEmpty())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    if (!clip)
        return;
    add(clip);
    // Trimming and cropping show the bare clip, without effects, titles or linked clips.
    if (!m_trimMode && !m_cropMode)
        addAttachments(*clip);
}

// Takes the first motion effect and the first title, but all video effects and linked clips, and
// activates those whose own timeline range covers the position.
void playbackscene::addAttachments(const DocClip &clip)
{
    QStringList attached;
    const QStringList motion = listProperty(clip, PK::MotionEffects);
    if (!motion.isEmpty())
        attached.append(motion.first());
    attached += listProperty(clip, PK::VideoEffects);
    const QStringList titles = listProperty(clip, PK::TextEffects);
    if (!titles.isEmpty())
        attached.append(titles.first());
    attached += listProperty(clip, PK::LinkedClips);

    const qint64 position = m_position.ticks();
    for (const QString &uuid : attached) {
        const DocClipPtr attachedClip = m_document->clip(uuid);
        if (!attachedClip || !attachedClip->clipDuration().isValid())
            continue;
        const Range range = rangeOf(*attachedClip, false);
        if (range.start <= position && position < range.end)
            add(attachedClip);
    }
}

QList<DocClipPtr> playbackscene::activeVideoClips() const
{
    QList<DocClipPtr> clips;
    if (!m_document || !m_position.isValid())
        return clips;
    const bool focused = !m_focusClipUuid.isEmpty();
    const bool focusRange = focused && m_trimMode;
    const qint64 position = m_position.ticks();
    for (const QString &trackUuid : m_document->trackUuids()) {
        if (m_document->trackType(trackUuid) != Enums::VideoTrack || isTrackMuted(*m_document, trackUuid))
            continue;
        for (const QString &clipUuid : m_document->clipsOfTrack(trackUuid)) {
            const DocClipPtr clip = m_document->clip(clipUuid);
            if (!clip || !clip->clipDuration().isValid() || clip->type() != Enums::VideoClip)
                continue;
            // The focus narrows the result only while trimming or cropping; with a focus alone,
            // the other video clips are returned too.
            if (focused && clipUuid != m_focusClipUuid && (m_trimMode || m_cropMode))
                continue;
            const Range range = rangeOf(*clip, focusRange);
            if (range.start <= position && position < range.end && !clips.contains(clip))
                clips.append(clip);
        }
    }
    return clips;
}

void playbackscene::appendListed(const QStringList &uuids, QVector<DocClipPtr> &layers) const
{
    // Keeps the order of the uuids and passes over those that are not active, so the lists may
    // name clips that do not cover the position.
    for (const QString &uuid : uuids) {
        const auto found = m_activeClips.constFind(uuid);
        if (found != m_activeClips.cend())
            layers.append(found.value());
    }
}

void playbackscene::appendWithAttachments(const QString &clipUuid, bool mainOnly, QVector<DocClipPtr> &layers) const
{
    const auto found = m_activeClips.constFind(clipUuid);
    if (clipUuid.isEmpty() || found == m_activeClips.cend())
        return;
    const DocClipPtr clip = found.value();
    layers.append(clip);
    if (mainOnly)
        return;
    appendListed(listProperty(*clip, PK::MotionEffects) + listProperty(*clip, PK::VideoEffects), layers);
    const QStringList linked = listProperty(*clip, PK::LinkedClips);
    // Tests the list, not what was appended: the null entry is added even when no linked clip is
    // active, so readers must check each entry for null.
    if (!linked.isEmpty()) {
        appendListed(linked, layers);
        // The composition closes the picture-in-picture group at a null entry.
        layers.append(DocClipPtr());
    }
    appendListed(listProperty(*clip, PK::TextEffects), layers);
}

QVector<DocClipPtr> playbackscene::layers(bool mainOnly)
{
    if (m_dirty)
        rebuild();
    QVector<DocClipPtr> layers;
    appendWithAttachments(m_primaryClip, mainOnly, layers);
    appendWithAttachments(m_overlappedClip, mainOnly, layers);
    // The hash has no defined order, so several transition clips may come in any sequence.
    for (const DocClipPtr &clip : qAsConst(m_activeClips)) {
        if (clip->type() == Enums::TransitionClip)
            layers.append(clip);
    }
    if (mainOnly)
        return layers;
    // Text clips without the subtitle flag are not added here; they appear only through a
    // TextEffects list.
    for (const QString &uuid : qAsConst(m_textClipUuids)) {
        const DocClipPtr clip = m_activeClips.value(uuid);
        if (clip && clip->property(PK::Subtitle).toBool())
            layers.append(clip); // subtitles are drawn over everything
    }
    return layers;
}

// Uses the position set on the scene, but the document and focus come from the arguments;
// m_document, m_focusClipUuid and the trim and crop modes play no part.
void playbackscene::rebuildAudio(Document *document, const QString &focusClipUuid, bool fullRange)
{
    reset();
    if (!document)
        return;
    m_documentDuration = document->graphicalDuration();
    const bool focused = !focusClipUuid.isEmpty();
    const bool mediaRange = focused && fullRange;
    const qint64 position = m_position.ticks();
    const QString mainVideoTrack = document->mainVideoTrack(false);

    for (const QString &trackUuid : document->trackUuids()) {
        const Enums::TrackType trackType = document->trackType(trackUuid);
        if ((trackType != Enums::VideoTrack && trackType != Enums::AudioTrack) || isTrackMuted(*document, trackUuid))
            continue;
        const bool subtrackMuted = document->trackProperty(trackUuid, PK::SubtrackMuted).toBool();
        QSet<QString> trackAudible;
        QVector<DocClipPtr> candidates;
        bool loopSeen = false;
        for (const QString &clipUuid : document->clipsOfTrack(trackUuid)) {
            const DocClipPtr clip = document->clip(clipUuid);
            // A reversed clip is left out altogether: it is neither heard nor a candidate for
            // primary clip.
            if (!clip || clip->property(PK::Reverse).toBool() || (focused && clipUuid != focusClipUuid))
                continue;
            const Enums::ClipType type = clip->type();
            // Tested before the duration and position checks, which a looped sound must not be
            // stopped by.
            if (type == Enums::AudioClip && clip->property(PK::Loop).toBool()) {
                // A looped sound plays everywhere and silences what the track had before it.
                for (const QString &silenced : qAsConst(trackAudible))
                    m_audibleClips.remove(silenced);
                trackAudible.insert(clipUuid);
                m_audibleClips.insert(clipUuid);
                add(clip);
                loopSeen = true;
                continue;
            }
            if (!clip->clipDuration().isValid() || !m_position.isValid())
                continue;
            const Range range = rangeOf(*clip, mediaRange);
            if (position < range.start || position >= range.end)
                continue;
            if (type == Enums::VideoClip) {
                if (clip->property(PK::DetachedAudio).toBool()) {
                    // Its sound is detached, so the clip is not audible itself, but it can still
                    // become the primary clip.
                    candidates.append(clip);
                    continue;
                }
                // A provisional choice, which stands unless the main video track has candidates of
                // its own.
                if (m_primaryClip.isEmpty())
                    m_primaryClip = clipUuid;
                if (!subtrackMuted && clip->hasAudioSubtrack()) {
                    m_audibleClips.insert(clipUuid);
                    add(clip);
                }
                candidates.append(clip);
            } else if (type == Enums::AudioClip) {
                if (subtrackMuted)
                    candidates.append(clip);
                else if (clip->libUuid() != MediaItemsUuids::SilenceItem && !loopSeen) {
                    trackAudible.insert(clipUuid);
                    m_audibleClips.insert(clipUuid);
                    add(clip);
                }
            } else {
                candidates.append(clip);
            }
        }
        // Candidates of other tracks are dropped. A muted main track was skipped above, so the
        // provisional primary clip then stays.
        if (!candidates.isEmpty() && trackUuid == mainVideoTrack)
            chooseAudioPrimary(*document, candidates);
    }

    if (!m_primaryClip.isEmpty()) {
        // The primary clip is made active even when it is silent, so m_activeClips may hold clips
        // that m_audibleClips does not.
        if (const DocClipPtr primary = document->clip(m_primaryClip))
            add(primary);
    }
}

// Needs at least one candidate, and replaces any provisional primary clip.
void playbackscene::chooseAudioPrimary(const Document &document, const QVector<DocClipPtr> &candidates)
{
    m_primaryClip = candidates.first()->uuid();
    if (candidates.size() == 1)
        return;
    // The earliest-starting candidate that does not end exactly here; ties keep the earlier one.
    qint64 earliest = document.totalDuration().ticks();
    for (const DocClipPtr &candidate : candidates) {
        const qint64 start = candidate->clipPos().ticks();
        // With a total of 1000 and candidates starting at 400 and 300, the first lowers earliest
        // to 400 and the second then wins with 300. If no candidate passes the test, the first one
        // set above remains.
        if (start < earliest && candidate->clipEnd() != m_position) {
            m_primaryClip = candidate->uuid();
            earliest = start;
        }
    }
}
