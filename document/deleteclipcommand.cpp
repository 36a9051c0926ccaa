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
    // As a creation's command does: the command that could restore the clip is this one (the
    // command that made it lies before it on the stack and goes first).
    if (m_document && !m_clipUuid.isEmpty())
        m_document->forgetRemovedClip(m_clipUuid);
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
