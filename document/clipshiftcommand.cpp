#include "document/clipshiftcommand.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"

#include <algorithm>

namespace PK = PropertyKeys;

namespace {

bool movesLater(const QVector<ClipShiftCommand::Move> &moves)
{
    return std::any_of(moves.cbegin(), moves.cend(),
                       [](const ClipShiftCommand::Move &move) { return move.to > move.from; });
}

Enums::ClipType typeOfFirst(Document *document, const QVector<ClipShiftCommand::Move> &moves)
{
    if (!document || moves.isEmpty())
        return Enums::UndefinedClip;
    const ClipShiftCommand::Move &first = moves.first();
    return first.clip ? first.clip->type() : document->clipType(first.clipUuid);
}

} // namespace

ClipShiftCommand::ClipShiftCommand(Document *document, QVector<Move> moves)
    : AbstractUndoCommand(document, typeOfFirst(document, moves), Enums::ClipProperty)
    , m_moves(std::move(moves))
{
    findClips(m_moves);
    sortMoves();
    setText(clipPropertyUndoText(PK::ClipPos));
}

void ClipShiftCommand::sortMoves()
{
    std::stable_sort(m_moves.begin(), m_moves.end(), [](const Move &a, const Move &b) {
        return a.from < b.from || (a.from == b.from && a.clipUuid < b.clipUuid);
    });
    // The slots are found again only when the command is extended: made then, not for every command.
    m_slots.clear();
    m_slotsBuilt = false;
    m_later = movesLater(m_moves);
    m_sorted = true;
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
            m_sorted = false;
            continue;
        }
        const auto known = m_slots.constFind(move.clip.data());
        if (known != m_slots.constEnd()) {
            m_moves[*known].to = move.to;
            continue;
        }
        m_slots.insert(move.clip.data(), m_moves.size());
        m_moves.append(move);
        m_sorted = false;
    }
    std::stable_sort(batch.begin(), batch.end(), [](const Move &a, const Move &b) { return a.from < b.from; });
    const bool later = movesLater(batch);
    m_later = m_later || later;
    applyInOrder(batch, true, later);
}

void ClipShiftCommand::apply(bool forward)
{
    if (!m_sorted)
        sortMoves();
    // Moving later, the last clip goes first so that none passes a clip that has not moved yet; moving
    // earlier, the first goes first. Undo moves the other way.
    applyInOrder(m_moves, forward, forward == m_later);
}

void ClipShiftCommand::applyInOrder(const QVector<Move> &moves, bool forward, bool lastFirst)
{
    if (!m_document)
        return;
    Document::ClipPositions positions;
    positions.reserve(moves.size());
    const int count = moves.size();
    for (int i = 0; i < count; ++i) {
        const Move &move = moves.at(lastFirst ? count - 1 - i : i);
        positions.append({move.clip, forward ? move.to : move.from});
    }
    m_document->applyClipPositions(positions);
}
