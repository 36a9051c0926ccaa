/*
 * Removes a batch of held clips and puts them back, with m_taken carrying the clips and their
 * tracks from redo to undo.
 */
#include "document/deleteclipscommand.h"

namespace {

Enums::ClipType kindOfFirstHeld(const QVector<DocClipPtr> &clips)
{
    // Null entries are passed over; a list with no clip gives UndefinedClip.
    for (const DocClipPtr &clip : clips) {
        if (clip)
            return clip->type();
    }
    return Enums::UndefinedClip;
}

} // namespace

DeleteClipsCommand::DeleteClipsCommand(Document *document, const QVector<DocClipPtr> &clips)
    : AbstractUndoCommand(document, kindOfFirstHeld(clips), Enums::DeleteClip)
{
    setText(QStringLiteral("Удаление сцены"));
    // The tracks are learnt as the clips are taken off.
    m_taken.reserve(clips.size());
    for (const DocClipPtr &clip : clips) {
        if (clip)
            m_taken.append({clip, QString()});
    }
}

void DeleteClipsCommand::redo()
{
    if (!m_document)
        return;
    beforeRedo();
    // This has to run before any undo, since the track names in m_taken are still empty until
    // then.
    m_document->takeClipsOff(m_taken, false);
    afterRedo();
}

void DeleteClipsCommand::undo()
{
    if (!m_document)
        return;
    beforeUndo();
    m_document->putClipsBack(m_taken, true);
    afterUndo();
}
