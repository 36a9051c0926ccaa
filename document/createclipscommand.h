#pragma once

#include "document/abstractundocommand.h"
#include "document/document.h"

#include <QStringList>

// Places many new clips as one undo step, with the document's tables changed once for all of them.
// The clips are made once, on the first redo; undo takes them off, the last first, and later redos
// put the very same objects back, so their uuids and every reference to them stay valid. The command
// holds the clips itself (not the document's removed clips, which are for commands that name a clip
// by uuid): an undone creation's clips go with the command.
class CreateClipsCommand : public AbstractUndoCommand
{
public:
    CreateClipsCommand(Document *document, Document::NewClips clips);

    void undo() override;
    void redo() override;

    // The uuids of the clips made, in the order asked, an empty one for a clip whose library item is
    // unknown (none before the first redo); handed over, so that the caller's list is the only one and
    // its strings can be moved out without a copy of the list. The command does not need them.
    QStringList takeClipUuids() { return std::move(m_uuids); }

private:
    Document::NewClips m_asked;
    QStringList m_uuids;
    Document::PlacedClips m_made;
};
