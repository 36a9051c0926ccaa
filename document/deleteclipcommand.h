#pragma once

#include "document/abstractundocommand.h"

#include <QString>

// Takes a clip off the timeline. The document keeps the object, so undo puts the same clip back
// on its track (bringing the track back too when it was deleted for being empty). The object goes
// with the command: once it is dropped (the stack cleared, or the step past the undo limit) nothing
// can bring the clip back.
class DeleteClipCommand : public AbstractUndoCommand
{
public:
    DeleteClipCommand(Document *document, const QString &clipUuid, const QString &trackUuid);
    // The same for a clip whose type the caller knows.
    DeleteClipCommand(Document *document, Enums::ClipType type, const QString &clipUuid, const QString &trackUuid);
    ~DeleteClipCommand() override;

    void undo() override;
    void redo() override;

    QString clipUuid() const { return m_clipUuid; }
    QString trackUuid() const { return m_trackUuid; }

private:
    QString m_clipUuid;
    QString m_trackUuid;
    bool m_inEffect = false;
};
