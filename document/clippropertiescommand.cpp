/*
 * Runs one list of property changes through Document::applyClipProperties, which is told whether
 * the run is the first redo, a later redo or an undo.
 */
#include "document/clippropertiescommand.h"

#include <algorithm>

ClipPropertiesCommand::ClipPropertiesCommand(Document *document, const QString &text, Changes changes)
    : AbstractUndoCommand(
          document, changes.isEmpty() || !changes.first().clip ? Enums::UndefinedClip : changes.first().clip->type(),
          Enums::ClipProperty)
{
    setText(text);
    // Dropped before the list is stored, so every entry handed to the document has a clip.
    changes.erase(std::remove_if(changes.begin(), changes.end(), [](const Change &change) { return !change.clip; }),
                  changes.end());
    m_entries = std::move(changes);
}

void ClipPropertiesCommand::redo()
{
    if (!m_document)
        return;
    // Taken before afterRedo clears the flag; the first run is the one that reads the old values.
    const bool first = m_firstRedo;
    beforeRedo();
    m_document->applyClipProperties(m_entries, first ? Document::BatchRun::FirstRedo : Document::BatchRun::Redo);
    afterRedo();
}

void ClipPropertiesCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    m_document->applyClipProperties(m_entries, Document::BatchRun::Undo);
    afterUndo();
}
