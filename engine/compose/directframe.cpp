#include "engine/compose/directframe.h"

#include "document/clipproperties.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/cliprenderstate.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/frameconverter.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/swscalecolour.h"
#include "engine/playbackscene.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace PK = PropertyKeys;

namespace {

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

VideoSample DirectFrame::find(playbackscene &scene, rendercontext &context, QRect *shown)
{
    if (context.mode() != rendercontext::Encoding || context.cropRender() || !context.watermarkPath().isEmpty())
        return nullptr;
    const QVector<DocClipPtr> layers = scene.layers(false);
    if (layers.size() != 1 || !layers.first() || !isUntouched(*layers.first()))
        return nullptr;
    const DocClipPtr &clip = layers.first();
    if (cliplayer::isVideoFileMissing(&context, *clip))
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
    if (shown)
        *shown = shownPart(context.frameSize());
    if (decoderpool *decoders = context.decoders())
        decoders->deliverDecoded(clip->uuid());
    return sample;
}
