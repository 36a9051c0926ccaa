#include "document/clipshiftcommand.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"

#include <algorithm>

namespace PK = PropertyKeys;

ClipShiftCommand::ClipShiftCommand(Document *document, QVector<Move> moves)
    : AbstractUndoCommand(
          document, document && !moves.isEmpty() ? document->clipType(moves.first().clipUuid) : Enums::UndefinedClip,
          Enums::ClipProperty)
    , m_moves(std::move(moves))
{
    std::stable_sort(m_moves.begin(), m_moves.end(), [](const Move &a, const Move &b) {
        return a.from < b.from || (a.from == b.from && a.clipUuid < b.clipUuid);
    });
    m_later = std::any_of(m_moves.cbegin(), m_moves.cend(), [](const Move &move) { return move.to > move.from; });
    setText(clipPropertyUndoText(PK::ClipPos));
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

void ClipShiftCommand::apply(bool forward)
{
    // Moving later, the last clip goes first so that none passes a clip that has not moved yet; moving
    // earlier, the first goes first. Undo moves the other way.
    const bool lastFirst = forward == m_later;
    const int count = m_moves.size();
    for (int i = 0; i < count; ++i) {
        if (!m_document)
            return;
        const Move &move = m_moves.at(lastFirst ? count - 1 - i : i);
        m_document->applyClipProperty(move.clipUuid, PK::ClipPos, QVariant::fromValue(forward ? move.to : move.from));
    }
}
