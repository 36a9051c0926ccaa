#include "document/deleteclipcommand.h"

#include "document/document.h"

DeleteClipCommand::DeleteClipCommand(Document *document, const QString &clipUuid, const QString &trackUuid)
    : DeleteClipCommand(document, document ? document->clipType(clipUuid) : Enums::UndefinedClip, clipUuid, trackUuid)
{
}

DeleteClipCommand::DeleteClipCommand(Document *document, Enums::ClipType type, const QString &clipUuid,
                                     const QString &trackUuid)
    : AbstractUndoCommand(document, type, Enums::DeleteClip)
    , m_clipUuid(clipUuid)
    , m_trackUuid(trackUuid)
{
    setText(QStringLiteral("Удаление сцены"));
}

DeleteClipCommand::~DeleteClipCommand()
{
    // While this deletion stands, this command is the only one that could bring the clip back. An
    // undone one leaves nothing behind: its undo took the clip out of the removed ones, and a later
    // deletion of the same clip, redone before the push drops this command, holds it now.
    if (m_document && m_inEffect && !m_clipUuid.isEmpty())
        m_document->forgetRemovedClip(m_clipUuid);
}

void DeleteClipCommand::redo()
{
    if (!m_document || m_clipUuid.isEmpty())
        return;
    beforeRedo();
    m_document->removeClip(m_clipUuid);
    m_inEffect = true;
    afterRedo();
}

void DeleteClipCommand::undo()
{
    if (!m_document || m_clipUuid.isEmpty())
        return;
    beforeUndo();
    m_document->restoreClip(m_clipUuid, m_trackUuid);
    m_inEffect = false;
    afterUndo();
}
