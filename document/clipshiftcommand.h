#pragma once

#include "document/abstractundocommand.h"
#include "foundation/time.h"

#include <QString>
#include <QVector>

// Many clips moved at once, each from its position to another: one undo command for a ripple that
// moves the rest of a track, where one position command per clip would make an edit cost more with
// every scene of the project. Undo puts every clip back at the position it had. The clips are moved
// in the order that keeps a track's clips in their order while they move (the last first when they
// move later, the first first when they move earlier), so that the document's order by position is
// updated in place. Each move is announced as a change of "ClipPos", as a position command does.
class ClipShiftCommand : public AbstractUndoCommand
{
public:
    struct Move
    {
        QString clipUuid;
        Time from;
        Time to;
    };

    ClipShiftCommand(Document *document, QVector<Move> moves);

    void undo() override;
    void redo() override;
    int id() const override { return 2; }

    const QVector<Move> &moves() const { return m_moves; }

private:
    void apply(bool forward);

    // Sorted by the position they start from.
    QVector<Move> m_moves;
    bool m_later = true;
};
