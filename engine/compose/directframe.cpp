#include "engine/compose/directframe.h"

#include "document/clipproperties.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/cliprenderstate.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/frameconverter.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/swscalecolour.h"
#include "engine/compose/videoprocessor.h"
#include "engine/playbackscene.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "render/effectkeys.h"
#include "render/shadercache.h"
#include "render/transitionfactory.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace PK = PropertyKeys;

namespace {

const QString shaderIdKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
// outgoing + progress * (incoming - outgoing), on all four channels.
const QString dissolveShaderId = QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}");

bool isZero(const DocClip &clip, const QString &key)
{
    const QVariant value = clip.property(key);
    bool ok = true;
    return !value.isValid() || (value.toInt(&ok) == 0 && ok);
}

bool isUpright(const DocClip &clip)
{
    const QVariant value = clip.property(PK::RotateFlip);
    if (!value.isValid())
        return true;
    if (!value.canConvert<ClipProperties::RotateFlipStruct>())
        return false;
    return value.value<ClipProperties::RotateFlipStruct>() == ClipProperties::RotateFlipStruct();
}

} // namespace

bool DirectFrame::isUntouched(const DocClip &clip)
{
    if (clip.type() != Enums::VideoClip || clip.isReversed() || clip.property(PK::PiP).toBool() ||
        clip.property(PK::Autolevels).toBool())
        return false;
    if (cliplayer::sourceCropRect(clip) != QRectF(0.0, 0.0, 1.0, 1.0) || !isUpright(clip))
        return false;
    for (const QString &key : {QString(PK::Brightness), QString(PK::Contrast), QString(PK::Saturation),
                               QString(PK::Hue), QString(PK::FreeRotate)}) {
        if (!isZero(clip, key))
            return false;
    }
    return true;
}

bool DirectFrame::fitsFrame(const AVFrame *decoded, const QSize &frameSize)
{
    if (!decoded || decoded->hw_frames_ctx || decoded->format != AV_PIX_FMT_YUV420P)
        return false;
    if (decoded->width != frameSize.width() || decoded->height != frameSize.height())
        return false;
    const AVRational aspect = decoded->sample_aspect_ratio;
    if (aspect.num != 0 && aspect.num != aspect.den)
        return false;
    // The composed frame is full-range RGB made with the frame's own matrix, and the export turns
    // it into BT.709 limited range: only a picture already so passes unchanged.
    return swscalecolour::matrix(decoded) == SWS_CS_ITU709 && !swscalecolour::isFullRange(decoded);
}

QRect DirectFrame::shownPart(const QSize &size)
{
    // The placement draws the picture over (-b, 1 + b) of the frame, so the frame holds the middle
    // 1 / (1 + 2b) of it; to the nearest whole pixel.
    const double share = cliplayer::PlacementBleed / (1.0 + 2.0 * cliplayer::PlacementBleed);
    const int left = int(std::lround(size.width() * share));
    const int top = int(std::lround(size.height() * share));
    return QRect(left, top, size.width() - 2 * left, size.height() - 2 * top);
}

bool DirectFrame::isPlainDissolve(const DocClip &transition)
{
    if (transition.type() != Enums::TransitionClip || transition.clipDuration().ticks() <= 0)
        return false;
    const QVariantHash properties = videoprocessor::effectProperties(transition);
    // A raw parameter or a progress of its own would draw the shader with other values than the
    // transition's time gives.
    if (properties.contains(EffectKeys::rawParameter()) || properties.contains(QStringLiteral("progress")))
        return false;
    const QString shaderId = properties.value(shaderIdKey).toString();
    return !shaderId.isEmpty() && !transitionFactory(shaderId).isSupported() &&
           shadercache::resourceName(shaderId) == shadercache::resourceName(dissolveShaderId);
}

VideoSample DirectFrame::untouchedSample(playbackscene &scene, rendercontext &context, const DocClipPtr &clip)
{
    if (!clip || !isUntouched(*clip) || cliplayer::isVideoFileMissing(&context, *clip))
        return nullptr;
    VideoSample sample;
    if (!cliplayer::videoSample(&context, clip, scene.position(), sample))
        return nullptr;
    const ClipRenderState *state = context.findClipState(clip->uuid());
    const AVFrame *decoded = frameconverter::decodedSource(sample.get());
    if (!state || state->rotation != 0 || !fitsFrame(decoded, context.frameSize()))
        return nullptr;
    if (state->sourceSize.isValid() && state->sourceSize != QSize(decoded->width, decoded->height))
        return nullptr;
    return sample;
}

DirectFrame::Pictures DirectFrame::findDissolve(playbackscene &scene, rendercontext &context,
                                                const QVector<DocClipPtr> &layers, QStringList *clips)
{
    // The two clips and the transition between them, in whatever order the scene lists them.
    DocClipPtr transition;
    for (const DocClipPtr &layer : layers) {
        if (layer && layer->type() == Enums::TransitionClip)
            transition = layer;
    }
    if (!transition || !isPlainDissolve(*transition))
        return {};
    const QStringList joined = transition->property(PK::TransitionPath).toString().split(QLatin1Char('_'));
    if (joined.size() != 2)
        return {};
    DocClipPtr outgoing;
    DocClipPtr incoming;
    for (const DocClipPtr &layer : layers) {
        if (!layer || layer == transition)
            continue;
        if (layer->uuid() == joined.at(0))
            outgoing = layer;
        else if (layer->uuid() == joined.at(1))
            incoming = layer;
    }
    if (!outgoing || !incoming)
        return {};
    Pictures pictures;
    pictures.picture = untouchedSample(scene, context, outgoing);
    pictures.incoming = pictures.picture ? untouchedSample(scene, context, incoming) : nullptr;
    if (!pictures.incoming)
        return {};
    *clips = QStringList{outgoing->uuid(), incoming->uuid()};
    pictures.progress = videoprocessor::transitionProgress(scene, *transition);
    return pictures;
}

DirectFrame::Pictures DirectFrame::find(playbackscene &scene, rendercontext &context)
{
    if (context.mode() != rendercontext::Encoding || context.cropRender() || !context.watermarkPath().isEmpty())
        return {};
    const QVector<DocClipPtr> layers = scene.layers(false);
    Pictures pictures;
    QStringList clips;
    if (layers.size() == 1 && layers.first()) {
        pictures.picture = untouchedSample(scene, context, layers.first());
        clips = QStringList{layers.first()->uuid()};
    } else if (layers.size() == 3) {
        pictures = findDissolve(scene, context, layers, &clips);
    }
    if (!pictures.picture)
        return {};
    pictures.shown = shownPart(context.frameSize());
    if (decoderpool *decoders = context.decoders()) {
        for (const QString &clip : qAsConst(clips))
            decoders->deliverDecoded(clip);
    }
    return pictures;
}
