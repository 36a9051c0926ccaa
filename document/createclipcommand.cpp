#include "document/createclipcommand.h"

#include "document/document.h"

CreateClipCommand::CreateClipCommand(Document *document, Enums::ClipType type, const QString &trackUuid,
                                     const QString &libUuid, Time position, Time duration,
                                     const QHash<QString, QVariant> &properties)
    : AbstractUndoCommand(document, type, Enums::CreateClip)
    , m_trackUuid(trackUuid)
    , m_libUuid(libUuid)
    , m_position(position)
    , m_duration(duration)
    , m_properties(properties)
{
    setText(QStringLiteral("Добавление сцены"));
}

CreateClipCommand::~CreateClipCommand()
{
    // Only an undone creation holds the clip among the removed ones; one that stands leaves it to
    // the commands after it (a deletion of the clip, itself in effect, holds it there).
    if (m_document && !m_inEffect && !m_clipUuid.isEmpty())
        m_document->forgetRemovedClip(m_clipUuid);
}

void CreateClipCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    if (m_clipUuid.isEmpty())
        m_clipUuid = m_document->insertClip(m_targetType, m_trackUuid, m_libUuid, m_position, m_duration, m_properties);
    else
        m_document->restoreClip(m_clipUuid, m_trackUuid);
    m_inEffect = !m_clipUuid.isEmpty();
    afterRedo();
}

void CreateClipCommand::undo()
{
    if (!m_document || m_clipUuid.isEmpty())
        return;
    beforeUndo();
    m_document->removeClip(m_clipUuid);
    m_inEffect = false;
    afterUndo();
}
