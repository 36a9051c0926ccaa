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

} // namespace

ClipShiftCommand::ClipShiftCommand(Document *document, QVector<Move> moves)
    : AbstractUndoCommand(
          document, document && !moves.isEmpty() ? document->clipType(moves.first().clipUuid) : Enums::UndefinedClip,
          Enums::ClipProperty)
    , m_moves(std::move(moves))
{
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
    if (!m_slotsBuilt) {
        m_slots.reserve(m_moves.size() + moves.size());
        for (int i = 0; i < m_moves.size(); ++i)
            m_slots.insert(m_moves.at(i).clipUuid, i);
        m_slotsBuilt = true;
    }
    for (const Move &move : moves) {
        const auto known = m_slots.constFind(move.clipUuid);
        if (known != m_slots.constEnd()) {
            m_moves[*known].to = move.to;
            continue;
        }
        m_slots.insert(move.clipUuid, m_moves.size());
        m_moves.append(move);
        m_sorted = false;
    }
    QVector<Move> batch = moves;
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
        positions.append({move.clipUuid, forward ? move.to : move.from});
    }
    m_document->applyClipPositions(positions);
}
