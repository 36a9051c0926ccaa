/*
 * Carries one frame from decoding to a finished target. prepare() asks the decoder pool for the
 * pictures of the active video clips, framesReady() tells whether they have come, and render()
 * composes the scene's layers and, in an export, adds the watermark. The pool lives in the
 * rendercontext and is built by prepare() or render(); framesReady() and prepareAhead() build
 * none, so prepare() goes first. Within a frame, composeLayers() passes one LayerState from entry
 * to entry, and every target in it is either released or handed to the caller.
 */
#include "engine/compose/videoprocessor.h"

#include "engine/compose/cliplayer.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/picturetime.h"
#include "engine/compose/rendercontext.h"
#include "engine/playbackscene.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <QSet>

#include <cmath>

namespace PK = PropertyKeys;

videoprocessor::videoprocessor(QObject *parent)
    : QObject(parent)
{
}

videoprocessor::~videoprocessor() = default;

namespace {

// The pool of the context, made on first use with the hardware decoding device when there is one.
// False when it cannot be had.
bool ensureDecoderPool(rendercontext &context)
{
    if (context.decoders())
        return true;
    AVBufferRef *manager = nullptr;
    // Failing to get a device is not fatal: the pool is then made with a null manager, which
    // av_buffer_unref() below accepts.
    if (FAILED(context.videoDeviceManager(&manager)))
        manager = nullptr;
    context.setDecoders(std::make_unique<decoderpool>(context.wakeEvent(), manager, context.softwareDecoding()));
    // The pool keeps its own reference.
    av_buffer_unref(&manager);
    return context.decoders() != nullptr;
}

} // namespace

bool videoprocessor::prepare(playbackscene &scene, rendercontext &context)
{
    if (!ensureDecoderPool(context))
        return true;
    QHash<QString, DocClipPtr> clips;
    for (const DocClipPtr &clip : scene.activeVideoClips()) {
        // Reversed clips are left out of the pool unless renderNow() is set. framesReady() and
        // prepareAhead() repeat this test and must stay in step with it, or framesReady() would
        // wait for a picture that was never requested.
        if (!clip->isReversed() || context.renderNow())
            clips.insert(clip->uuid(), clip);
    }
    return context.decoders()->update(clips, scene.position());
}

bool videoprocessor::framesReady(playbackscene &scene, rendercontext &context, bool relaxed)
{
    decoderpool *pool = context.decoders();
    for (const DocClipPtr &clip : scene.activeVideoClips()) {
        if (clip->isReversed() && !context.renderNow())
            continue;
        // Reached only for a clip that needs decoding, so a scene without one is ready even when
        // there is no pool.
        if (!pool)
            return false;
        int status = decoderpool::NoFrame;
        VideoSample sample;
        const bool ready = pool->frame(clip->uuid(), pictureMediaTime(*clip, scene.position()), &sample, &status);
        // A true return with a null sample does not count as delivered.
        const bool delivered = ready && sample != nullptr;
        // A clip whose file is gone never delivers: its layer draws the missing-media picture, at
        // once, instead of the thread waiting for it. Composing ahead does not wait for media it
        // cannot decode either.
        const bool neverDelivers =
            status == decoderpool::FileMissing || (relaxed && status == decoderpool::CannotDecode);
        if (!delivered && !neverDelivers)
            return false;
    }
    return true;
}

void videoprocessor::prepareAhead(const playbackscene &scene, rendercontext &context, Time next)
{
    decoderpool *pool = context.decoders();
    if (!pool)
        return;
    QHash<QString, DocClipPtr> clips;
    for (const DocClipPtr &clip : scene.activeVideoClips()) {
        if (!clip->isReversed() || context.renderNow())
            clips.insert(clip->uuid(), clip);
    }
    // The hold comes before prepare(), which points the pool at the next position while render()
    // still needs the pictures of this one. Moving a copy of the scene leaves the caller's at its
    // current position.
    pool->holdFrames(clips, scene.position());
    playbackscene ahead = scene;
    ahead.setPosition(next);
    prepare(ahead, context);
}

HRESULT videoprocessor::render(playbackscene &scene, rendercontext &context, rendertarget **target)
{
    if (target)
        *target = nullptr;
    if (!target || !context.engine())
        return E_INVALIDARG;
    ensureDecoderPool(context);
    scene.rebuild();
    QSet<QString> active;
    for (auto it = scene.activeClips().cbegin(); it != scene.activeClips().cend(); ++it)
        active.insert(it.key());
    context.dropClipStates(active);

    // The export's watermark is read before the frame is composed: a file that cannot be read
    // fails the frame instead of yielding frames without it.
    rendertarget *watermark = nullptr;
    const bool wantsWatermark = context.mode() == rendercontext::Encoding && !context.watermarkPath().isEmpty();
    HRESULT hr = E_FAIL;
    if (!wantsWatermark || loadUserWatermark(context, context.watermarkPath(), &watermark)) {
        const QVector<DocClipPtr> layers = scene.layers(context.mode() == rendercontext::Crop);
        hr = composeLayers(scene, context, layers, target);
        if (SUCCEEDED(hr) && watermark && *target)
            hr = drawWatermark(context, watermark, *target);
    }
    if (watermark)
        watermark->release();
    context.flush();
    context.engine()->targetPool()->updateUsage();
    return hr;
}

HRESULT videoprocessor::renderCrop(playbackscene &scene, rendercontext &context, rendertarget **target)
{
    // Crop mode makes render() ask for the scene's crop layers and rules out the watermark, which
    // needs Encoding; the crop flag makes composeLayers() pass over transitions. Both are set
    // before render() and undone whether or not it succeeds.
    const int mode = context.mode();
    context.setMode(rendercontext::Crop);
    context.setCropRender(true);
    const HRESULT hr = render(scene, context, target);
    context.setMode(mode);
    context.setCropRender(false);
    return hr;
}

namespace {

enum class EntryKind { FullFrame, Overlay, Effect, Text, Transition, Empty, Other };

EntryKind entryKind(const DocClipPtr &clip, const playbackscene &scene)
{
    if (!clip)
        return EntryKind::Empty;
    switch (clip->type()) {
    case Enums::VideoClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        // While trimming or cropping, a picture-in-picture clip counts as full frame, so it
        // becomes the base instead of being laid over one.
        if (!scene.trimMode() && !scene.cropMode() && clip->property(PK::PiP).toBool())
            return EntryKind::Overlay;
        return EntryKind::FullFrame;
    case Enums::EffectClip:
        return EntryKind::Effect;
    case Enums::TextClip:
        return EntryKind::Text;
    case Enums::TransitionClip:
        return EntryKind::Transition;
    default:
        return EntryKind::Other;
    }
}

HRESULT acquireTarget(rendercontext &context, rendertarget **target)
{
    *target = nullptr;
    const HRESULT hr = context.engine()->targetPool()->acquire(target);
    // Success without a target becomes a failure, so callers need to test only the HRESULT.
    if (SUCCEEDED(hr) && !*target)
        return E_FAIL;
    return hr;
}

void releaseTarget(rendertarget *&target)
{
    if (target)
        target->release();
    target = nullptr;
}

} // namespace

HRESULT videoprocessor::composePendingOverlay(rendercontext &context, Time time, LayerState &state)
{
    HRESULT hr = S_OK;
    if (state.overlay && state.base)
        hr = composePip(state.overlayClip, time, context, &state.overlay, state.base);
    // composePip() may have put another target in state.overlay, so the release goes through the
    // state and not through a pointer saved earlier.
    releaseTarget(state.overlay);
    state.overlayClip.reset();
    return hr;
}

// One full-frame clip: the layer it replaces survives as a snapshot for a transition. The clip's
// layer overwrites every pixel of its target, so the finished layer itself becomes the snapshot
// and the clip draws into a fresh target: no copy of a whole frame.
bool videoprocessor::composeFullFrame(rendercontext &context, Time time, const DocClipPtr &clip, LayerState &state)
{
    if (state.base) {
        // A clip that occurs twice in the list may already have a snapshot. It is released first,
        // because insert() would overwrite the pointer and its target would never return to the
        // pool.
        rendertarget *earlier = state.snapshots.take(state.baseClip);
        releaseTarget(earlier);
        state.snapshots.insert(state.baseClip, state.base);
        state.base = nullptr;
    }
    const HRESULT acquired = acquireTarget(context, &state.base);
    if (FAILED(acquired)) {
        state.result = acquired;
        return true;
    }
    const HRESULT hr = cliplayer::clipLayer(clip, time, &context, &state.base);
    state.result = hr;
    // The failed layer stays in state.base, so composeLayers() still hands it to the caller, who
    // must release it.
    if (FAILED(hr))
        return false;
    state.baseClip = clip->uuid();
    return true;
}

HRESULT videoprocessor::composeLayers(playbackscene &scene, rendercontext &context, const QVector<DocClipPtr> &layers,
                                      rendertarget **target)
{
    if (target)
        *target = nullptr;
    if (!target || !context.engine())
        return E_INVALIDARG;
    const Time time = scene.position();
    LayerState state;
    for (int index = 0; index < layers.size(); ++index) {
        const DocClipPtr &clip = layers.at(index);
        const EntryKind kind = entryKind(clip, scene);
        // These kinds close an overlay's group; effects and titles do not, so they still act on
        // the pending overlay. In the list A (full frame), P (overlay), E (effect), B (full
        // frame), E changes P, then B's arrival lays P onto A before A becomes a snapshot, so a
        // later transition sees A with P on it.
        if (kind == EntryKind::FullFrame || kind == EntryKind::Overlay || kind == EntryKind::Empty) {
            if (state.overlay && state.base)
                state.result = composePendingOverlay(context, time, state);
        }
        bool goOn = true;
        switch (kind) {
        case EntryKind::Overlay: {
            // An overlay still pending here had no base to go onto; it is replaced undrawn.
            releaseTarget(state.overlay);
            state.overlayClip = clip;
            const HRESULT hr = acquireTarget(context, &state.overlay);
            if (FAILED(hr)) {
                state.result = hr;
                state.overlayClip.reset();
                break;
            }
            state.result = cliplayer::clipLayer(clip, time, &context, &state.overlay);
            goOn = SUCCEEDED(state.result);
            break;
        }
        case EntryKind::FullFrame:
            goOn = composeFullFrame(context, time, clip, state);
            break;
        case EntryKind::Effect:
            // The return value is not used: when an effect fails, applyEffectClip() leaves the
            // layer as it was and composition goes on.
            if (state.base)
                applyEffectClip(clip, time, context, state.overlay ? &state.overlay : &state.base);
            break;
        case EntryKind::Text:
            if (state.base)
                drawTextClip(clip, time, context, state.overlay ? &state.overlay : &state.base);
            break;
        case EntryKind::Transition:
            if (state.base && !context.cropRender())
                composeTransitionEntry(scene, context, *clip, state);
            break;
        case EntryKind::Empty:
        case EntryKind::Other:
            break;
        }
        // No entry follows to close the last group, so it is closed here; an overlay whose own
        // layer failed has cleared goOn and is released undrawn below.
        if (goOn && index == layers.size() - 1 && state.overlay && state.base) {
            state.result = composePendingOverlay(context, time, state);
            goOn = SUCCEEDED(state.result);
        }
        if (!goOn)
            break;
    }

    releaseTarget(state.overlay);
    for (rendertarget *snapshot : qAsConst(state.snapshots))
        snapshot->release();
    *target = state.base;
    // The base's reference passes to the caller, so it alone is not released here. With no base,
    // as for an empty list or one holding only overlays, the frame fails whatever result was
    // recorded.
    return state.base ? state.result : E_FAIL;
}

QSize previewSizeForArea(int area, double aspect)
{
    // Written as a negated comparison so that a NaN aspect is refused too.
    if (area <= 0 || !(aspect > 0.0))
        return QSize();
    // From height * height * aspect = area. For 100000 pixels at 16:9 the root is 237.17, so
    // height is 237 and width 421; rounding up to even sides gives 422x238, slightly more than the
    // area asked for.
    int height = int(std::sqrt(double(area) / aspect));
    // The width follows the truncated height, before either side is made even.
    int width = int(height * aspect);
    if (width % 2)
        ++width;
    if (height % 2)
        ++height;
    return QSize(width, height);
}
