#include "document/clipshiftcommand.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"

#include <QScopeGuard>

#include <algorithm>
#include <numeric>
#include <vector>

namespace PK = PropertyKeys;

namespace {

Enums::ClipType typeOfFirst(Document *document, const QVector<ClipShiftCommand::Move> &moves)
{
    if (!document || moves.isEmpty())
        return Enums::UndefinedClip;
    const ClipShiftCommand::Move &first = moves.first();
    return first.clip ? first.clip->type() : document->clipType(first.clipUuid);
}

// The moves' indexes by where their clips stand before they move (`from`, or `to` when undoing); moves
// that start together come in any order. An edit's moves come in a few runs, each in order (a
// ripple's clips the last first, then the transitions between them, each clip's attached clips beside
// it): the runs are found and merged in a pass each, so that an edit's moves are put in order in
// linear time. Moves in no such order are sorted.
std::vector<int> orderByStart(const QVector<ClipShiftCommand::Move> &moves, bool forward)
{
    const auto before = [&](int a, int b) {
        return forward ? moves.at(a).from < moves.at(b).from : moves.at(a).to < moves.at(b).to;
    };
    constexpr size_t MostRuns = 8;
    std::vector<int> order(static_cast<size_t>(moves.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<size_t> runEnds;
    for (size_t start = 0; start < order.size() && runEnds.size() <= MostRuns;) {
        // A run's way is told by its first two moves that do not start together: a ripple of clips
        // moving earlier reads each scene with the transition that starts with it, so a falling run
        // begins with two equal starts.
        size_t end = start + 1;
        while (end < order.size() && !before(order[end], order[end - 1]) && !before(order[end - 1], order[end]))
            ++end;
        if (end < order.size() && before(order[end], order[end - 1])) {
            while (end < order.size() && !before(order[end - 1], order[end]))
                ++end;
            std::reverse(order.begin() + long(start), order.begin() + long(end));
        } else {
            while (end < order.size() && !before(order[end], order[end - 1]))
                ++end;
        }
        runEnds.push_back(end);
        start = end;
    }
    if (runEnds.size() > MostRuns) {
        std::sort(order.begin(), order.end(), before);
        return order;
    }
    for (size_t run = 1; run < runEnds.size(); ++run)
        std::inplace_merge(order.begin(), order.begin() + long(runEnds[run - 1]), order.begin() + long(runEnds[run]),
                           before);
    return order;
}

} // namespace

ClipShiftCommand::ClipShiftCommand(Document *document, QVector<Move> moves)
    : AbstractUndoCommand(document, typeOfFirst(document, moves), Enums::ClipProperty)
    , m_moves(std::move(moves))
{
    findClips(m_moves);
    setText(clipPropertyUndoText(PK::ClipPos));
}

void ClipShiftCommand::findClips(QVector<Move> &moves) const
{
    if (!m_document)
        return;
    for (Move &move : moves) {
        if (!move.clip)
            move.clip = m_document->clip(move.clipUuid);
    }
}

void ClipShiftCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    apply(true);
    afterRedo();
}

void ClipShiftCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    apply(false);
    afterUndo();
}

void ClipShiftCommand::extend(const QVector<Move> &moves)
{
    if (!m_document || moves.isEmpty())
        return;
    QVector<Move> batch = moves;
    findClips(batch);
    if (!m_slotsBuilt) {
        m_slots.reserve(m_moves.size() + batch.size());
        for (int i = 0; i < m_moves.size(); ++i)
            m_slots.insert(m_moves.at(i).clip.data(), i);
        m_slotsBuilt = true;
    }
    for (const Move &move : qAsConst(batch)) {
        // A move whose clip is gone moves nothing, now or at a redo; it is kept as it was asked for.
        if (!move.clip) {
            m_moves.append(move);
            continue;
        }
        const auto known = m_slots.constFind(move.clip.data());
        if (known != m_slots.constEnd()) {
            m_moves[*known].to = move.to;
            continue;
        }
        m_slots.insert(move.clip.data(), m_moves.size());
        m_moves.append(move);
    }
    applyInOrder(batch, true);
}

void ClipShiftCommand::apply(bool forward)
{
    applyInOrder(m_moves, forward);
}

// Each clip goes to a place the clips on its way have left already: first those that move earlier,
// the first of them first, then those that move later, the last of them first. A clip that lands where
// one that has not moved yet stands comes out of the document's order by position and goes back in
// (the rest of the list shifted), so a run of clips stepping onto their neighbours' places in the
// other order would cost the square of its length. Only the cost depends on the order: the clips end
// where they are sent whatever it is.
void ClipShiftCommand::applyInOrder(const QVector<Move> &moves, bool forward)
{
    if (!m_document)
        return;
    const auto startOf = [forward](const Move &move) { return forward ? move.from : move.to; };
    const auto targetOf = [forward](const Move &move) { return forward ? move.to : move.from; };
    const std::vector<int> byStart = orderByStart(moves, forward);
    // The list's memory is kept from one call to the next on this thread, as the document keeps its
    // own (a ripple's list of thousands in a fresh block is fresh pages every time); a call made by a
    // receiver of the document's announcements finds it taken and makes its own.
    static thread_local Document::ClipPositions kept;
    Document::ClipPositions positions;
    positions.swap(kept);
    positions.clear();
    const auto keep = qScopeGuard([&positions] {
        positions.clear();
        if (kept.capacity() < positions.capacity())
            kept.swap(positions);
    });
    // Sized once and filled in place: an append a move would check the list's sharing and room each time.
    positions.resize(moves.size());
    Document::ClipPosition *next = positions.data();
    for (const int index : byStart) {
        const Move &move = moves.at(index);
        if (targetOf(move) < startOf(move))
            *next++ = {move.clip.data(), targetOf(move)};
    }
    for (auto it = byStart.crbegin(); it != byStart.crend(); ++it) {
        const Move &move = moves.at(*it);
        if (targetOf(move) > startOf(move))
            *next++ = {move.clip.data(), targetOf(move)};
    }
    positions.resize(int(next - positions.data()));
    m_document->applyClipPositions(positions);
}
