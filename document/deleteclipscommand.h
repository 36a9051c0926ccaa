#pragma once

#include "document/abstractundocommand.h"
#include "document/document.h"

// Takes many clips off the timeline as one undo step, with the document's tables changed once for
// all of them. The command keeps the objects, so undo puts the same clips back on their tracks (the
// last taken first, bringing a track deleted for being empty back too). The clips are held, not
// named: one that is not in the document when the command first runs is left out. The objects go
// with the command: once it is dropped nothing can bring them back.
class DeleteClipsCommand : public AbstractUndoCommand
{
public:
    DeleteClipsCommand(Document *document, const QVector<DocClipPtr> &clips);

    void undo() override;
    void redo() override;

    // The clips taken off and the tracks they stood on; empty until the first redo.
    const Document::PlacedClips &takenOff() const { return m_taken; }

private:
    Document::PlacedClips m_taken;
};
