#pragma once
// Composes one video frame of a document on the GPU.
//
// Given the playback scene at a position and a render context, the layer loop walks the scene's
// composition list in order and keeps a small layer state for the one frame: the current
// full-frame layer (`base`), a pending picture-in-picture layer, and copies of full-frame layers
// that a later full-frame clip replaced (the transition step reads them). Clips replace `base`,
// effects and titles work on the pending overlay or on `base`, a transition blends two finished
// layers into a new `base`, and overlays are laid over `base` when their group closes. Every
// intermediate picture is a target of the engine's pool; each goes back as soon as it is not
// needed, so after a frame only the composed target (owned by the caller) is out.
//
// The class holds nothing: all that outlives a frame lives in the render context (its per-clip
// states, decoder pool, watermark picture). The operations are static so that the owner may call
// them through its instance or directly.
//
// Threads: every operation runs on the one thread that composes with the render context.

#include "document/clipproperties.h"
#include "document/docclip.h"
#include "foundation/time.h"
#include "platform/base/hresult.h"

#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QVariantHash>
#include <QVector>

class playbackscene;
class rendercontext;
class rendertarget;

class videoprocessor : public QObject
{
    Q_OBJECT
public:
    explicit videoprocessor(QObject *parent = nullptr);
    ~videoprocessor() override;

    // Starts decoding every active video clip's frame at the scene's position. True when a decode
    // job was started for every clip, and when the decoder pool cannot be built.
    static bool prepare(playbackscene &scene, rendercontext &context);
    // True when the frame at the scene's position is there for every active video clip; relaxed:
    // a clip whose reader can never deliver counts as ready.
    static bool framesReady(playbackscene &scene, rendercontext &context, bool relaxed);
    // Holds the decoded frames of the scene's position for render() and asks for the frames at
    // next: the decoders work while the scene is composed.
    static void prepareAhead(const playbackscene &scene, rendercontext &context, Time next);
    // Composes the frame of the scene's position. On success *target is the frame and the caller
    // owns one reference to it; on failure it is null or a partly composed target that the caller
    // gives back to the pool. In an export with a watermark file, the file is read before the
    // frame is composed: a file that cannot be read fails the frame (E_FAIL, no target).
    static HRESULT render(playbackscene &scene, rendercontext &context, rendertarget **target);
    // render() in the crop editor's mode: the whole source of the main clip, no transitions.
    static HRESULT renderCrop(playbackscene &scene, rendercontext &context, rendertarget **target);
    // The layer loop of render() over a composition list.
    static HRESULT composeLayers(playbackscene &scene, rendercontext &context, const QVector<DocClipPtr> &layers,
                                 rendertarget **target);

    // Effect clips: replaces *target by the effect's output. 1 without a valid duration, 0 when
    // nothing was drawn or the draw succeeded, the effect's failure otherwise (target unchanged).
    static HRESULT applyEffectClip(const DocClipPtr &clip, Time time, rendercontext &context, rendertarget **target);
    // The objects that draw effect clips, chosen by the preset.
    enum class EffectKind { Motion, Transformation, Directional, TiltShift, Generic };
    static EffectKind effectKindOf(const QVariantHash &properties);
    // The clip's "EffectProperties" as a hash by string keys, whatever associative value holds it.
    static QVariantHash effectProperties(const DocClip &clip);

    // Transitions: blends the earlier and the later layer into a new target that replaces
    // *earlier (whose reference goes back to the pool). Always 1.
    static HRESULT composeTransition(playbackscene &scene, rendercontext &context, rendertarget *later,
                                     rendertarget **earlier);
    // How far the transition has gone at the scene's position: 0 at its start, 1 at its end.
    static float transitionProgress(const playbackscene &scene, const DocClip &transition);

    // Titles: draws the text clip over *target, which may be replaced by a new target. 1 when the
    // clip has no text or no valid duration, 0 when drawn, E_FAIL when an animated preset finds
    // no text device.
    static HRESULT drawTextClip(const DocClipPtr &clip, Time time, rendercontext &context, rendertarget **target);
    // Picture-in-picture: lays the overlay clip's layer onto base (the Flare effect replaces
    // *overlay). E_FAIL when the clip has no geometry.
    static HRESULT composePip(const DocClipPtr &clip, Time time, rendercontext &context, rendertarget **overlay,
                              rendertarget *base);
    // The overlay's opacity: faded in and out over 0.15 s at both ends of clips longer than 1 s,
    // opaque while picture-in-picture is being edited.
    static double pipOpacity(const DocClip &clip, Time time, bool pipEditing);
    // The export watermark picture in an upload target of the frame size (read from the file once
    // per render context); false (no target) when the file cannot be read or uploaded.
    static bool loadUserWatermark(rendercontext &context, const QString &path, rendertarget **target);
    // Loads the context's watermark and draws it onto the frame; E_FAIL when it cannot be had.
    static HRESULT drawUserWatermark(rendercontext &context, rendertarget *frame);
    // The destination box (fractions of the frame, rows as the frame texture holds them) of a
    // watermark picture of the size fitted into a frame, for a position code 1 to 9 (any other:
    // the right bottom) that names the upright picture.
    static QRectF watermarkBox(const QSize &frame, const QSize &picture, int position);

private:
    // The layers of the frame being composed; each target holds one reference of this state.
    struct LayerState
    {
        rendertarget *base = nullptr;
        QString baseClip;
        rendertarget *overlay = nullptr;
        DocClipPtr overlayClip;
        // Copies of full-frame layers that a later full-frame clip replaced, by clip uuid.
        QHash<QString, rendertarget *> snapshots;
        HRESULT result = S_OK;
    };
    // Where and how large an overlay goes, after its effect.
    struct PipPlacement
    {
        ClipProperties::PiPGeometryStruct geometry;
        double x = 0.5;
        double y = 0.5;
        double angle = 0.0;
        double scale = 1.0;
    };

    // Lays the pending overlay onto base and gives its target back.
    static HRESULT composePendingOverlay(rendercontext &context, Time time, LayerState &state);
    // False when the clip's layer failed, which stops the composition.
    static bool composeFullFrame(rendercontext &context, Time time, const DocClipPtr &clip, LayerState &state);
    // The transition entry of the layer loop: finds the layers of the two clips the transition
    // joins and leaves their blend in state.base.
    static void composeTransitionEntry(playbackscene &scene, rendercontext &context, const DocClip &transition,
                                       LayerState &state);
    static void applyPipEffect(const DocClip &clip, Time time, rendercontext &context, const QSize &baseSize,
                               PipPlacement &placement);
    static void applyPipFlare(const DocClip &clip, Time time, rendercontext &context, rendertarget **overlay);
    static HRESULT drawWatermark(rendercontext &context, rendertarget *watermark, rendertarget *frame);
};

// The preview frame size for a pixel area at an aspect ratio (width / height): even sides, an
// invalid size for an area of 0 or less.
QSize previewSizeForArea(int area, double aspect);
