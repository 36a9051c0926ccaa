#include "document/clippropertiescommand.h"

#include "document/document.h"

ClipPropertiesCommand::ClipPropertiesCommand(Document *document, const QString &text, Changes changes)
    : AbstractUndoCommand(
          document, changes.isEmpty() || !changes.first().clip ? Enums::UndefinedClip : changes.first().clip->type(),
          Enums::ClipProperty)
{
    setText(text);
    m_entries.reserve(changes.size());
    for (Change &change : changes) {
        if (change.clip)
            m_entries.append(Entry{std::move(change.clip), std::move(change.key), std::move(change.value), QVariant()});
    }
}

void ClipPropertiesCommand::redo()
{
    if (!m_document)
        return;
    const bool first = m_firstRedo;
    beforeRedo();
    const int count = m_entries.size();
    for (int index = 0; index < count; ++index) {
        prefetchAhead(index, 1);
        Entry &entry = m_entries[index];
        if (first)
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
    for (int index = m_entries.size() - 1; index >= 0; --index) {
        prefetchAhead(index, -1);
        const Entry &entry = m_entries.at(index);
        m_document->applyClipProperty(entry.clip, entry.key, entry.oldValue);
    }
    afterUndo();
}

void ClipPropertiesCommand::prefetchAhead(int index, int direction) const
{
    // The clips of a long track lie apart in the heap; those a few changes ahead are asked of the
    // memory while this one is made (see DocClip::prefetch).
    const int count = m_entries.size();
    const int step = direction > 0 ? index : count - 1 - index;
    DocClip::prefetchAhead(
        [&](int ahead) { return m_entries.at(direction > 0 ? ahead : count - 1 - ahead).clip.data(); }, step, count);
}
