#pragma once

#include "foundation/enums.h"

#include <QPointer>
#include <QUndoCommand>
#include <QVariant>

class Document;

// Base of the document's undo commands. Around each step it asks the user interface, through the
// document's signals, to save a snapshot of its state (selection, page, current clip) the first
// time the command runs, and to bring that snapshot back on every later undo and redo, so that the
// interface returns to where the user was. The document may go before its commands are destroyed:
// every step first checks that it still lives.
class AbstractUndoCommand : public QUndoCommand
{
public:
    AbstractUndoCommand(Document *document, Enums::ClipType targetType, Enums::CommandType commandType);
    ~AbstractUndoCommand() override;

    Document *document() const;
    Enums::ClipType targetType() const { return m_targetType; }
    Enums::CommandType commandType() const { return m_commandType; }
    QVariant beforeSnapshot() const { return m_beforeSnapshot; }
    QVariant afterSnapshot() const { return m_afterSnapshot; }

protected:
    // The redo protocol: beforeRedo, the step, afterRedo.
    void beforeRedo();
    void afterRedo();
    // The undo protocol: beforeUndo, the reverse step, afterUndo.
    void beforeUndo();
    void afterUndo();

    QPointer<Document> m_document;
    Enums::ClipType m_targetType = Enums::UndefinedClip;
    Enums::CommandType m_commandType = Enums::Undefined;
    bool m_firstRedo = true;
    QVariant m_beforeSnapshot;
    QVariant m_afterSnapshot;
};
