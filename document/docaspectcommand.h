#pragma once

#include "document/abstractundocommand.h"

// Changes the shape (width / height) of the project's frame.
class DocAspectCommand : public AbstractUndoCommand
{
public:
    // The old ratio is the document's ratio now.
    DocAspectCommand(Document *document, double aspectRatio);

    void undo() override;
    void redo() override;

    double oldAspectRatio() const { return m_oldAspectRatio; }
    double newAspectRatio() const { return m_newAspectRatio; }

private:
    double m_oldAspectRatio = 0.0;
    double m_newAspectRatio = 0.0;
};
