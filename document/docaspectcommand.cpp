/*
 * Switches the document between two aspect ratios fixed at construction, so repeated undo and redo
 * set exact values.
 */
#include "document/docaspectcommand.h"

#include "document/document.h"

// Create the command before the ratio changes, because the value for undo is read here.
DocAspectCommand::DocAspectCommand(Document *document, double aspectRatio)
    : AbstractUndoCommand(document, Enums::UndefinedClip, Enums::DocAspect)
    , m_oldAspectRatio(document ? document->aspectRatio() : 0.0)
    , m_newAspectRatio(aspectRatio)
{
    setText(QStringLiteral("Изменение пропорций"));
}

void DocAspectCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    m_document->applyAspectRatio(m_newAspectRatio);
    afterRedo();
}

void DocAspectCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    m_document->applyAspectRatio(m_oldAspectRatio);
    afterUndo();
}
