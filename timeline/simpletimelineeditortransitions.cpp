// The transitions of SimpleTimelineEditor: sizing, creating, replacing, removing and refitting the
// transition clips that join neighbouring scenes of the main video track.
#include "timeline/simpletimelineeditor.h"

#include "document/clippropertiescommand.h"
#include "document/clippropertystore.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/sametext.h"
#include "library/medialibrarymodel.h"
#include "timeline/cliporderqueries.h"
#include "timeline/clipsalongtrack.h"
#include "uilib/style/cpalette.h"

#include <QSet>
#include <QStringBuilder>
#include <QUndoStack>

#include <algorithm>
#include <optional>

namespace PK = PropertyKeys;

const QString SimpleTimelineEditor::NoTransitionUuid = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString SimpleTimelineEditor::RandomTransitionUuid = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");
const QString SimpleTimelineEditor::TransitionDurationProperty =
    QStringLiteral("{A0DA64FD-B006-4121-9FEE-01951E42D97B}");

namespace {

// The theme's metric that holds the default transition duration in milliseconds.
constexpr int DefaultTransitionMsecsMetric = 1052;
constexpr qint64 MaxDefaultTransitionTicks = 1000000000;

QString changeTransitionText()
{
    return QStringLiteral("Смена перехода");
}

TransitionInfo transitionOf(const DocClipPtr &clip, QLatin1String edge)
{
    const QVariant value = clip ? clip->property(edge) : QVariant();
    return value.canConvert<TransitionInfo>() ? value.value<TransitionInfo>() : TransitionInfo{Time(0), {}, {}};
}

bool isEmptyEdge(const TransitionInfo &info)
{
    return info.dur.isZero() && info.overlappedClip.isEmpty() && info.libUuid.isEmpty();
}

// The left clip's right edge and the right clip's left edge name one transition.
bool describeOneTransition(const TransitionInfo &right, const TransitionInfo &left, const DocClipPtr &leftClip,
                           const DocClipPtr &rightClip)
{
    return !right.libUuid.isEmpty() && right.libUuid == left.libUuid && right.dur == left.dur &&
           right.overlappedClip == rightClip->uuid() && left.overlappedClip == leftClip->uuid();
}

// The same questions of an edge as the clip keeps it beside its position (see
// DocClip::passViewOnEditingThread), for the passes over every edge of a track: no lock, and no copy of
// the edge's value or its uuids. An edge holding no transition value reads as transitionOf's empty one.
Time durationOf(const DocClip::EdgeTransition &edge)
{
    return edge.transition ? edge.size : Time(0);
}

bool isEmptyEdge(const DocClip::EdgeTransition &edge)
{
    return !edge.transition || (edge.size.isZero() && edge.neighbour->isEmpty() && edge.transition->isEmpty());
}

bool describeOneTransition(const DocClip::EdgeTransition &right, const DocClip::EdgeTransition &left,
                           const DocClip &leftClip, const DocClip &rightClip)
{
    return right.transition && left.transition && !right.transition->isEmpty() &&
           sameText(*right.transition, *left.transition) && right.size == left.size &&
           sameText(*right.neighbour, rightClip.heldUuid()) && sameText(*left.neighbour, leftClip.heldUuid());
}

} // namespace

QVariantHash SimpleTimelineEditor::transitionProperties(const QString &libUuid)
{
    const auto cached = m_transitionProperties.constFind(libUuid);
    if (cached != m_transitionProperties.constEnd())
        return *cached;
    const IDocumentHost *host = IDocumentHost::instance();
    const QVariant data =
        host ? host->modelData(Enums::TransitionClip, libUuid, MediaLibraryModel::PropertiesRole) : QVariant();
    const QVariantHash properties = data.toHash();
    m_transitionProperties.insert(libUuid, properties);
    return properties;
}

Time SimpleTimelineEditor::defaultTransitionDuration(const QString &libUuid)
{
    const auto cached = m_defaultDurations.constFind(libUuid);
    if (cached != m_defaultDurations.constEnd())
        return *cached;
    const Cpalette *palette = Cpalette::current();
    Time duration = Time::fromMsecs(palette ? palette->metric(DefaultTransitionMsecsMetric) : 1000);
    const QVariant stored = transitionProperties(libUuid).value(TransitionDurationProperty);
    if (stored.isValid())
        duration = Time(qBound<qint64>(0, stored.toLongLong(), MaxDefaultTransitionTicks));
    m_defaultDurations.insert(libUuid, duration);
    return duration;
}

Time SimpleTimelineEditor::transitionSize(const QString &libUuid, Time leftDuration, Time rightDuration)
{
    if (leftDuration <= Time(0))
        return Time(0);
    return fittedTransitionSize(defaultTransitionDuration(libUuid), leftDuration, rightDuration);
}

Time SimpleTimelineEditor::fittedTransitionSize(Time standard, Time leftDuration, Time rightDuration)
{
    if (leftDuration <= Time(0))
        return Time(0);
    const Time fit = qMin(leftDuration * 0.33, rightDuration * 0.33);
    const Time size = qMin(standard, fit);
    return Time::fromMsecs(size.toMsecs());
}

Time SimpleTimelineEditor::transitionSize(const QString &libUuid, const DocClipPtr &left, const DocClipPtr &right)
{
    return transitionSize(libUuid, left ? left->clipDuration() : Time(0), right ? right->clipDuration() : Time(0));
}

Time SimpleTimelineEditor::setTransitionSize(const DocClipPtr &left, const DocClipPtr &right,
                                             const DocClipPtr &transition, Time size)
{
    if (!isInside() || !left || !right || !transition || size < Time(0))
        return Time(0);
    TransitionInfo a = transitionOf(left, PK::RightTransition);
    TransitionInfo b = transitionOf(right, PK::LeftTransition);
    if (!describeOneTransition(a, b, left, right))
        return Time(0);
    if (size <= Time(0)) {
        const Time change = transition->clipDuration();
        const QVariant none = QVariant::fromValue(TransitionInfo{Time(0), {}, {}});
        setProperty(left, PK::RightTransition, none);
        setProperty(right, PK::LeftTransition, none);
        m_document->deleteClip(transition->uuid());
        return change;
    }
    a.dur = size;
    b.dur = size;
    setProperty(left, PK::RightTransition, QVariant::fromValue(a));
    setProperty(right, PK::LeftTransition, QVariant::fromValue(b));
    const Time change = transition->clipDuration() - size;
    setProperty(transition, PK::ClipDuration, QVariant::fromValue(size));
    return change;
}

void SimpleTimelineEditor::removeTransitions(const DocClipPtr &clip, bool leftEdge, bool rightEdge)
{
    if ((!leftEdge && !rightEdge) || !isInside() || !clip || !clip->isVisual())
        return;
    const QString track = m_document->trackOfClip(clip->uuid());
    if (track.isEmpty())
        return;
    Time total(0);
    Time leftChange(0);
    if (leftEdge) {
        const DocClipPtr previous = m_queries->previousClip(clip);
        const DocClipPtr transition = m_queries->rightTransitionClip(previous);
        if (previous && transition) {
            leftChange = setTransitionSize(previous, clip, transition, Time(0));
            total += leftChange;
        }
    }
    if (rightEdge) {
        const DocClipPtr transition = m_queries->rightTransitionClip(clip);
        if (transition)
            total += setTransitionSize(clip, m_queries->nextClip(clip), transition, Time(0));
    }
    if (!total.isZero())
        rippleFrom(track, clip->clipPos(), total, {clip->uuid()});
    if (!leftChange.isZero())
        shiftWithAttachments(clip, leftChange);
}

void SimpleTimelineEditor::refitTransitions(const DocClipPtr &clip, Time newDuration)
{
    if (!isInside() || !clip)
        return;
    const QString track = m_document->trackOfClip(clip->uuid());
    if (track.isEmpty())
        return;
    const DocClipPtr previous = m_queries->previousClip(clip);
    const DocClipPtr leftTransition = m_queries->rightTransitionClip(previous);
    const DocClipPtr rightTransition = m_queries->rightTransitionClip(clip);
    const DocClipPtr next = rightTransition ? m_queries->nextClip(clip) : DocClipPtr();
    Time leftChange(0);
    Time total(0);
    if (leftTransition && previous) {
        const Time size = transitionSize(leftTransition->libUuid(), previous->clipDuration(), newDuration);
        if (leftTransition->clipDuration() != size) {
            leftChange = setTransitionSize(previous, clip, leftTransition, size);
            total += leftChange;
        }
    }
    if (rightTransition && next) {
        const Time size = transitionSize(rightTransition->libUuid(), newDuration, next->clipDuration());
        if (rightTransition->clipDuration() != size)
            total += setTransitionSize(clip, next, rightTransition, size);
    }
    if (!total.isZero() && isInside()) {
        QStringList exclude{clip->uuid()};
        if (leftTransition)
            exclude.append(leftTransition->uuid());
        rippleShift(track, clip->clipPos(), m_queries->trackEnd(track), total, exclude);
    }
    if (!leftChange.isZero()) {
        shiftWithAttachments(clip, leftChange);
        if (leftTransition)
            shiftWithAttachments(leftTransition, leftChange);
    }
}

QVector<QPair<QString, QVariant>>
SimpleTimelineEditor::newTransitionProperties(const DocClipPtr &left, const DocClipPtr &right, const QString &libUuid)
{
    // The path, and a random transition's draw, are born with the clip: the creation's undo takes the
    // clip away with them, and "apply to all" makes no further command for each of its thousands of
    // edges.
    static const QString pathKey = ClipPropertyStore::keyText(PK::TransitionPath);
    QVector<QPair<QString, QVariant>> properties = newTransitionDraw(libUuid);
    properties.prepend({pathKey, transitionPath(left, right)});
    return properties;
}

QString SimpleTimelineEditor::transitionPath(const DocClipPtr &left, const DocClipPtr &right)
{
    // Made in one allocation: "apply to all" makes one for each of thousands of edges.
    return left->heldUuid() % QLatin1Char('_') % right->heldUuid();
}

QVector<QPair<QString, QVariant>> SimpleTimelineEditor::newTransitionDraw(const QString &libUuid)
{
    return newTransitionDraw(drawsTransition(libUuid));
}

bool SimpleTimelineEditor::drawsTransition(const QString &libUuid) const
{
    return libUuid == RandomTransitionUuid && m_randomTransition;
}

QVector<QPair<QString, QVariant>> SimpleTimelineEditor::newTransitionDraw(bool draws)
{
    static const QString valuesKey = ClipPropertyStore::keyText(PK::EffectProperties);
    QVector<QPair<QString, QVariant>> properties;
    if (draws)
        properties.append({valuesKey, transitionProperties(m_randomTransition())});
    return properties;
}

QString SimpleTimelineEditor::transitionsTrack()
{
    return m_document->transitionsTrackAbove(m_document->mainVideoTrack(false));
}

QString SimpleTimelineEditor::createTransitionClip(const DocClipPtr &left, const DocClipPtr &right,
                                                   const QString &libUuid, Time pos, Time size)
{
    Document::PropertyHash properties;
    for (const auto &property : newTransitionProperties(left, right, libUuid))
        properties.insert(property.first, property.second);
    return m_document->createClip(Enums::TransitionClip, transitionsTrack(), libUuid, pos, size, properties);
}

void SimpleTimelineEditor::setTransition(const QString &clipUuid, const QString &libUuid)
{
    if (!isAlive())
        return;
    const DocClipPtr clip = m_document->clip(clipUuid);
    const QString track = m_document->trackOfClip(clipUuid);
    if (!clip || track.isEmpty() || !clip->isVisual())
        return;
    setTransitionOnEdge(clip, track, libUuid);
}

void SimpleTimelineEditor::setTransitionOnEdge(const DocClipPtr &clip, const QString &track, const QString &libUuid)
{
    if (libUuid.isEmpty() || libUuid == NoTransitionUuid) {
        MacroScope macro(*this, changeTransitionText());
        removeTransitions(clip, false, true);
        return;
    }
    const DocClipPtr next = m_queries->nextClip(clip);
    if (!next || !next->isVisual())
        return;
    TransitionInfo a = transitionOf(clip, PK::RightTransition);
    TransitionInfo b = transitionOf(next, PK::LeftTransition);
    if (isEmptyEdge(a) && isEmptyEdge(b)) {
        const Time size = transitionSize(libUuid, clip, next);
        const Time end = clip->clipEnd();
        MacroScope macro(*this, changeTransitionText());
        rippleFrom(track, end, -size, {clip->uuid()});
        const QString created = createTransitionClip(clip, next, libUuid, end - size, size);
        if (created.isEmpty()) {
            rippleFrom(track, end - size, size, {clip->uuid()});
            return;
        }
        setProperty(clip, PK::RightTransition, QVariant::fromValue(TransitionInfo{size, next->uuid(), created}));
        setProperty(next, PK::LeftTransition, QVariant::fromValue(TransitionInfo{size, clip->uuid(), created}));
        return;
    }
    if (a.dur.isZero() || !describeOneTransition(a, b, clip, next))
        return;
    const DocClipPtr old = m_document->clip(a.libUuid);
    if (!old)
        return;
    MacroScope macro(*this, changeTransitionText());
    const QString created = createTransitionClip(clip, next, libUuid, old->clipPos(), old->clipDuration());
    if (created.isEmpty())
        return;
    a.libUuid = created;
    b.libUuid = created;
    setProperty(clip, PK::RightTransition, QVariant::fromValue(a));
    setProperty(next, PK::LeftTransition, QVariant::fromValue(b));
    m_document->deleteClip(old->uuid());
}

void SimpleTimelineEditor::takeOffRightTransition(const DocClipPtr &left)
{
    if (!isInside() || !left || !left->isVisual())
        return;
    const DocClipPtr transition = m_queries->rightTransitionClip(left);
    if (transition)
        setTransitionSize(left, m_queries->nextClip(left), transition, Time(0));
}

void SimpleTimelineEditor::relayTrack(const QString &trackUuid, const QVector<DocClipPtr> &order,
                                      const QVector<DocClipPtr> &changed, const QVector<Join> &joins)
{
    if (!isInside() || trackUuid.isEmpty())
        return;
    // The joins that setting the kind on the edge would make: two scenes side by side in the new
    // order whose facing edges are empty.
    QVector<Join> made;
    QVector<Time> sizes;
    QHash<const DocClip *, int> joinOfRight;
    for (const Join &join : joins) {
        if (!join.left || !join.right || !join.model || !join.left->isVisual() || !join.right->isVisual())
            continue;
        const QString kind = join.model->libUuid();
        if (kind.isEmpty() || kind == NoTransitionUuid || joinOfRight.contains(join.right.data()) ||
            !isEmptyEdge(transitionOf(join.left, PK::RightTransition)) ||
            !isEmptyEdge(transitionOf(join.right, PK::LeftTransition)))
            continue;
        const int at = order.indexOf(join.left);
        if (at < 0 || at + 1 >= order.size() || order.at(at + 1) != join.right)
            continue;
        joinOfRight.insert(join.right.data(), made.size());
        made.append(join);
        sizes.append(transitionSize(kind, join.left, join.right));
    }
    int first = order.size();
    int last = -1;
    QSet<const DocClip *> placed;
    for (const DocClipPtr &clip : changed) {
        const int at = order.indexOf(clip);
        if (at < 0)
            continue;
        placed.insert(clip.data());
        first = qMin(first, at);
        last = qMax(last, at);
    }
    QVector<ListedShift> scenes;
    QVector<ClipShift> transitions;
    // Every clip from the first changed one on, with the transition that stays on its left edge. The
    // clips are read as the order holds them, and the transitions along their own track: no look-up
    // of either by uuid. A clip deleted since the order was taken is passed over. The transitions'
    // order is let go before anything moves: the document copies an order it still shares before
    // changing it.
    //
    // Each clip is read through the values it keeps beside its position, without the lock (this thread
    // drives the edits; see DocClip::passViewOnEditingThread): no copy of an edge's value or a uuid,
    // and no lock, for every clip after the edit.
    {
        ClipsAlongTrack stayingTransitions(m_document);
        const int from = qMin(first, order.size());
        scenes.reserve(order.size() - from);
        transitions.reserve(order.size() - from);
        const DocClip *previous = nullptr;
        DocClip::EdgeTransition previousRight;
        if (first > 0 && first < order.size()) {
            const DocClipPtr &before = order.at(first - 1);
            if (before && before->isInDocument()) {
                previous = before.data();
                previousRight = previous->passViewOnEditingThread().right;
            }
        }
        Time previousEnd = previous ? previous->clipEnd() : Time(0);
        Time delta(0);
        for (int i = first; i < order.size(); ++i) {
            if (i > last && delta.isZero())
                break; // the rest of the track stays where it is
            const DocClipPtr &clip = order.at(i);
            if (!clip || !clip->isInDocument())
                continue;
            const DocClip::PassView view = clip->passViewOnEditingThread();
            const Time pos = view.pos;
            const auto join = joinOfRight.constFind(clip.data());
            // The transition on the previous clip's right edge stays when it joins this clip (an edge of
            // another kind of value, or none, names no transition).
            const bool named = previous && join == joinOfRight.constEnd() && previousRight.transition;
            // Told by the uuid's block first: the edge names its neighbour with a copy of its uuid.
            const bool stays =
                named && !previousRight.size.isZero() && sameText(*previousRight.neighbour, clip->heldUuid());
            if (placed.contains(clip.data())) {
                const Time overlap = join != joinOfRight.constEnd() ? sizes.at(*join)
                                     : stays                        ? previousRight.size
                                                                    : Time(0);
                delta = (previous ? previousEnd - overlap : Time(0)) - pos;
            }
            const Time newPos = pos + delta;
            if (!delta.isZero())
                scenes.append({&clip, delta});
            if (stays) {
                const DocClipPtr &transition = stayingTransitions.find(*previousRight.transition);
                if (transition && transition->clipPosOnEditingThread() != newPos)
                    transitions.append({transition, newPos - transition->clipPosOnEditingThread()});
            }
            previousEnd = newPos + view.length;
            previous = clip.data();
            previousRight = view.right;
        }
    }
    shiftAll(scenes, transitions);
    for (int i = 0; i < made.size(); ++i) {
        const Join &join = made.at(i);
        const QString kind = join.model->libUuid();
        const Time size = sizes.at(i);
        const Time end = join.left->clipEnd();
        const QString created = createTransitionClip(join.left, join.right, kind, end - size, size);
        if (created.isEmpty()) {
            // As a single edge would: the clips after it go back to where they were.
            rippleFrom(trackUuid, end - size, size, {join.left->uuid()});
            continue;
        }
        setProperty(join.left, PK::RightTransition,
                    QVariant::fromValue(TransitionInfo{size, join.right->uuid(), created}));
        setProperty(join.right, PK::LeftTransition,
                    QVariant::fromValue(TransitionInfo{size, join.left->uuid(), created}));
        if (join.copyRandom && kind == RandomTransitionUuid)
            setProperty(created, PK::EffectProperties, join.model->property(PK::EffectProperties));
    }
}

namespace {

// A scene of an edge as the track's list of clips holds it, which outlasts the plans: no count taken
// (nor let go) for each of thousands of scenes, each a write to the clip's block.
class ListedClip
{
public:
    ListedClip &operator=(const DocClipPtr &clip)
    {
        m_clip = &clip;
        return *this;
    }
    operator const DocClipPtr &() const { return *m_clip; }
    DocClip *operator->() const { return m_clip->data(); }
    explicit operator bool() const { return !m_clip->isNull(); }

private:
    static const DocClipPtr &none()
    {
        static const DocClipPtr null;
        return null;
    }
    const DocClipPtr *m_clip = &none();
};

// An edge's value boxed as the clip keeps it, built in its box: the texts shared once (the transition's
// moved in when the caller is done with it), not copied into a temporary and again into the box and
// let go, for each of thousands of edges.
QVariant edgeValue(Time size, const QString &neighbour, QString transition)
{
    QVariant value(qMetaTypeId<TransitionInfo>(), nullptr);
    auto *info = static_cast<TransitionInfo *>(value.data());
    info->dur = size;
    info->overlappedClip = neighbour;
    info->libUuid = std::move(transition);
    return value;
}

// Asks the memory for the text block of a clip's uuid, a block of its own away from the clip, which a
// new transition's path copies and an edge's value shares (a count in its first line). The clip's
// object should be on its way already: the block's address is read from it.
void prefetchUuid(const DocClip *clip)
{
    // The block's address alone is read (Qt gives it through a non-const accessor only); its length is
    // not, as that would wait for the block: a uuid's text is 38 characters and a terminating one.
    const char *block = reinterpret_cast<const char *>(const_cast<QString &>(clip->heldUuid()).data_ptr());
    constexpr int Last = int(sizeof(QStringData) + 39 * sizeof(QChar)) - 1;
    __builtin_prefetch(block);
    __builtin_prefetch(block + 64);
    __builtin_prefetch(block + Last);
}

// What applying one kind to every edge does to one edge, decided before anything moves.
struct EdgePlan
{
    enum Kind { Nothing, Create, Replace, Remove };
    Kind kind = Nothing;
    ListedClip left;
    ListedClip right;
    DocClipPtr transition; // the one there is, for Replace and Remove
    Time size;             // of the new transition, for Create
    Time delta;            // how far the edge moves the clips after it
    int made = -1;         // the new transition's place among those made, for Create and Replace
};

// The kind applied to every edge, as each edge's plan asks about it: what is the same for every edge
// worked out once (the kind's text compared, its standard length looked up by it) rather than for each
// of thousands.
class BatchKind
{
public:
    BatchKind(SimpleTimelineEditor &editor, const QString &libUuid)
        : m_editor(editor)
        , m_libUuid(libUuid)
        , m_removing(libUuid == SimpleTimelineEditor::NoTransitionUuid)
    {
    }
    bool removing() const { return m_removing; }
    // As SimpleTimelineEditor::transitionSize; the standard length looked up when first needed.
    Time size(Time leftDuration, Time rightDuration)
    {
        if (leftDuration <= Time(0))
            return Time(0);
        if (!m_standard)
            m_standard = m_editor.defaultTransitionDuration(m_libUuid);
        return SimpleTimelineEditor::fittedTransitionSize(*m_standard, leftDuration, rightDuration);
    }

private:
    SimpleTimelineEditor &m_editor;
    const QString &m_libUuid;
    const bool m_removing;
    std::optional<Time> m_standard;
};

// What applying the batch's kind to the edge between `left` and `right` does, from the values the edge
// holds now; the transition it names is found by `named`.
void planEdge(BatchKind &kind, EdgePlan &plan, const DocClipPtr &left, const DocClipPtr &right, ClipsAlongTrack &named)
{
    plan.left = left;
    plan.right = right;
    if (!left || !right || !left->isVisual())
        return;
    // Read without the lock: the editor drives the edits (see DocClip::passViewOnEditingThread).
    const DocClip::PassView leftView = left->passViewOnEditingThread();
    const DocClip::PassView rightView = right->passViewOnEditingThread();
    const DocClip::EdgeTransition &a = leftView.right;
    const DocClip::EdgeTransition &b = rightView.left;
    const bool joined = describeOneTransition(a, b, *left, *right);
    if (kind.removing()) {
        // What ClipOrderQueries::rightTransitionClip names, for an edge both of whose sides name it.
        if (joined && a.size.isValid() && a.size > Time(0))
            plan.transition = named.find(*a.transition);
        if (plan.transition) {
            plan.kind = EdgePlan::Remove;
            plan.delta = plan.transition->passViewOnEditingThread().length;
        }
        return;
    }
    if (!right->isVisual())
        return;
    if (isEmptyEdge(a) && isEmptyEdge(b)) {
        plan.kind = EdgePlan::Create;
        plan.size = kind.size(leftView.length, rightView.length);
        plan.delta = -plan.size;
    } else if (!durationOf(a).isZero() && joined) {
        plan.transition = named.find(*a.transition);
        plan.kind = plan.transition ? EdgePlan::Replace : EdgePlan::Nothing;
    }
}

} // namespace

// Every edge of the track gets the kind (or loses its transition), with the result of setting it on
// each edge in turn: each edge moves the clips after it by its own change of overlap. The changes of
// all edges are added up first and every clip is moved once, by the sum of the edges before it, so
// that the whole track costs one pass instead of one pass per edge. The edges' new values go to the
// document as one command, after the transitions they name are made and before those they no longer
// name are deleted.
void SimpleTimelineEditor::setTransitionForAll(const QString &trackUuid, const QString &libUuid)
{
    if (!isAlive() || libUuid.isEmpty() || m_document->trackType(trackUuid) != Enums::VideoTrack)
        return;
    // The clips themselves in their order, as the document keeps it: no look-up of each by uuid.
    const QVector<DocClipPtr> clips = m_document->trackClipsByPos(trackUuid);
    MacroScope macro(*this, QStringLiteral("Применить переход ко всем"));
    const bool removing = libUuid == NoTransitionUuid;
    QVector<EdgePlan> plans(qMax(0, clips.size() - 1));
    // Both passes over the edges read the scenes in their order: the scenes ahead are asked of the
    // memory while an edge is dealt with (see DocClip::prefetch).
    const auto sceneAt = [&clips](int index) { return clips.at(index).data(); };
    QVector<ListedShift> scenes;
    scenes.reserve(plans.size());
    QVector<ClipShift> transitions;
    {
        // The transitions the edges name, found along their own track in the order the edges name
        // them; let go before anything moves.
        ClipsAlongTrack named(m_document);
        BatchKind kind(*this, libUuid);
        for (int i = 0; i < plans.size(); ++i) {
            DocClip::prefetchAhead(sceneAt, i, clips.size());
            planEdge(kind, plans[i], clips.at(i), clips.at(i + 1), named);
        }
        // Each clip moves by the changes of the edges before it; a transition that stays moves with
        // the clips on both of its sides.
        Time before(0);
        for (int i = 0; i < plans.size(); ++i) {
            const EdgePlan &plan = plans.at(i);
            const bool stays = plan.kind == EdgePlan::Nothing || plan.kind == EdgePlan::Replace;
            if (!before.isZero() && stays) {
                for (const bool leftSide : {true, false}) {
                    const DocClipPtr &side = leftSide ? plan.left : plan.right;
                    if (!side || !side->isVisual())
                        continue;
                    const DocClip::PassView view = side->passViewOnEditingThread();
                    const DocClip::EdgeTransition &edge = leftSide ? view.right : view.left;
                    const DocClipPtr transition =
                        durationOf(edge).isZero() ? DocClipPtr() : named.find(*edge.transition);
                    if (transition && (transitions.isEmpty() || transitions.last().first != transition))
                        transitions.append({transition, before});
                }
            }
            before += plan.delta;
            scenes.append({&static_cast<const DocClipPtr &>(plan.right), before});
        }
    }
    shiftAll(scenes, transitions);
    // The new transitions are made together, in the edges' order (a random transition's draw is made
    // in that order too), as one command that changes the document's tables once; so are the old ones
    // deleted, after the edges no longer name them.
    Document::NewClips asked;
    asked.reserve(int(std::count_if(plans.cbegin(), plans.cend(), [](const EdgePlan &plan) {
        return plan.kind == EdgePlan::Replace || plan.kind == EdgePlan::Create;
    })));
    QString track;
    const bool draws = drawsTransition(libUuid);
    for (int i = 0; i < plans.size(); ++i) {
        // A new transition's path is made of the uuids of the scenes on both sides.
        if (i + 8 < clips.size())
            sceneAt(i + 8)->prefetch(DocClip::PrefetchStage::Object);
        if (i + 4 < clips.size())
            prefetchUuid(sceneAt(i + 4));
        EdgePlan &plan = plans[i];
        if ((plan.kind == EdgePlan::Replace || plan.kind == EdgePlan::Create) && track.isEmpty())
            track = transitionsTrack();
        // Places and lengths read without the lock, as the plan read them (this thread drives the edits).
        if (plan.kind == EdgePlan::Replace) {
            const DocClip::PassView old = plan.transition->passViewOnEditingThread();
            plan.made = asked.size();
            asked.append({Enums::TransitionClip, track, libUuid, old.pos, old.length, newTransitionDraw(draws),
                          transitionPath(plan.left, plan.right)});
        } else if (plan.kind == EdgePlan::Create) {
            const DocClip::PassView left = plan.left->passViewOnEditingThread();
            plan.made = asked.size();
            asked.append({Enums::TransitionClip, track, libUuid, left.pos + left.length - plan.size, plan.size,
                          newTransitionDraw(draws), transitionPath(plan.left, plan.right)});
        }
    }
    // The uuids in the order asked, an empty one for a transition that could not be made.
    QStringList made = asked.isEmpty() ? QStringList() : m_document->createClips(std::move(asked));
    QString unmade;
    const auto sceneInTurn = [&](int step) { return sceneAt(removing ? clips.size() - 1 - step : step); };
    const QString rightKey = ClipPropertyStore::keyText(PK::RightTransition);
    const QString leftKey = ClipPropertyStore::keyText(PK::LeftTransition);
    // One value for every emptied edge, shared rather than boxed for each.
    const QVariant none = QVariant::fromValue(TransitionInfo{Time(0), {}, {}});
    ClipPropertiesCommand::Changes edges;
    edges.reserve(2 * plans.size());
    // The transitions taken off, in the order they are deleted: from the last one back.
    QVector<DocClipPtr> replaced;
    for (int step = 0; step < plans.size(); ++step) {
        DocClip::prefetchAhead(sceneInTurn, step, clips.size());
        if (step + 4 < clips.size())
            prefetchUuid(sceneInTurn(step + 4)); // a new edge value shares its neighbour's uuid
        const int index = removing ? plans.size() - 1 - step : step;
        EdgePlan &plan = plans[index];
        QString &created = plan.made >= 0 && plan.made < made.size() ? made[plan.made] : unmade;
        switch (plan.kind) {
        case EdgePlan::Nothing:
            break;
        case EdgePlan::Remove:
            edges.append({plan.left, rightKey, none});
            edges.append({plan.right, leftKey, none});
            replaced.append(std::move(plan.transition));
            break;
        case EdgePlan::Replace: {
            if (created.isEmpty())
                break;
            // Both edges hold the transition: the plan found them joined, and nothing has set them since.
            const DocClip::EdgeTransition a = plan.left->passViewOnEditingThread().right;
            const DocClip::EdgeTransition b = plan.right->passViewOnEditingThread().left;
            edges.append({plan.left, rightKey, edgeValue(a.size, *a.neighbour, created)});
            edges.append({plan.right, leftKey, edgeValue(b.size, *b.neighbour, std::move(created))});
            replaced.append(std::move(plan.transition));
            break;
        }
        case EdgePlan::Create: {
            if (created.isEmpty()) {
                // As a single edge would: the clips after it go back to where they were.
                const Time end = plan.left->clipEnd();
                rippleFrom(trackUuid, end - plan.size, plan.size, {plan.left->uuid()});
                break;
            }
            edges.append({plan.left, rightKey, edgeValue(plan.size, plan.right->heldUuid(), created)});
            edges.append({plan.right, leftKey, edgeValue(plan.size, plan.left->heldUuid(), std::move(created))});
            break;
        }
        }
    }
    if (!edges.isEmpty())
        m_document->undoStack()->push(new ClipPropertiesCommand(m_document, changeTransitionText(), std::move(edges)));
    if (!removing)
        std::reverse(replaced.begin(), replaced.end());
    m_document->deleteClips(replaced);
}
