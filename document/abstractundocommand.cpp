/*
 * Surrounds a command's step with signals to the document, passing the two snapshot members along.
 * The first redo requests that they be filled, one on each side of the step; every later run hands
 * them back. Undo walks them in reverse: the after snapshot before the step is reversed, the
 * before snapshot once it has been.
 */
#include "document/abstractundocommand.h"

#include "document/document.h"

AbstractUndoCommand::AbstractUndoCommand(Document *document, Enums::ClipType targetType, Enums::CommandType commandType)
    : m_document(document)
    , m_targetType(targetType)
    , m_commandType(commandType)
{
}

AbstractUndoCommand::~AbstractUndoCommand() = default;

void AbstractUndoCommand::beforeRedo()
{
    if (!m_document)
        return;
    if (m_firstRedo)
        Q_EMIT m_document->saveUiSnapshotRequest(m_beforeSnapshot, m_commandType, Enums::BeforeRedo);
    else
        Q_EMIT m_document->applyUiSnapshot(m_beforeSnapshot, m_commandType, Enums::BeforeRedo);
}

void AbstractUndoCommand::afterRedo()
{
    if (!m_document)
        return;
    if (m_firstRedo) {
        // Cleared here and not in beforeRedo, so that both halves of the first run take the saving
        // branch.
        m_firstRedo = false;
        Q_EMIT m_document->saveUiSnapshotRequest(m_afterSnapshot, m_commandType, Enums::AfterRedo);
    } else {
        Q_EMIT m_document->applyUiSnapshot(m_afterSnapshot, m_commandType, Enums::AfterRedo);
    }
}

void AbstractUndoCommand::beforeUndo()
{
    if (m_document)
        Q_EMIT m_document->applyUiSnapshot(m_afterSnapshot, m_commandType, Enums::BeforeUndo);
}

void AbstractUndoCommand::afterUndo()
{
    if (m_document)
        Q_EMIT m_document->applyUiSnapshot(m_beforeSnapshot, m_commandType, Enums::AfterUndo);
}

Document *AbstractUndoCommand::document() const
{
    return m_document.data();
}
