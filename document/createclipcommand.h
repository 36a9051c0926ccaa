#pragma once

#include "document/abstractundocommand.h"
#include "foundation/time.h"

#include <QHash>
#include <QString>

// Places a new clip. The clip object is made once, on the first redo; undo takes it off the
// timeline into the document's removed-clips registry and later redos put the very same object
// back, so its uuid and every reference to it stay valid. The removed object is released with
// the command.
class CreateClipCommand : public AbstractUndoCommand
{
public:
    CreateClipCommand(Document *document, Enums::ClipType type, const QString &trackUuid, const QString &libUuid,
                      Time position, Time duration, const QHash<QString, QVariant> &properties);
    ~CreateClipCommand() override;

    void undo() override;
    void redo() override;

    // Empty until a redo made the clip (and while its library item is unknown).
    QString clipUuid() const { return m_clipUuid; }

private:
    QString m_clipUuid;
    QString m_trackUuid;
    QString m_libUuid;
    Time m_position;
    Time m_duration;
    QHash<QString, QVariant> m_properties;
    bool m_inEffect = false;
};
