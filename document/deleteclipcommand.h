#pragma once

#include "document/abstractundocommand.h"

#include <QString>

// Takes a clip off the timeline. The document keeps the object, so undo puts the same clip back
// on its track (bringing the track back too when it was deleted for being empty).
class DeleteClipCommand : public AbstractUndoCommand
{
public:
    DeleteClipCommand(Document *document, const QString &clipUuid, const QString &trackUuid);

    void undo() override;
    void redo() override;

    QString clipUuid() const { return m_clipUuid; }
    QString trackUuid() const { return m_trackUuid; }

private:
    QString m_clipUuid;
    QString m_trackUuid;
};
