#include "timeline/simpletimelineeditor.h"

#include "document/clippropertystore.h"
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
    // A ripple of a long track fills a table of thousands of entries: its memory is kept from one
    // batch to the next on this thread (a fresh block of that size is fresh pages every time). A batch
    // made while another lives (an edit within an edit) finds the kept memory taken and makes its own.
    ShiftBatch()
    {
        m_table.swap(keptTable());
        m_table.clear();
    }
    ~ShiftBatch()
    {
        m_table.clear();
        if (keptTable().capacity() < m_table.capacity())
            keptTable().swap(m_table);
    }
    ShiftBatch(const ShiftBatch &) = delete;
    ShiftBatch &operator=(const ShiftBatch &) = delete;

    void add(const DocClipPtr &clip, Time delta) { addAt(slotOf(clip.data()), clip, delta); }
    // The same for a clip whose position the caller has read already.
    void add(const DocClipPtr &clip, Time delta, Time from) { addAt(slotOf(clip.data()), clip, delta, &from); }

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
    void addAt(int &slot, const DocClipPtr &clip, Time delta, const Time *known = nullptr)
    {
        if (slot >= 0) {
            m_moves[slot].to += delta;
            return;
        }
        // The editor's thread drives the edits (see DocClip::clipPosOnEditingThread).
        const Time from = known ? *known : clip->clipPosOnEditingThread();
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

    static std::vector<int> &keptTable()
    {
        static thread_local std::vector<int> kept;
        return kept;
    }

    void growTo(size_t size)
    {
        if (m_clips.empty()) {
            m_table.assign(size, -1); // in the memory the table holds already, when it is large enough
            return;
        }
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

void SimpleTimelineEditor::setProperty(const QString &clipUuid, QLatin1String key, const QVariant &value)
{
    setProperty(clipUuid, ClipPropertyStore::keyText(key), value);
}

void SimpleTimelineEditor::setProperty(const DocClipPtr &clip, QLatin1String key, const QVariant &value)
{
    if (!clip)
        return;
    if (key == PK::ClipPos) {
        setProperty(clip->uuid(), key, value); // a move joins the edit's shift command
        return;
    }
    m_document->setClipProperty(clip, ClipPropertyStore::keyText(key), value, Enums::DontMerge);
}

void SimpleTimelineEditor::gatherShift(ShiftBatch &batch, const DocClipPtr &clip, Time delta) const
{
    batch.add(clip, delta);
    gatherAttached(batch, clip, delta);
}

void SimpleTimelineEditor::gatherAttached(ShiftBatch &batch, const DocClipPtr &clip, Time delta) const
{
    // Most clips have none, which the clip tells from its object alone.
    if (!clip->passViewOnEditingThread().hasAttachments)
        return;
    // A const list: a loop over a temporary one would detach it, allocating even when it is empty.
    const QStringList uuids = clip->attachedClipUuids();
    for (const QString &uuid : uuids) {
        const DocClipPtr attached = m_document->clip(uuid);
        if (attached)
            batch.add(attached, delta);
    }
}

void SimpleTimelineEditor::shiftAll(const QVector<ListedShift> &withAttachments, const QVector<ClipShift> &alone)
{
    if (!isInside())
        return;
    ShiftBatch batch;
    batch.reserve(withAttachments.size() + alone.size());
    for (const ListedShift &shift : withAttachments) {
        if (*shift.clip && !shift.delta.isZero())
            gatherShift(batch, *shift.clip, shift.delta);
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
    // The excluded clips by address: a clip of the pass is told from them without reading its uuid.
    // Every clip the pass meets (the track's and those its edges name) is the document's own, so
    // a uuid names one of them exactly when the document's clip of that uuid is that clip.
    QVector<const DocClip *> excluded;
    for (const QString &uuid : exclude) {
        if (const DocClipPtr clip = m_document->clip(uuid))
            excluded.append(clip.data());
    }
    ShiftBatch batch;
    // The clips themselves, in their order: no look-up of each by uuid. The track's order and the
    // transitions' are let go before the moves: the document copies an order it still shares before
    // changing it.
    {
        const QVector<DocClipPtr> order = m_document->trackClipsByPos(trackUuid);
        // The clips from `from` on, found by position: the order is by it.
        const auto first = std::lower_bound(order.cbegin(), order.cend(), from,
                                            [](const DocClipPtr &clip, Time at) { return clip->clipPos() < at; });
        const int count = int(order.cend() - first);
        // Room for them and a transition each.
        batch.reserve(count * 2);
        ClipsAlongTrack transitions(m_document);
        // The document then moves the clips in the order that keeps the track in order: those going
        // later the last first, those going earlier the first first. The pass reads them the other
        // way round, so that the document's step begins with the clips read last, which a long track
        // has not yet pushed out of the processor's cache (read in the same order, each clip would
        // miss twice).
        const bool later = delta > Time(0);
        const auto clipAt = [&](int step) { return (later ? first[step] : first[count - 1 - step]).data(); };
        for (int step = 0; step < count; ++step) {
            // A pass reads the clip object alone (its position, edges and attachments are kept
            // there), so only the objects ahead are asked of the memory.
            constexpr int Ahead = 8;
            if (step + Ahead < count)
                clipAt(step + Ahead)->prefetch(DocClip::PrefetchStage::Object);
            const DocClipPtr &clip = later ? first[step] : first[count - 1 - step];
            if (!excluded.isEmpty() && excluded.contains(clip.data()))
                continue;
            // The editor drives the document's edits: its thread reads the values without the lock.
            const DocClip::PassView view = clip->passViewOnEditingThread();
            if (view.pos >= to)
                continue;
            batch.add(clip, delta, view.pos);
            if (view.hasAttachments)
                gatherAttached(batch, clip, delta);
            if (!clip->isVisual())
                continue;
            for (const DocClip::EdgeTransition &edge : {view.left, view.right}) {
                // Read through the edge's own value: this thread sets no edge until the pass is over.
                if (!edge.transition || edge.size.isZero() || edge.transition->isEmpty())
                    continue;
                const DocClipPtr &transition = transitions.find(*edge.transition);
                if (transition && (excluded.isEmpty() || !excluded.contains(transition.data())))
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
