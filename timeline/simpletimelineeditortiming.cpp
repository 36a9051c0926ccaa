// The timing edits of SimpleTimelineEditor: a scene's duration, speed and trims, splitting a scene in
// two, its animation (the motion effect of a photo) and the loop flag of an audio clip. A change of
// length refits the scene's transitions at the longer of the two lengths, so that the next scene never
// starts before this one, and moves everything after it by the difference.
#include "timeline/simpletimelineeditor.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "timeline/cliporderqueries.h"
#include "timeline/transitionsnapshot.h"

namespace PK = PropertyKeys;

const QString SimpleTimelineEditor::NoAnimationUuid = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
const QString SimpleTimelineEditor::RandomAnimationUuid = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");

namespace {

double speedOf(const DocClipPtr &clip)
{
    return clip->property(PK::Speed).toDouble();
}

// The track's order as the document keeps it, with `part` right after `clip`: where the document puts
// it already (the part starts inside the clip), the document's own list, shared rather than copied.
QVector<DocClipPtr> orderWithPartAfter(Document *document, const QString &track, const DocClipPtr &clip,
                                       const DocClipPtr &part)
{
    QVector<DocClipPtr> order = document->trackClipsByPos(track);
    const int at = order.indexOf(clip);
    if (at >= 0 && at + 1 < order.size() && order.at(at + 1) == part)
        return order;
    order.removeAll(part);
    order.insert(order.indexOf(clip) + 1, part);
    return order;
}

} // namespace

void SimpleTimelineEditor::changeSceneLength(const DocClipPtr &clip, const QString &trackUuid, Time newDuration,
                                             const QString &key, const QVariant &value, Time linkedDelta)
{
    const Time oldDuration = clip->clipDuration();
    if (oldDuration > newDuration)
        refitTransitions(clip, newDuration);
    const Time nextStart = clip->endBeforeRightTransition();
    setProperty(clip->uuid(), key, value);
    alignAttachedEffects(clip);
    clampLinkedClips(clip, linkedDelta);
    rippleFrom(trackUuid, nextStart, newDuration - oldDuration, {});
    if (oldDuration < newDuration)
        refitTransitions(clip, newDuration);
}

void SimpleTimelineEditor::setSceneDuration(const QString &clipUuid, Time duration)
{
    if (!isAlive() || duration <= Time(0))
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || clip->durationFromTrims() || clip->clipDuration() == duration)
        return;
    MacroScope macro(*this, QStringLiteral("Изменение длительности"));
    changeSceneLength(clip, track, duration, PK::ClipDuration, QVariant::fromValue(duration), Time(0));
}

// Every photo and colour scene of the track gets the length, with the result of setting it on each
// scene in turn: the transitions beside a changed scene refitted to the new lengths, attached clips
// aligned and clamped, the track one run again. The new lengths and sizes are worked out first and every
// clip is moved once, so that the whole track costs one ripple instead of one per scene.
void SimpleTimelineEditor::setDurationForAll(const QString &trackUuid, Time duration)
{
    if (!isAlive() || trackUuid.isEmpty() || duration <= Time(0))
        return;
    QVector<DocClipPtr> clips;
    QVector<bool> changing;
    bool any = false;
    for (const QString &uuid : m_document->clipsOfTrackByPos(trackUuid)) {
        const DocClipPtr clip = m_document->clip(uuid);
        if (!clip)
            continue;
        const bool change = ClipOrderQueries::isPhotoOrColorClip(clip) && clip->clipDuration() != duration;
        clips.append(clip);
        changing.append(change);
        any = any || change;
    }
    if (!any)
        return;
    MacroScope macro(*this, QStringLiteral("Применить длительность ко всем"));
    const int count = clips.size();
    QVector<Time> starts(count);
    QVector<Time> lengths(count);
    for (int i = 0; i < count; ++i) {
        starts[i] = clips.at(i)->clipPos();
        lengths[i] = changing.at(i) ? duration : clips.at(i)->clipDuration();
    }
    // How far each edge overlaps (a gap counts below zero), with its transition refitted to the new
    // lengths on both sides as each scene's own change would leave it.
    QVector<Time> overlaps(qMax(0, count - 1));
    QVector<DocClipPtr> transitions(overlaps.size());
    for (int i = 0; i + 1 < count; ++i) {
        overlaps[i] = clips.at(i)->clipEnd() - starts.at(i + 1);
        const DocClipPtr transition = m_queries->rightTransitionClip(clips.at(i));
        if (!transition)
            continue;
        transitions[i] = transition;
        if (!changing.at(i) && !changing.at(i + 1))
            continue;
        const Time size = transitionSize(transition->libUuid(), lengths.at(i), lengths.at(i + 1));
        if (size == transition->clipDuration())
            continue;
        const Time change = setTransitionSize(clips.at(i), clips.at(i + 1), transition, size);
        overlaps[i] -= change;
        if (size <= Time(0) && !change.isZero())
            transitions[i].reset();
    }
    for (int i = 0; i < count; ++i) {
        if (changing.at(i))
            setProperty(clips.at(i)->uuid(), PK::ClipDuration, QVariant::fromValue(duration));
    }
    QVector<ListedShift> scenes;
    QVector<ClipShift> joins;
    Time start = starts.value(0);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            start += lengths.at(i - 1) - overlaps.at(i - 1);
        scenes.append({&clips.at(i), start - starts.at(i)});
        if (i > 0 && transitions.at(i - 1))
            joins.append({transitions.at(i - 1), start - transitions.at(i - 1)->clipPos()});
    }
    shiftAll(scenes, joins);
    for (int i = 0; i < count; ++i) {
        if (!changing.at(i))
            continue;
        alignAttachedEffects(clips.at(i));
        clampLinkedClips(clips.at(i), Time(0));
    }
}

void SimpleTimelineEditor::setSpeed(const QString &clipUuid, double speed)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || clip->type() != Enums::VideoClip)
        return;
    const Time newDuration = (clip->mediaDuration() - clip->leftTrimSize() - clip->rightTrimSize()) / speed;
    if (newDuration == clip->clipDuration())
        return;
    MacroScope macro(*this, QStringLiteral("Изменение скорости"));
    changeSceneLength(clip, track, newDuration, PK::Speed, speed, Time(0));
}

void SimpleTimelineEditor::setTrims(const QString &clipUuid, const TimePair &trims)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || !clip->durationFromTrims())
        return;
    const Time oldLeft = clip->leftTrimSize();
    if (trims.first == oldLeft && trims.second == clip->rightTrimSize())
        return;
    const QVariant pair = QVariant::fromValue(trims);
    const QString undoText = QStringLiteral("Изменение обрезки");
    if (clip->property(PK::PiP).toBool()) {
        DocClipPtr host;
        for (const DocClipPtr &each : m_document->clips()) {
            if (each->property(PK::LinkedClips).toStringList().contains(clipUuid)) {
                host = each;
                break;
            }
        }
        if (!host)
            return;
        MacroScope macro(*this, undoText);
        setProperty(clipUuid, PK::LeftRightTrimSize, pair);
        clampLinkedClips(host, Time(0));
        return;
    }
    MacroScope macro(*this, undoText);
    const Time linkedDelta = oldLeft - trims.first;
    const Time untrimmed = clip->mediaDuration() - trims.first - trims.second;
    if (clip->type() == Enums::AudioClip) {
        const Time oldDuration = clip->clipDuration();
        const Time end = clip->clipEnd();
        setProperty(clipUuid, PK::LeftRightTrimSize, pair);
        alignAttachedEffects(clip);
        clampLinkedClips(clip, linkedDelta);
        rippleFrom(track, end, untrimmed - oldDuration, {});
        clampFades(clip);
        return;
    }
    changeSceneLength(clip, track, untrimmed / speedOf(clip), PK::LeftRightTrimSize, pair, linkedDelta);
}

void SimpleTimelineEditor::splitScene(const QString &clipUuid, Time position)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || !clip->isVideoAudioOrEffect())
        return;
    const Time visibleStart = clip->visibleStart();
    const Time visibleEnd = clip->visibleEnd();
    const Time cut = Time::fromMsecs(position.toMsecs());
    // The cut is whole milliseconds; one that the truncation moved onto the start would leave an
    // empty first part.
    if (position <= visibleStart || position >= visibleEnd || cut <= visibleStart)
        return;
    MacroScope macro(*this, QStringLiteral("Разделение сцены"));
    const DocClipPtr next = m_queries->nextClip(clip);
    TransitionSnapshot after(*this, *m_queries, next);
    const DocClipPtr transition = after.transitionClip();
    // The track's order is read once the second part is made, not before: a copy held while the
    // document adds a clip to its own order would make the document copy every clip of the track (a
    // count of references in every clip's block), and the copy would be let go clip by clip at the end.
    // Nothing below moves a scene before it is read, so it is the order the edit started from with
    // the second part added.
    if (transition)
        takeOffRightTransition(clip);
    const Time offset = cut - clip->clipPos();
    const Time rest = clip->clipDuration() - offset;
    const double speed = speedOf(clip) == 0.0 ? 1.0 : speedOf(clip);
    const Time firstRightTrim = clip->rightTrimSize() + rest * speed;
    const Time secondLeftTrim = clip->leftTrimSize() + offset * speed;
    const DocClipPtr second = copyClip(clip, cut, {PK::LinkedClips, PK::TextEffects});
    if (!second) {
        // The scene stays whole; it gets back the transition this edit took off.
        if (transition && next)
            relayTrack(track, m_document->trackClipsByPos(track), {next}, {{clip, next, transition, true}});
        return;
    }
    if (clip->durationFromTrims()) {
        setProperty(clipUuid, PK::RightTrimSize, QVariant::fromValue(firstRightTrim));
        setProperty(second->uuid(), PK::LeftTrimSize, QVariant::fromValue(secondLeftTrim));
    } else {
        // A stored length (an effect, a silence) is cut by its length; the trims follow the cut as well.
        setProperty(clipUuid, PK::RightTrimSize, QVariant::fromValue(firstRightTrim));
        setProperty(second->uuid(), PK::LeftTrimSize, QVariant::fromValue(secondLeftTrim));
        setProperty(clipUuid, PK::ClipDuration, QVariant::fromValue(offset));
        setProperty(second->uuid(), PK::ClipDuration, QVariant::fromValue(rest));
    }
    if (clip->type() == Enums::AudioClip) {
        clampFades(clip);
        clampFades(second);
    }
    if (clip->type() == Enums::VideoClip) {
        // The transition before the first part is refitted to its new length and the second part gets
        // the old kind towards the next scene; then everything is placed once.
        QVector<DocClipPtr> changed{second};
        const DocClipPtr previous = m_queries->previousClip(clip);
        const DocClipPtr leftTransition = m_queries->rightTransitionClip(previous);
        if (leftTransition) {
            const Time size = transitionSize(leftTransition->libUuid(), previous->clipDuration(), clip->clipDuration());
            if (size != leftTransition->clipDuration() &&
                !setTransitionSize(previous, clip, leftTransition, size).isZero())
                changed.append(clip);
        }
        if (transition && next)
            changed.append(next);
        relayTrack(track, orderWithPartAfter(m_document, track, clip, second), changed,
                   {{second, next, transition, false}});
    }
    QStringList linkedCopies;
    for (const QString &uuid : clip->property(PK::LinkedClips).toStringList()) {
        const DocClipPtr linked = m_document->clip(uuid);
        const DocClipPtr linkedCopy = linked ? copyClip(linked, linked->clipPos(), {}) : DocClipPtr();
        if (linkedCopy)
            linkedCopies.append(linkedCopy->uuid());
    }
    setProperty(second->uuid(), PK::LinkedClips, linkedCopies);
    clampLinkedClips(clip, Time(0));
    clampLinkedClips(second, Time(0));
    alignAttachedEffects(clip);
    alignAttachedEffects(second);
}

void SimpleTimelineEditor::setAnimation(const QString &clipUuid, const QString &libUuid)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    if (!clip || !clip->property(PK::MotionEffects).isValid())
        return;
    MacroScope macro(*this, QStringLiteral("Изменение анимации"));
    setAnimationInside(clip, libUuid);
}

void SimpleTimelineEditor::setAnimationInside(const DocClipPtr &clip, const QString &libUuid)
{
    for (const QString &uuid : clip->property(PK::MotionEffects).toStringList())
        m_document->deleteClip(uuid);
    const QString mainTrack = m_document->mainVideoTrack(false);
    const QString effects =
        libUuid == NoAnimationUuid || mainTrack.isEmpty() ? QString() : m_document->effectTrackAbove(mainTrack);
    const QString created = effects.isEmpty() ? QString()
                                              : m_document->createClip(Enums::EffectClip, effects, libUuid,
                                                                       clip->clipPos(), clip->clipDuration());
    if (created.isEmpty()) {
        setProperty(clip->uuid(), PK::MotionEffects, QStringList());
        return;
    }
    if (libUuid == RandomAnimationUuid && m_randomMotion) {
        const IDocumentHost *host = IDocumentHost::instance();
        const QString drawn = m_randomMotion();
        const QVariant properties =
            host ? host->modelData(Enums::EffectClip, drawn, MediaLibraryModel::PropertiesRole) : QVariant();
        setProperty(created, PK::EffectProperties, properties.toHash());
    }
    setProperty(clip->uuid(), PK::MotionEffects, QStringList{created});
}

bool SimpleTimelineEditor::animationNeedsChange(const DocClipPtr &photo, const QString &libUuid) const
{
    if (libUuid == RandomAnimationUuid)
        return true;
    const QStringList motions = photo->property(PK::MotionEffects).toStringList();
    if (motions.size() > 1)
        return true;
    if (motions.size() == 1) {
        const DocClipPtr motion = m_document->clip(motions.first());
        return !motion || motion->libUuid() != libUuid;
    }
    return libUuid != NoAnimationUuid;
}

void SimpleTimelineEditor::setAnimationForAll(const QString &trackUuid, const QString &libUuid)
{
    if (!isAlive() || trackUuid.isEmpty() || libUuid.isEmpty())
        return;
    QStringList changing;
    for (const QString &uuid : m_document->clipsOfTrackByPos(trackUuid)) {
        const DocClipPtr clip = m_document->clip(uuid);
        if (clip && clip->type() == Enums::PhotoClip && clip->property(PK::MotionEffects).isValid() &&
            animationNeedsChange(clip, libUuid))
            changing.append(uuid);
    }
    if (changing.isEmpty())
        return;
    MacroScope macro(*this, QStringLiteral("Применить анимацию ко всем"));
    for (const QString &uuid : qAsConst(changing))
        setAnimation(uuid, libUuid);
}

void SimpleTimelineEditor::setLoop(const QString &clipUuid, bool loop)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    if (!clip || clip->type() != Enums::AudioClip || ClipOrderQueries::isSilenceClip(clip))
        return;
    const QVariant stored = clip->property(PK::Loop);
    if (!stored.isValid() || stored.toBool() == loop)
        return;
    setProperty(clipUuid, PK::Loop, loop);
}
