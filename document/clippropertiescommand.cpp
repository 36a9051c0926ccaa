#include "document/clippropertiescommand.h"

#include "document/document.h"

ClipPropertiesCommand::ClipPropertiesCommand(Document *document, const QString &text, Changes changes)
    : AbstractUndoCommand(
          document, changes.isEmpty() || !changes.first().clip ? Enums::UndefinedClip : changes.first().clip->type(),
          Enums::ClipProperty)
{
    setText(text);
    m_entries.reserve(changes.size());
    for (Change &change : changes)
        m_entries.append(Entry{std::move(change.clip), std::move(change.key), std::move(change.value), QVariant()});
}

void ClipPropertiesCommand::redo()
{
    if (!m_document)
        return;
    const bool first = m_firstRedo;
    beforeRedo();
    for (Entry &entry : m_entries) {
        if (first && entry.clip)
            entry.oldValue = entry.clip->property(entry.key);
        m_document->applyClipProperty(entry.clip, entry.key, entry.newValue);
    }
    afterRedo();
}

void ClipPropertiesCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    for (auto entry = m_entries.crbegin(); entry != m_entries.crend(); ++entry)
        m_document->applyClipProperty(entry->clip, entry->key, entry->oldValue);
    afterUndo();
}
