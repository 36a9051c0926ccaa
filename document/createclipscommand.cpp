/*
 * Creates a batch of clips from a list of requests on the first redo, then toggles those same
 * clips through m_made. The first redo is also the one that fills m_uuids.
 */
#include "document/createclipscommand.h"

namespace {

Enums::ClipType kindOfFirstAsked(const Document::NewClips &clips)
{
    return clips.isEmpty() ? Enums::UndefinedClip : clips.first().type;
}

} // namespace

// The base class is initialised before m_asked, so the type is read before the list is moved from.
CreateClipsCommand::CreateClipsCommand(Document *document, Document::NewClips clips)
    : AbstractUndoCommand(document, kindOfFirstAsked(clips), Enums::CreateClip)
    , m_asked(std::move(clips))
{
    setText(QStringLiteral("Добавление сцены"));
}

void CreateClipsCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    if (m_firstRedo) {
        m_made = m_document->insertClips(m_asked, m_uuids);
        // What was asked is not needed again: the clips themselves come back on later redos.
        m_asked.clear();
        m_asked.squeeze();
    } else {
        m_document->putClipsBack(m_made, false);
    }
    afterRedo();
}

void CreateClipsCommand::undo()
{
    // If nothing was made, undo returns before beforeUndo.
    if (!m_document || m_made.isEmpty())
        return;
    beforeUndo();
    m_document->takeClipsOff(m_made, true);
    afterUndo();
}
