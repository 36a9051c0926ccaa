#pragma once

#include "document/abstractundocommand.h"
#include "document/docclip.h"
#include "document/document.h"

#include <QString>
#include <QVariant>
#include <QVector>

// Many property values set on clips the caller holds, as one undo command: an edit that sets a few
// keys on every scene of a long project (both edges of every transition) pushes one command, where a
// command a value would allocate the command, its set of uuids and its box for each, and have the
// interface take two snapshots for each. Redo sets the values in the order given; undo gives each
// value back as it was before, in the reverse order, so a key set twice on one clip ends as it was
// before the first. The clips are held, not named: the document keeps a deleted clip as the same object
// for its undo, so a held clip is the one its uuid names whenever it is in the document, and one that is
// not is left alone, as a command by uuid would find nothing. A change without a clip is dropped.
class ClipPropertiesCommand : public AbstractUndoCommand
{
public:
    // A clip, the key as the clip keys' shared text (ClipPropertyStore::keyText: no string a change)
    // and the value to set; the old value is the command's to fill. The list is kept as it is given.
    using Change = Document::ClipPropertyEntry;
    using Changes = Document::ClipPropertyEntries;

    ClipPropertiesCommand(Document *document, const QString &text, Changes changes);

    void undo() override;
    void redo() override;

    int changeCount() const { return m_entries.size(); }

private:
    // Each entry's old value is read as the first redo makes its change.
    Changes m_entries;
};
