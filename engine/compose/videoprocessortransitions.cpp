// The transition step of the layer loop. A transition lies over the stretch where two scenes
// overlap; the scene lists both clips (each with its filters, overlays and titles) before the
// transition clip, so at the transition entry one clip's finished layer is `base` and the other's
// is the snapshot taken when `base` was replaced. The blend of the two, earlier clip first, becomes
// the new `base`; progress runs from 0 at the start of the overlap to 1 at its end.

#include "engine/compose/videoprocessor.h"

#include "engine/compose/rendercontext.h"
#include "engine/playbackscene.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/transitionfactory.h"

#include <QRectF>
#include <QVariantHash>

namespace PK = PropertyKeys;

namespace {

const QString shaderIdKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");

// The snapshot with a reference of the caller's own: the blend only reads it, so it is shared
// rather than copied.
rendertarget *sharedSnapshot(rendertarget *snapshot)
{
    snapshot->addRef();
    return snapshot;
}

DocClipPtr firstActiveTransition(const playbackscene &scene)
{
    for (const QString &uuid : scene.effectClipUuids()) {
        const DocClipPtr clip = scene.activeClips().value(uuid);
        if (clip && clip->type() == Enums::TransitionClip)
            return clip;
    }
    return DocClipPtr();
}

} // namespace

void videoprocessor::composeTransitionEntry(playbackscene &scene, rendercontext &context, const DocClip &transition,
                                            LayerState &state)
{
    const QStringList parts = transition.property(PK::TransitionPath).toString().split(QLatin1Char('_'));
    if (parts.size() != 2 || !state.base)
        return;
    const QString &first = parts.at(0);
    const QString &second = parts.at(1);

    rendertarget *earlier = nullptr;
    rendertarget *later = nullptr;
    bool earlierIsBase = false;
    if (state.baseClip == first) {
        earlier = state.base;
        earlierIsBase = true;
    } else if (state.baseClip == second) {
        later = state.base;
    }
    if (!later && state.snapshots.contains(second))
        later = sharedSnapshot(state.snapshots.value(second));
    if (!earlier && state.snapshots.contains(first))
        earlier = sharedSnapshot(state.snapshots.value(first));
    if (!earlier || !later) {
        // The reference taken for the one layer that was found goes back.
        if (earlier && !earlierIsBase)
            earlier->release();
        if (later && later != state.base)
            later->release();
        return;
    }

    rendertarget *const oldBase = state.base;
    rendertarget *const earlierBefore = earlier;
    composeTransition(scene, context, later, &earlier);
    // `earlier` holds the blend, or the earlier layer when nothing could be blended. The old base's
    // reference is still ours unless it was the earlier layer and the blend replaced it.
    const bool oldBaseGivenBack = oldBase == earlierBefore && earlier != earlierBefore;
    if (!oldBaseGivenBack && oldBase != earlier)
        oldBase->release();
    if (later != oldBase)
        later->release();
    state.base = earlier;
}

float videoprocessor::transitionProgress(const playbackscene &scene, const DocClip &transition)
{
    return float((scene.position() - transition.clipPos()).ticks()) / float(transition.clipDuration().ticks());
}

HRESULT videoprocessor::composeTransition(playbackscene &scene, rendercontext &context, rendertarget *later,
                                          rendertarget **earlier)
{
    const DocClipPtr transition = firstActiveTransition(scene);
    if (!transition || !earlier || !*earlier || !later)
        return S_FALSE;
    QVariantHash properties = effectProperties(*transition);
    if (properties.isEmpty() || !properties.contains(shaderIdKey))
        return S_FALSE;

    const float progress = transitionProgress(scene, *transition);
    const QRectF area = transition->property(PK::Area).toRectF();
    if (area.width() > 0.0 && area.height() > 0.0)
        properties.insert(EffectKeys::area(), area);
    const QString shaderId = properties.value(shaderIdKey).toString();

    rendertarget *output = nullptr;
    if (FAILED(context.engine()->targetPool()->acquire(&output)) || !output)
        return S_FALSE;
    gpu::Texture *inputs[2] = {(*earlier)->shaderResourceView(), later->shaderResourceView()};
    transitionFactory geometric(shaderId);
    if (geometric.isSupported()) {
        geometric.setProgress(progress);
        geometric.apply(context.engine(), inputs, 2, output->renderTargetView(), true);
    } else {
        effectBuilder builder(shaderId);
        builder.setProperties(properties, 0, progress);
        builder.apply(context.engine(), inputs, 2, output->renderTargetView(), true);
    }
    // The blend replaces the earlier layer whatever the draw reported: a failed draw still leaves
    // a cleared frame rather than a stale one.
    output->setRect(QRect(0, 0, output->width(), output->height()));
    (*earlier)->release();
    *earlier = output;
    return S_FALSE;
}
