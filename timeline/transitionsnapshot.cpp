/*
 * Remembers the transition that precedes a clip and sets the same kind on another edge later. The
 * constructor must run before the edit, while the clip still has its left neighbour; restore()
 * does nothing if there was no transition.
 */
#include "timeline/transitionsnapshot.h"

#include "document/document.h"
#include "foundation/propertykeys.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"

TransitionSnapshot::TransitionSnapshot(SimpleTimelineEditor &editor, const ClipOrderQueries &queries,
                                       const DocClipPtr &clip)
    : m_editor(editor)
    , m_queries(queries)
    , m_leftClip(queries.previousClip(clip))
    , m_transitionClip(queries.rightTransitionClip(m_leftClip))
{
}

void TransitionSnapshot::restore(const DocClipPtr &clip, bool copyRandom)
{
    if (!clip || !m_transitionClip)
        return;
    m_editor.setTransition(clip->uuid(), m_transitionClip->libUuid());
    if (!copyRandom || m_transitionClip->libUuid() != SimpleTimelineEditor::RandomTransitionUuid)
        return;
    // Looked up only after setTransition(), since the properties go to the clip now on that edge.
    const DocClipPtr now = m_queries.rightTransitionClip(clip);
    Document *document = m_editor.document();
    if (now && document)
        document->setClipProperty(now->uuid(), PropertyKeys::EffectProperties,
                                  m_transitionClip->property(PropertyKeys::EffectProperties), Enums::DontMerge);
}
