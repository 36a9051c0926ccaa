// The structural edits of SimpleTimelineEditor: adding, deleting, moving and duplicating scenes, and
// the gap before an audio clip. Transitions are taken off before clips move and put back afterwards
// with the kinds that stood there; attached clips travel with their scene.
#include "timeline/simpletimelineeditor.h"

#include "document/croplogic.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "timeline/cliporderqueries.h"
#include "timeline/transitionsnapshot.h"

#include <cmath>

namespace PK = PropertyKeys;

namespace {

constexpr qint64 FallbackSceneMsecs = 3000;
// Source and project shapes closer than this show the picture without bars.
constexpr double SameAspectTolerance = 0.03;

const QLatin1String AttachmentKeys[] = {PK::TextEffects, PK::VideoEffects, PK::MotionEffects, PK::LinkedClips};

bool isAttachmentKey(const QString &key)
{
    for (const QLatin1String attachment : AttachmentKeys) {
        if (key == attachment)
            return true;
    }
    return false;
}

bool isSceneType(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::AudioClip || type == Enums::PhotoClip || type == Enums::ColorClip;
}

Time defaultSceneDuration()
{
    SettingsProvider *settings = settingsProvider();
    const qint64 stored = settings ? settings->defPhotoDurationMsec() : FallbackSceneMsecs;
    if (stored > 0)
        return Time::fromMsecs(stored);
    if (settings)
        settings->setDefPhotoDurationMsec(FallbackSceneMsecs);
    return Time::fromMsecs(FallbackSceneMsecs);
}

} // namespace

void SimpleTimelineEditor::addScene(const QString &trackUuid, Enums::ClipType type, const QString &libUuid,
                                    Time duration, int index)
{
    if (!isAlive() || trackUuid.isEmpty() || libUuid.isEmpty() || !isSceneType(type))
        return;
    const Enums::TrackType trackType = m_document->trackType(trackUuid);
    if (trackType != Enums::VideoTrack && trackType != Enums::AudioTrack)
        return;
    MacroScope macro(*this, QStringLiteral("Добавление сцены"));
    const DocClipPtr following = m_queries->clipAt(trackUuid, index);
    TransitionSnapshot snapshot(*this, *m_queries, following);
    removeTransitions(following, true, false);
    const Time position = m_queries->insertPosition(trackUuid, index);
    const Time length =
        duration.isZero() || ClipOrderQueries::isPhotoOrColorClip(type) ? defaultSceneDuration() : duration;
    rippleShift(trackUuid, position, m_queries->trackEnd(trackUuid), length, {});
    const QString created = m_document->createClip(type, trackUuid, libUuid, position, length);
    if (created.isEmpty()) {
        rippleFrom(trackUuid, position + length, -length, {});
        return;
    }
    const DocClipPtr scene = m_document->clip(created);
    snapshot.restore(snapshot.leftClip(), true);
    snapshot.restore(scene, false);
    const CropLogic::CropState crop = CropLogic::cropStateOfClip(m_document, created);
    SettingsProvider *settings = settingsProvider();
    const CropLogic::CropPreset preset = std::fabs(crop.sourceAspect - m_document->aspectRatio()) < SameAspectTolerance
                                             ? CropLogic::RemoveBlackBars
                                         : settings ? settings->defCropPreset()
                                                    : CropLogic::BlurredBars;
    Document::applyCropPreset(m_document, created, preset);
}

void SimpleTimelineEditor::deleteScene(const QString &clipUuid)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty())
        return;
    MacroScope macro(*this, QStringLiteral("Удаление сцены"));
    TransitionSnapshot snapshot(*this, *m_queries, clip);
    removeTransitions(clip, true, true);
    QStringList attached;
    for (const QLatin1String key : AttachmentKeys)
        attached += clip->property(key).toStringList();
    m_document->deleteClip(clipUuid);
    for (auto it = attached.crbegin(); it != attached.crend(); ++it)
        m_document->deleteClip(*it);
    rippleFrom(track, clip->clipPos(), -clip->clipDuration(), {});
    if (m_document->trackType(track) == Enums::AudioTrack)
        mergeSilences(track);
    snapshot.restore(snapshot.leftClip(), true);
}

void SimpleTimelineEditor::moveScene(const QString &clipUuid, int fromIndex, int toIndex)
{
    if (!isAlive() || fromIndex == toIndex || fromIndex < 0 || toIndex < 0)
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty())
        return;
    MacroScope macro(*this, QStringLiteral("Перемещение сцены"));
    // The destination index counts the track without the moved clip, so moving right the scene that
    // will follow it stands one further on in today's order.
    const bool right = fromIndex < toIndex;
    const DocClipPtr next = m_queries->nextClip(clip);
    TransitionSnapshot before(*this, *m_queries, clip);
    TransitionSnapshot after(*this, *m_queries, next);
    const DocClipPtr destination = m_queries->clipAt(track, right ? toIndex + 1 : toIndex);
    TransitionSnapshot atDestination(*this, *m_queries, destination);
    QVector<DocClipPtr> order = m_document->trackClipsByPos(track);
    takeOffRightTransition(before.leftClip());
    takeOffRightTransition(clip);
    takeOffRightTransition(atDestination.leftClip());
    order.removeAll(clip);
    order.insert(qMin(toIndex, order.size()), clip);
    // The clips whose left neighbour changes: the moved one, the one that now follows it, and the one
    // that followed it before. The old neighbours are joined by the kind that stood before the clip,
    // the scene before the destination gets the kind that stood before it, and the moved clip the kind
    // that stood after it.
    QVector<DocClipPtr> changed{clip};
    for (const DocClipPtr &each : {destination, next}) {
        if (each)
            changed.append(each);
    }
    relayTrack(track, order, changed,
               {{before.leftClip(), next, before.transitionClip(), true},
                {atDestination.leftClip(), clip, atDestination.transitionClip(), true},
                {clip, destination, after.transitionClip(), true}});
    if (clip->type() == Enums::AudioClip)
        mergeSilences(track);
}

void SimpleTimelineEditor::duplicateScene(const QString &clipUuid)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty())
        return;
    MacroScope macro(*this, QStringLiteral("Дублирование сцены"));
    const DocClipPtr next = m_queries->nextClip(clip);
    TransitionSnapshot after(*this, *m_queries, next);
    const DocClipPtr transition = after.transitionClip();
    QVector<DocClipPtr> order = m_document->trackClipsByPos(track);
    // The transition after the scene comes off; the copy and the rest of the track are placed once
    // the copy is made, with both edges of the copy joined by that kind.
    takeOffRightTransition(clip);
    const DocClipPtr copy = copyClip(clip, clip->clipEnd(), {});
    if (!copy) {
        // Without its copy the scene gets its transition back, so the track stays one run with the
        // same transitions.
        if (next && transition)
            relayTrack(track, order, {next}, {{clip, next, transition, true}});
        return;
    }
    order.insert(order.indexOf(clip) + 1, copy);
    QVector<DocClipPtr> changed{copy};
    if (next)
        changed.append(next);
    relayTrack(track, order, changed, {{clip, copy, transition, false}, {copy, next, transition, false}});
}

DocClipPtr SimpleTimelineEditor::copyClip(const DocClipPtr &source, Time position, const QStringList &leftOut)
{
    if (!isInside() || !source)
        return {};
    const QString track = m_document->trackOfClip(source->uuid());
    if (track.isEmpty())
        return {};
    const QString created =
        m_document->createClip(source->type(), track, source->libUuid(), position, source->clipDuration());
    const DocClipPtr copy = created.isEmpty() ? DocClipPtr() : m_document->clip(created);
    if (!copy)
        return {};
    const DocClip::PropertyHash properties = source->properties();
    QStringList keys = properties.keys();
    // One order on every run, so that the steps of the undo macro are always the same.
    keys.sort();
    const Time offset = position - source->clipPos();
    for (const QString &key : qAsConst(keys)) {
        if (key == PK::ClipPos || key == PK::LeftTransition || key == PK::RightTransition || leftOut.contains(key))
            continue;
        if (key == PK::ClipDuration && source->durationFromTrims())
            continue;
        QVariant value = properties.value(key);
        if (value == copy->property(key))
            continue;
        if (isAttachmentKey(key)) {
            QStringList copies;
            for (const QString &uuid : value.toStringList()) {
                const DocClipPtr attached = m_document->clip(uuid);
                const DocClipPtr attachedCopy =
                    attached ? copyClip(attached, attached->clipPos() + offset, {}) : DocClipPtr();
                if (attachedCopy)
                    copies.append(attachedCopy->uuid());
            }
            value = copies;
        }
        setProperty(created, key, value);
    }
    return copy;
}

void SimpleTimelineEditor::setAudioGap(const QString &clipUuid, Time gap)
{
    if (!isAlive() || gap < Time(0))
        return;
    const bool fitsTheDrag = m_moveMacroOpen ? m_depth.load() > 0 : m_depth.load() == 0;
    if (!fitsTheDrag)
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || clip->type() != Enums::AudioClip || ClipOrderQueries::isSilenceClip(clip))
        return;
    const DocClipPtr previous = m_queries->previousClip(clip);
    DocClipPtr silence;
    Time base(0);
    if (previous && ClipOrderQueries::isSilenceClip(previous)) {
        silence = previous;
        base = previous->clipPos();
    } else if (previous) {
        base = previous->clipEnd();
    }
    const Time target = base + gap;
    if (target == clip->clipPos())
        return;
    if (!m_moveMacroOpen) {
        m_moveMacroOpen = true;
        beginPendingMacro(QStringLiteral("Перемещение сцены"));
    }
    if (silence && gap.isZero()) {
        m_document->deleteClip(silence->uuid());
        silence.reset();
    } else if (silence) {
        setProperty(silence->uuid(), PK::ClipDuration, QVariant::fromValue(gap));
    }
    rippleShift(track, clip->clipPos(), m_queries->trackEnd(track), target - clip->clipPos(),
                silence ? QStringList{silence->uuid()} : QStringList());
    if (!silence && gap > Time(0))
        m_document->createClip(Enums::AudioClip, track, ClipOrderQueries::SilenceItemUuid, base, gap);
}
