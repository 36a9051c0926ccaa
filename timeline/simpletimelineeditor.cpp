#include "timeline/simpletimelineeditor.h"

#include "document/clipshiftcommand.h"
#include "document/document.h"
#include "document/transitioninfo.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "timeline/cliporderqueries.h"
#include "timeline/clipsalongtrack.h"
#include "timeline/motionrandomizer.h"
#include "timeline/transitionrandomizer.h"

#include <QUndoStack>

#include <algorithm>
#include <vector>

namespace PK = PropertyKeys;

namespace {

// The transition an edge property holds, read where the value keeps it: a ripple reads both edges of
// every later scene, and a copy of each would count a reference in the blocks of its two uuids (a
// cache miss each at 10,000 clips). Null when the edge holds none; valid while `held` lives.
const TransitionInfo *transitionIn(const QVariant &held)
{
    if (held.userType() == qMetaTypeId<TransitionInfo>())
        return static_cast<const TransitionInfo *>(held.constData());
    return nullptr;
}

} // namespace

struct SimpleTimelineEditor::PendingMacro
{
    SimpleTimelineEditor *editor = nullptr;
};

SimpleTimelineEditor::SimpleTimelineEditor()
    : m_randomTransition(&TransitionRandomizer::draw)
    , m_randomMotion(&MotionRandomizer::draw)
{
}

SimpleTimelineEditor::~SimpleTimelineEditor() = default;

void SimpleTimelineEditor::setDocument(Document *document)
{
    m_document = document;
    m_depth.store(0);
    m_scopes = 0;
    m_openShift = nullptr;
}

void SimpleTimelineEditor::setRandomMotionChoice(RandomChoice choice)
{
    m_randomMotion = std::move(choice);
}

Document *SimpleTimelineEditor::document() const
{
    return m_document.data();
}

void SimpleTimelineEditor::setClipOrder(ClipOrderQueries *queries)
{
    m_queries = queries;
}

void SimpleTimelineEditor::setRandomTransitionChoice(RandomChoice choice)
{
    m_randomTransition = std::move(choice);
}

bool SimpleTimelineEditor::isAlive() const
{
    return !m_document.isNull() && m_queries;
}

bool SimpleTimelineEditor::isInside() const
{
    return isAlive() && m_depth.load() > 0;
}

bool SimpleTimelineEditor::isInMacro() const
{
    return m_depth.load() > 0;
}

int SimpleTimelineEditor::macroDepth() const
{
    return m_depth.load();
}

bool SimpleTimelineEditor::isMoveMacroOpen() const
{
    return m_moveMacroOpen;
}

SimpleTimelineEditor::MacroScope::MacroScope(SimpleTimelineEditor &editor, const QString &text)
    : m_editor(editor)
    , m_document(editor.m_document)
{
    ++m_editor.m_depth;
    ++m_editor.m_scopes;
    if (m_document)
        m_document->beginMacro(text);
}

SimpleTimelineEditor::MacroScope::~MacroScope()
{
    // The edit's shift command belongs to its macro; the next edit starts one of its own.
    if (m_editor.m_scopes > 0 && --m_editor.m_scopes == 0)
        m_editor.m_openShift = nullptr;
    if (m_document)
        m_document->endMacro();
    --m_editor.m_depth;
}

void SimpleTimelineEditor::beginPendingMacro(const QString &text)
{
    if (!m_document)
        return;
    auto guard = std::make_unique<PendingMacro>();
    guard->editor = this;
    ++m_depth;
    m_document->beginMacro(text);
    m_pending.push_back(std::move(guard));
}

void SimpleTimelineEditor::endPendingMacro()
{
    if (!m_document || m_pending.empty())
        return;
    m_document->endMacro();
    --m_depth;
    m_pending.pop_back();
}

void SimpleTimelineEditor::endMoveMacro()
{
    if (!m_moveMacroOpen)
        return;
    m_moveMacroOpen = false;
    endPendingMacro();
}

// ---------------------------------------------------------------------------------------------
// Layout primitives

// The moves of one step, gathered so that they reach the document as one command. A clip gathered
// twice moves by both deltas, as two position changes in a row would move it. A ripple gathers every
// later clip of the track, so the clips are found again by their address in an open-addressed table
// of indexes (one allocation for the whole step, none per clip).
class SimpleTimelineEditor::ShiftBatch
{
public:
    void add(const DocClipPtr &clip, Time delta) { addAt(slotOf(clip.data()), clip, delta); }

    // A transition named on an edge: both scenes it joins name it, and it moves once for both. One
    // gathered otherwise as well moves by that delta too, as add() would move it.
    void addFromEdge(const DocClipPtr &transition, Time delta)
    {
        int &slot = slotOf(transition.data());
        if (slot >= 0 && m_fromEdge[size_t(slot)])
            return;
        addAt(slot, transition, delta);
        m_fromEdge[size_t(slot)] = true;
    }

    // Room for `count` clips without a table grown step by step (each step a fresh block filled).
    void reserve(int count)
    {
        m_moves.reserve(count);
        m_clips.reserve(size_t(count));
        m_fromEdge.reserve(size_t(count));
        size_t size = qMax<size_t>(64, m_table.size());
        while ((size_t(count) + 1) * 2 > size)
            size *= 2;
        if (size > m_table.size())
            growTo(size);
    }

    // The moves that change a position, taken out of the batch.
    QVector<ClipShiftCommand::Move> takeMoves()
    {
        const auto unmoved = [](const ClipShiftCommand::Move &move) { return move.to == move.from; };
        m_moves.erase(std::remove_if(m_moves.begin(), m_moves.end(), unmoved), m_moves.end());
        m_clips.clear();
        m_fromEdge.clear();
        m_table.clear();
        return std::move(m_moves);
    }

private:
    void addAt(int &slot, const DocClipPtr &clip, Time delta)
    {
        if (slot >= 0) {
            m_moves[slot].to += delta;
            return;
        }
        const Time from = clip->clipPos();
        slot = m_moves.size();
        // Named by the clip alone: a copy of its uuid would count a reference in the uuid's own block.
        m_moves.append({QString(), from, from + delta, clip});
        m_clips.push_back(clip.data());
        m_fromEdge.push_back(false);
    }

    // The table entry of the clip: its index in m_moves, or -1 in a free entry the caller then fills.
    int &slotOf(const DocClip *clip)
    {
        if ((m_clips.size() + 1) * 2 > m_table.size())
            growTo(qMax<size_t>(64, m_table.size() * 2));
        const size_t mask = m_table.size() - 1;
        for (size_t at = hashOf(clip) & mask;; at = (at + 1) & mask) {
            int &entry = m_table[at];
            if (entry < 0 || m_clips[size_t(entry)] == clip)
                return entry;
        }
    }

    static size_t hashOf(const DocClip *clip)
    {
        // Fibonacci hashing of the address: clips lie a few hundred bytes apart.
        return size_t((quintptr(clip) >> 4) * quintptr(0x9E3779B97F4A7C15ull) >> 20);
    }

    void growTo(size_t size)
    {
        std::vector<int> table(size, -1);
        const size_t mask = table.size() - 1;
        for (size_t index = 0; index < m_clips.size(); ++index) {
            size_t at = hashOf(m_clips[index]) & mask;
            while (table[at] >= 0)
                at = (at + 1) & mask;
            table[at] = int(index);
        }
        m_table.swap(table);
    }

    QVector<ClipShiftCommand::Move> m_moves;
    // The clip of each move, in the same order, and whether an edge named it.
    std::vector<const DocClip *> m_clips;
    std::vector<bool> m_fromEdge;
    std::vector<int> m_table;
};

void SimpleTimelineEditor::pushShift(ShiftBatch &batch)
{
    QVector<ClipShiftCommand::Move> moves = batch.takeMoves();
    if (moves.isEmpty())
        return;
    if (m_openShift) {
        m_openShift->extend(moves);
        return;
    }
    auto *command = new ClipShiftCommand(m_document, std::move(moves));
    // Never merged (a shift command merges with none), so the stack keeps it for the rest of the edit.
    m_document->undoStack()->push(command);
    if (m_scopes > 0)
        m_openShift = command;
}

void SimpleTimelineEditor::setProperty(const QString &clipUuid, const QString &key, const QVariant &value)
{
    const DocClipPtr clip = key == PK::ClipPos && m_scopes > 0 ? m_document->clip(clipUuid) : DocClipPtr();
    if (clip) {
        // Every move of an edit goes into its one shift command, which keeps its undo exact.
        ShiftBatch batch;
        batch.add(clip, value.value<Time>() - clip->clipPos());
        pushShift(batch);
        return;
    }
    m_document->setClipProperty(clipUuid, key, value, Enums::DontMerge);
}

void SimpleTimelineEditor::gatherShift(ShiftBatch &batch, const DocClipPtr &clip, Time delta) const
{
    batch.add(clip, delta);
    for (const QString &uuid : clip->attachedClipUuids()) {
        const DocClipPtr attached = m_document->clip(uuid);
        if (attached)
            batch.add(attached, delta);
    }
}

void SimpleTimelineEditor::shiftAll(const QVector<ClipShift> &withAttachments, const QVector<ClipShift> &alone)
{
    if (!isInside())
        return;
    ShiftBatch batch;
    batch.reserve(withAttachments.size() + alone.size());
    for (const ClipShift &shift : withAttachments) {
        if (shift.first && !shift.second.isZero())
            gatherShift(batch, shift.first, shift.second);
    }
    for (const ClipShift &shift : alone) {
        if (shift.first && !shift.second.isZero())
            batch.add(shift.first, shift.second);
    }
    pushShift(batch);
}

void SimpleTimelineEditor::rippleShift(const QString &trackUuid, Time from, Time to, Time delta,
                                       const QStringList &exclude)
{
    if (!isInside() || trackUuid.isEmpty() || delta.isZero())
        return;
    ShiftBatch batch;
    // The clips themselves, in their order: no look-up of each by uuid. The track's order and the
    // transitions' are let go before the moves: the document copies an order it still shares before
    // changing it.
    {
        const QVector<DocClipPtr> order = m_document->trackClipsByPos(trackUuid);
        // Room for the clips from `from` on and a transition each, found by position: the order is by it.
        const auto first = std::lower_bound(order.cbegin(), order.cend(), from,
                                            [](const DocClipPtr &clip, Time at) { return clip->clipPos() < at; });
        batch.reserve(int(order.cend() - first) * 2);
        ClipsAlongTrack transitions(m_document);
        for (auto it = order.crbegin(); it != order.crend(); ++it) {
            const DocClipPtr &clip = *it;
            if (!exclude.isEmpty() && exclude.contains(clip->uuid()))
                continue;
            const Time pos = clip->clipPos();
            if (pos < from)
                break; // the order is by position: every clip before this one starts earlier still
            if (pos >= to)
                continue;
            gatherShift(batch, clip, delta);
            if (!clip->isVisual())
                continue;
            for (const auto edge : {PK::LeftTransition, PK::RightTransition}) {
                const QVariant held = clip->property(edge);
                const TransitionInfo *info = transitionIn(held);
                if (!info || info->dur.isZero() || info->libUuid.isEmpty() || exclude.contains(info->libUuid))
                    continue;
                const DocClipPtr transition = transitions.find(info->libUuid);
                if (transition)
                    batch.addFromEdge(transition, delta);
            }
        }
    }
    pushShift(batch);
}

void SimpleTimelineEditor::rippleFrom(const QString &trackUuid, Time from, Time delta, const QStringList &exclude)
{
    if (!isInside() || trackUuid.isEmpty())
        return;
    rippleShift(trackUuid, from, m_queries->trackEnd(trackUuid), delta, exclude);
}

void SimpleTimelineEditor::shiftWithAttachments(const DocClipPtr &clip, Time delta)
{
    if (!isInside() || !clip || delta.isZero())
        return;
    ShiftBatch batch;
    gatherShift(batch, clip, delta);
    pushShift(batch);
}

void SimpleTimelineEditor::alignAttachedEffects(const DocClipPtr &host)
{
    if (!isInside() || !host)
        return;
    QStringList gathered;
    for (const auto key : {PK::VideoEffects, PK::MotionEffects, PK::TextEffects})
        gathered += host->property(key).toStringList();
    for (const QString &uuid : qAsConst(gathered)) {
        const DocClipPtr attached = m_document->clip(uuid);
        if (!attached)
            continue;
        if (attached->clipPos() != host->clipPos())
            setProperty(uuid, PK::ClipPos, QVariant::fromValue(host->clipPos()));
        if (attached->clipDuration() != host->clipDuration())
            setProperty(uuid, PK::ClipDuration, QVariant::fromValue(host->clipDuration()));
    }
}

void SimpleTimelineEditor::clampLinkedClips(const DocClipPtr &host, Time delta)
{
    if (!isInside() || !host)
        return;
    QStringList linked = host->property(PK::LinkedClips).toStringList();
    if (linked.isEmpty())
        return;
    const Time hostStart = host->clipPos();
    const Time hostEnd = host->clipEnd();
    QStringList doomed;
    for (const QString &uuid : qAsConst(linked)) {
        const DocClipPtr clip = m_document->clip(uuid);
        if (!clip)
            continue;
        if (!delta.isZero())
            setProperty(uuid, PK::ClipPos, QVariant::fromValue(clip->clipPos() + delta));
        const Time start = clip->clipPos();
        const Time end = clip->clipEnd();
        if (start >= hostEnd || end <= hostStart) {
            doomed.append(uuid);
            continue;
        }
        const Time left = start < hostStart ? hostStart - start : Time(0);
        const Time right = end > hostEnd ? end - hostEnd : Time(0);
        if (left.isZero() && right.isZero())
            continue;
        if (!left.isZero())
            setProperty(uuid, PK::ClipPos, QVariant::fromValue(start + left));
        if (clip->durationFromTrims()) {
            if (!left.isZero())
                setProperty(uuid, PK::LeftTrimSize, QVariant::fromValue(clip->leftTrimSize() + left));
            if (!right.isZero())
                setProperty(uuid, PK::RightTrimSize, QVariant::fromValue(clip->rightTrimSize() + right));
        } else {
            const Time duration = clip->clipDuration() - left - right;
            if (duration != clip->clipDuration())
                setProperty(uuid, PK::ClipDuration, QVariant::fromValue(duration));
        }
    }
    if (doomed.isEmpty())
        return;
    for (const QString &uuid : qAsConst(doomed)) {
        linked.removeAll(uuid);
        m_document->deleteClip(uuid);
    }
    setProperty(host->uuid(), PK::LinkedClips, linked);
}

void SimpleTimelineEditor::clampFades(const DocClipPtr &clip)
{
    if (!isInside() || !clip || clip->type() != Enums::AudioClip)
        return;
    const Time half = clip->clipDuration() / 2.0;
    for (const auto key : {PK::FadeIn, PK::FadeOut}) {
        if (clip->property(key).value<Time>() > half)
            setProperty(clip->uuid(), key, QVariant::fromValue(half));
    }
}

void SimpleTimelineEditor::mergeSilences(const QString &trackUuid)
{
    if (!isInside() || trackUuid.isEmpty())
        return;
    DocClipPtr kept;
    for (const QString &uuid : m_document->clipsOfTrackByPos(trackUuid)) {
        const DocClipPtr clip = m_document->clip(uuid);
        if (!clip)
            continue;
        if (kept && ClipOrderQueries::isSilenceClip(kept) && ClipOrderQueries::isSilenceClip(clip)) {
            const Time sum = kept->clipDuration() + clip->clipDuration();
            m_document->deleteClip(uuid);
            setProperty(kept->uuid(), PK::ClipDuration, QVariant::fromValue(sum));
            continue;
        }
        kept = clip;
    }
    // A silence stands only before a sound: one left at the end goes, merged or not (a deleted or
    // moved last sound leaves the silence before it behind).
    const QStringList order = m_document->clipsOfTrackByPos(trackUuid);
    if (!order.isEmpty() && m_queries->isSilenceClip(order.last()))
        m_document->deleteClip(order.last());
}
