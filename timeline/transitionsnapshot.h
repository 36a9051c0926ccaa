#pragma once

#include "document/docclip.h"

class ClipOrderQueries;
class SimpleTimelineEditor;

// The transition on the left edge of a clip, remembered before an edit removes it so that the same
// kind can be put back on the edge the edit leaves. Holds shared pointers: the remembered transition
// clip stays readable after the edit deleted it. Lives on the stack of one operation.
class TransitionSnapshot
{
public:
    TransitionSnapshot(SimpleTimelineEditor &editor, const ClipOrderQueries &queries, const DocClipPtr &clip);

    DocClipPtr leftClip() const { return m_leftClip; }
    DocClipPtr transitionClip() const { return m_transitionClip; }

    // Puts a transition of the remembered kind on the right edge of `clip`, sized anew; with
    // `copyRandom`, a random transition shows the same drawn transition as before.
    void restore(const DocClipPtr &clip, bool copyRandom);

private:
    SimpleTimelineEditor &m_editor;
    const ClipOrderQueries &m_queries;
    DocClipPtr m_leftClip;
    DocClipPtr m_transitionClip;
};
