#include "document/deleteclipcommand.h"

#include "document/document.h"

DeleteClipCommand::DeleteClipCommand(Document *document, const QString &clipUuid, const QString &trackUuid)
    : AbstractUndoCommand(document, document ? document->clipType(clipUuid) : Enums::UndefinedClip, Enums::DeleteClip)
    , m_clipUuid(clipUuid)
    , m_trackUuid(trackUuid)
{
    setText(QStringLiteral("Удаление сцены"));
}

void DeleteClipCommand::redo()
{
    if (!m_document || m_clipUuid.isEmpty())
        return;
    beforeRedo();
    m_document->removeClip(m_clipUuid);
    afterRedo();
}

void DeleteClipCommand::undo()
{
    if (!m_document || m_clipUuid.isEmpty())
        return;
    beforeUndo();
    m_document->restoreClip(m_clipUuid, m_trackUuid);
    afterUndo();
}
