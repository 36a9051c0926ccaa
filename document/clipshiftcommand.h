#pragma once

#include "document/abstractundocommand.h"
#include "document/docclip.h"
#include "foundation/time.h"

#include <QHash>
#include <QString>
#include <QVector>

// Many clips moved at once, each from its position to another: one undo command for the ripples of
// one edit, where one position command per clip would make an edit cost more with every scene of the
// project. Undo puts every clip back at the position it had before its first move. The clips are moved
// in the order that keeps a track's clips in their order while they move (those moving earlier first,
// the first of them first, then those moving later, the last of them first), so that the document's
// order by position is updated in place. Each move is announced as a change of "ClipPos", as a position command does.
//
// An edit that ripples more than once extends the command it pushed first instead of pushing another:
// every later move is made at once and kept in the same command. That is exact as long as no other
// command of the edit changes the position of a clip after the first move of the edit (the editor sends
// every move of an edit here): the commands between only create clips, delete clips or change other
// properties, which undo and redo give back whatever the positions are meanwhile.
class ClipShiftCommand : public AbstractUndoCommand
{
public:
    // A move names its clip by uuid or, from the editor, carries the clip itself, which the editor
    // holds already (then the uuid may be left empty): the command then never looks a clip up by uuid.
    // A move without its clip has it looked up once, when the command is made or extended.
    struct Move
    {
        QString clipUuid;
        Time from;
        Time to;
        DocClipPtr clip{};
    };

    ClipShiftCommand(Document *document, QVector<Move> moves);

    void undo() override;
    void redo() override;
    int id() const override { return 2; }

    // Makes the moves now, as part of this command: a clip it moved already keeps its first `from`.
    void extend(const QVector<Move> &moves);

    const QVector<Move> &moves() const { return m_moves; }

private:
    void apply(bool forward);
    // Gives each move without its clip the clip its uuid names now (none when it is gone).
    void findClips(QVector<Move> &moves) const;
    // Moves a batch forward or back, in the order that keeps the clips of a track in order while they
    // move.
    void applyInOrder(const QVector<Move> &moves, bool forward);

    // In the order they were asked for.
    QVector<Move> m_moves;
    // Where each clip's move is kept in m_moves; made by the first extend.
    QHash<const DocClip *, int> m_slots;
    bool m_slotsBuilt = false;
};

// A move is its uuid, two times and a shared pointer, each of which may be moved in memory as it is:
// a ripple's list of thousands grows by copying its bytes, not by constructing each move again.
Q_DECLARE_TYPEINFO(ClipShiftCommand::Move, Q_MOVABLE_TYPE);
