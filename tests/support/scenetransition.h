#pragma once
// Two neighbouring scenes joined by a transition laid out as the storyboard's editor lays one out: a
// transition clip of a library item over the overlap of the two scenes, on the transitions track
// above theirs, named in both scenes' transition properties. Programs that build large joined
// projects directly (benchmarks, the picture tools) use it instead of paying for an edit per edge.
// Header only, so that programs that do not link the test support library can use it.
#include "document/document.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"

namespace kvtest {

// `right` must already start `overlap` before `left` ends. Returns the transition clip's uuid.
inline QString joinScenes(Document *doc, const QString &sceneTrack, const QString &left, const QString &right,
                          const QString &transitionItem, const Time &overlap)
{
    const Time at = doc->clip(right)->clipPos();
    const QString made =
        doc->createClip(Enums::TransitionClip, doc->transitionsTrackAbove(sceneTrack), transitionItem, at, overlap);
    doc->setClipProperty(made, QString(PropertyKeys::TransitionPath), QString(left + QLatin1Char('_') + right),
                         Enums::DontMerge);
    doc->setClipProperty(left, QString(PropertyKeys::RightTransition),
                         QVariant::fromValue(TransitionInfo{overlap, right, made}), Enums::DontMerge);
    doc->setClipProperty(right, QString(PropertyKeys::LeftTransition),
                         QVariant::fromValue(TransitionInfo{overlap, left, made}), Enums::DontMerge);
    return made;
}

} // namespace kvtest
