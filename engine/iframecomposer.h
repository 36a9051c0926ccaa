#pragma once

#include "engine/icomposerstate.h"
#include "engine/icroppictures.h"
#include "engine/ireversestores.h"
#include "engine/iscenecomposer.h"

// Everything the frame-cache thread needs of the output it composes for: the render context's state,
// the composition's steps, the reversed-clip stores and the crop editor's pictures. A caller that
// needs only one of them takes that one (the crop source store takes the steps).
//
// The media processor speaks only to this, so its queue, clock and presentation logic stand apart
// from how a picture is made. A composer that changes only some calls of another derives from
// FrameComposerDecorator, which passes the rest on.
class IFrameComposer : public IComposerState, public ISceneComposer, public IReverseStores, public ICropPictures
{
public:
    ~IFrameComposer() override = default;
};
