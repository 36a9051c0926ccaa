#include "engine/compose/cliplayer.h"

#include "document/clipproperties.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/compose/photocache.h"
#include "engine/compose/picturetime.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "foundation/enums.h"
#include "foundation/mediafilecheck.h"
#include "foundation/picturebudget.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/dximagerender.h"
#include "render/gaussianblur.h"
#include "render/render.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "storage/imageloading.h"

#include <QBrush>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>

extern "C" {
#include <libavutil/buffer.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

namespace PK = PropertyKeys;

namespace {

const QRectF wholeSource(0.0, 0.0, 1.0, 1.0);

bool boolProperty(const DocClip &clip, const QString &key)
{
    return clip.property(key).toBool();
}

int intProperty(const DocClip &clip, const QString &key)
{
    bool ok = false;
    const int value = clip.property(key).toInt(&ok);
    return ok ? value : 0;
}

ClipProperties::RotateFlipStruct rotateFlipOf(const DocClip &clip)
{
    const QVariant value = clip.property(PK::RotateFlip);
    if (value.canConvert<ClipProperties::RotateFlipStruct>())
        return value.value<ClipProperties::RotateFlipStruct>();
    return ClipProperties::RotateFlipStruct();
}

HRESULT acquire(rendercontext *context, rendertarget **target, int kind)
{
    *target = nullptr;
    if (!context->engine() || !context->engine()->targetPool())
        return E_FAIL;
    return context->engine()->targetPool()->acquire(target, kind);
}

// The clip's state when it exists; the layer never makes one just to read it.
ClipRenderState *existingState(rendercontext *context, const DocClip &clip)
{
    return context->findClipState(clip.uuid());
}

// The picture's turn in the frame: the source's own rotation and the clip's, in quarter turns.
int quarterTurns(rendercontext *context, const DocClip &clip)
{
    const ClipProperties::RotateFlipStruct rotateFlip = rotateFlipOf(clip);
    int rotation = rotateFlip.angle;
    const ClipRenderState *state = existingState(context, clip);
    if (clip.type() == Enums::VideoClip && state)
        rotation = state->rotation + (context->cropRender() ? 0 : rotateFlip.angle);
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation != 90 && rotation != 180 && rotation != 270)
        rotation = 0;
    return rotation;
}

// The size a picture of pictureSize takes in a frame of frameSize, fitted after its turn.
QSizeF fittedPicture(const QSizeF &pictureSize, int rotation, const QSizeF &frameSize)
{
    QSizeF picture = pictureSize;
    if (rotation == 90 || rotation == 270)
        picture.transpose();
    return picture.scaled(frameSize, Qt::KeepAspectRatio);
}

constexpr double placementBleed = cliplayer::PlacementBleed;

} // namespace

QRectF cliplayer::sourceCropRect(const DocClip &clip)
{
    if (intProperty(clip, PK::FrameScaleStrategy) != Enums::Crop)
        return wholeSource;
    const QRectF crop = clip.property(PK::CropRect).toRectF();
    return crop.isEmpty() ? wholeSource : crop;
}

bool cliplayer::isStill(const DocClip &clip)
{
    return (clip.type() == Enums::PhotoClip || clip.type() == Enums::ColorClip) && !clip.imageAnimationSupport();
}

HRESULT cliplayer::clipLayer(const DocClipPtr &clip, Time time, rendercontext *context, rendertarget **target)
{
    if (!clip || !context || !target)
        return E_INVALIDARG;
    const bool cacheable = context->keepStillLayers() && isStill(*clip);
    const QString key = context->modeName();
    if (cacheable) {
        ClipRenderState *state = existingState(context, *clip);
        rendertarget *cached = state ? state->texture(key) : nullptr;
        if (cached) {
            if (!*target) {
                const HRESULT hr = acquire(context, target, rendertarget::RenderTarget);
                if (FAILED(hr))
                    return hr;
            }
            const HRESULT hr = cached->copyTo(*target);
            if (FAILED(hr))
                return hr;
            (*target)->setRect(QRect(0, 0, (*target)->width(), (*target)->height()));
            return S_OK;
        }
    }
    if (!sourceLayer(time, context, clip, target))
        return E_FAIL;
    if (cacheable) {
        rendertarget *copy = nullptr;
        if (SUCCEEDED(acquire(context, &copy, rendertarget::Staging))) {
            if (SUCCEEDED((*target)->copyTo(copy)))
                context->clipState(clip->uuid()).setTexture(key, copy);
            else
                copy->release();
        }
    }
    return S_OK;
}

bool cliplayer::sourceLayer(Time time, rendercontext *context, const DocClipPtr &clip, rendertarget **target)
{
    const bool reversed = boolProperty(*clip, PK::Reverse);
    switch (clip->type()) {
    case Enums::PhotoClip: {
        QImage image = photoFrame(context, clip, time);
        // A missing or unreadable photo shows black rather than failing the frame.
        if (image.isNull())
            image = missingMediaPicture();
        return imageSourceLayer(image, false, context, clip, target);
    }
    case Enums::ColorClip:
        return imageSourceLayer(brushImage(*clip, context->frameSize(), true), false, context, clip, target);
    case Enums::VideoClip:
        // So does a video whose file is gone: its frame would never come.
        if (isVideoFileMissing(context, *clip))
            return imageSourceLayer(missingMediaPicture(), false, context, clip, target);
        if (!reversed || context->renderNow())
            return videoSourceLayer(time, context, clip, target);
        return imageSourceLayer(context->mode() == rendercontext::Encoding ? reversedFrameForExport(context, clip, time)
                                                                           : reversedFrame(context, clip, time),
                                true, context, clip, target);
    default:
        return false;
    }
}

QImage cliplayer::missingMediaPicture()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(0, 0, 0, 255));
    return image;
}

bool cliplayer::isVideoFileMissing(rendercontext *context, const DocClip &clip)
{
    // The pool gives a clip whose file did not exist a slot without a reader.
    const decoderpool *decoders = context->decoders();
    return decoders && decoders->hasSlot(clip.uuid()) && !decoders->reader(clip.uuid());
}

bool cliplayer::videoSourceLayer(Time time, rendercontext *context, const DocClipPtr &clip, rendertarget **target)
{
    VideoSample sample;
    const std::shared_ptr<mfvideohelper2> bridge = context->videoBridge();
    if (!videoSample(context, clip, time, sample) || !bridge)
        return false;
    const QRectF crop =
        context->cropRender() || context->mode() == rendercontext::Crop ? wholeSource : sourceCropRect(*clip);
    const ClipRenderState *state = existingState(context, *clip);
    const QSize nativeSize = state ? state->sourceSize : QSize();
    std::shared_ptr<gpu::Texture> view;
    QRect used;
    if (FAILED(bridge->copySampleToTexture(sample.get(), nativeSize, view, used)) || !view)
        return false;
    // The picture's crop in pixels of the bridge's texture, which may hold it in a corner.
    const QRectF area = mfvideohelper2::cropInArea(crop, mfvideohelper2::relativeArea(used, view->size()));
    const QRectF pixels(area.x() * view->width(), area.y() * view->height(), area.width() * view->width(),
                        area.height() * view->height());
    if (placesInOneDraw(context, *clip, pixels.size()))
        return SUCCEEDED(place(context, clip, view.get(), target, pixels, SourceRows::TopDown, SourceArea::Anywhere));

    rendertarget *layer = nullptr;
    if (FAILED(acquire(context, &layer, rendertarget::RenderTarget)))
        return false;
    rendertargetptr owned(layer);
    QRectF covered;
    if (FAILED(fitIntoLayer(context, view.get(), pixels, layer, covered)))
        return false;
    layer->setRect(covered.toAlignedRect());
    return SUCCEEDED(place(context, clip, layer->shaderResourceView(), target, covered, SourceRows::TopDown));
}

HRESULT cliplayer::fitIntoLayer(rendercontext *context, gpu::Texture *source, const QRectF &pixels, rendertarget *layer,
                                QRectF &covered)
{
    const QSizeF layerSize(layer->width(), layer->height());
    const QSizeF fitted = pixels.size().scaled(layerSize, Qt::KeepAspectRatio);
    covered = QRectF(QPointF((layerSize.width() - fitted.width()) / 2.0, (layerSize.height() - fitted.height()) / 2.0),
                     fitted);
    render fit;
    fit.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    fit.setSamplerMode(dxbaseengine::BorderSampler);
    fit.setFollowCropCentre(true);
    // Around the picture the layer stays transparent, whatever else the source texture holds.
    fit.setCrop((1.0 - fitted.width() / layerSize.width()) / 2.0, (1.0 - fitted.height() / layerSize.height()) / 2.0);
    return fit.draw(context->engine(), source, layer->renderTargetView(), true, pixels, QRectF(), 1.0);
}

bool cliplayer::imageSourceLayer(QImage image, bool reversed, rendercontext *context, const DocClipPtr &clip,
                                 rendertarget **target)
{
    if (image.isNull())
        return false;
    rendertarget *upload = nullptr;
    if (FAILED(acquire(context, &upload, rendertarget::Dynamic)))
        return false;
    rendertargetptr owned(upload);
    if (image.width() > upload->width() || image.height() > upload->height())
        image = image.scaled(upload->width(), upload->height(), Qt::KeepAspectRatio,
                             reversed ? Qt::FastTransformation : Qt::SmoothTransformation);
    if (boolProperty(*clip, PK::Autolevels))
        autoLevels(image);
    QRect covered;
    if (FAILED(copyImageToTexture(context->device().get(), image, upload->texture(), covered, true)))
        return false;
    context->countLayerUpload();
    upload->setRect(covered);
    // Like a decoded frame drawn from the bridge, an opaque upload (photo, colour, stored reversed
    // frame) that covers the frame hides its bars: drawing them would cost a background draw and
    // the blur passes for nothing.
    const SourceArea area =
        hasBlurredBars(context, *clip) && placesInOneDraw(context, *clip, covered.size()) && isOpaque(image)
            ? SourceArea::CentredCovering
            : SourceArea::Centred;
    return SUCCEEDED(place(context, clip, upload->shaderResourceView(), target, covered, SourceRows::BottomUp, area));
}

bool cliplayer::videoSample(rendercontext *context, const DocClipPtr &clip, Time time, VideoSample &sample)
{
    sample.reset();
    decoderpool *decoders = context->decoders();
    if (!decoders)
        return false;
    const Time mediaTime = pictureMediaTime(*clip, time);
    int status = decoderpool::NoFrame;
    QSize nativeSize;
    int rotation = 0;
    VideoSample answer;
    const bool exact = decoders->frame(clip->uuid(), mediaTime, &answer, &status, &nativeSize, &rotation);
    if (!exact && !(context->renderNow() && answer))
        return false;
    ClipRenderState &state = context->clipState(clip->uuid());
    state.rotation = rotation;
    state.sourceSize = nativeSize;
    sample = answer;
    return sample != nullptr;
}

QImage cliplayer::reversedFrame(rendercontext *context, const DocClipPtr &clip, Time time)
{
    const std::shared_ptr<revvideosource> store = context->reverseSource(clip);
    if (!store)
        return QImage();
    QRectF crop = wholeSource;
    if (!context->cropRender()) {
        // The store keeps its frames bottom-up.
        const QRectF source = sourceCropRect(*clip);
        crop = QRectF(source.left(), 1.0 - source.bottom(), source.width(), source.height());
    }
    return store->frameAt(pictureMediaTime(*clip, time).ticks(), crop);
}

QImage cliplayer::reversedFrameForExport(rendercontext *context, const DocClipPtr &clip, Time time)
{
    ClipRenderState &state = context->clipState(clip->uuid());
    if (!state.reader) {
        AVBufferRef *manager = nullptr;
        context->videoDeviceManager(&manager);
        auto reader = std::make_shared<mfreadervideo>(clip->filePath(), manager, -1, true);
        if (manager)
            av_buffer_unref(&manager);
        if (FAILED(reader->open()))
            return QImage();
        state.reader = reader;
        state.frames.clear();
    }
    state.rotation = clip->rotation();
    const std::int64_t mediaTime = pictureMediaTime(*clip, time).ticks();
    QImage answer = chunkFrame(state, mediaTime);
    if (!answer.isNull())
        return answer;
    decodeReversedChunk(context, *clip, state, mediaTime);
    return chunkFrame(state, mediaTime);
}

QImage cliplayer::chunkFrame(const ClipRenderState &state, std::int64_t mediaTime)
{
    if (state.frames.empty())
        return QImage();
    const std::int64_t reach = mediaTime + mfreadervideo::FrameTimeToleranceTicks;
    if (reach < state.framesFrom || reach >= state.framesTo)
        return QImage();
    auto frame = state.frames.upper_bound(reach);
    if (frame != state.frames.begin())
        --frame;
    return frame->second;
}

// A reversed clip plays its media backwards, so the frames the next output frames need lie before
// the one asked for: the chunk decodes forwards from ReversedChunkFrames source frames before it up
// to it, each frame under the media time it starts at. Output frames look their frames up by media
// time, so an export at any rate finds every frame of the chunk before the next chunk is decoded.
void cliplayer::decodeReversedChunk(rendercontext *context, const DocClip &clip, ClipRenderState &state,
                                    std::int64_t mediaTime)
{
    state.frames.clear();
    state.framesFrom = 0;
    state.framesTo = 0;
    const std::shared_ptr<mfvideohelper2> bridge = context->videoBridge();
    dximagerender *imageReader = context->imageReader();
    mfreadervideo &reader = *state.reader;
    if (!bridge || !imageReader)
        return;
    const QRectF crop = context->cropRender() ? wholeSource : sourceCropRect(clip);
    const double rate = reader.frameRate() > 0.0f ? double(reader.frameRate()) : 30.0;
    const std::int64_t from = mediaTime - std::int64_t(double(ReversedChunkFrames - 1) * 1e7 / rate);
    const std::int64_t origin = reader.mediaOrigin();
    const std::int64_t firstFrame = reader.firstFrameTime() - origin;

    auto store = [&](const VideoSample &sample, std::int64_t start) {
        rendertarget *layer = nullptr;
        if (FAILED(acquire(context, &layer, rendertarget::RenderTarget)))
            return;
        rendertargetptr owned(layer);
        QRect covered(0, 0, layer->width(), layer->height());
        QRectF frameCrop = crop;
        if (FAILED(bridge->drawSample(sample.get(), layer->renderTargetView(), covered, reader.nativeSize(), frameCrop,
                                      Qt::KeepAspectRatio)))
            return;
        // The bridge draws top-down; the chunk keeps its frames bottom-up like every upload.
        const QImage image =
            imageReader->textureToImage(layer->shaderResourceView(), covered, std::max(layer->width(), layer->height()),
                                        Qt::KeepAspectRatio, false);
        if (!image.isNull())
            state.frames[start] = image;
    };

    // A seek lands on the key frame before its target, or, in a file without an index, may land
    // after it: then once more from further back.
    const std::int64_t wanted = std::max(from, firstFrame);
    VideoSample sample;
    std::int64_t absolute = 0;
    for (std::int64_t seekTo = wanted;; seekTo = std::max(seekTo - mfreadervideo::SeekStepTicks, firstFrame)) {
        reader.seek(seekTo + origin);
        const bool read = SUCCEEDED(reader.readSampleLocked(sample, absolute)) && sample;
        if (read && absolute - origin <= wanted + mfreadervideo::FrameTimeToleranceTicks)
            break;
        if (seekTo <= firstFrame) {
            if (!read)
                return;
            break;
        }
    }

    VideoSample previous;
    std::int64_t previousStart = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    const std::int64_t reach = mediaTime + mfreadervideo::FrameTimeToleranceTicks;
    for (bool first = true;; first = false) {
        if (!first && (FAILED(reader.readSampleLocked(sample, absolute)) || !sample))
            break; // the end of the stream: the last frame answers every later time
        const std::int64_t start = absolute - origin;
        if (start > reach && !previous) {
            // Before the first frame of the file: that frame answers.
            store(sample, start);
            end = start + 1;
            break;
        }
        // The previous frame lasts until this one starts; it belongs to the chunk when it reaches
        // into it.
        if (previous && start > from)
            store(previous, previousStart);
        if (start > reach) {
            end = start;
            previous.reset();
            break;
        }
        previous = sample;
        previousStart = start;
    }
    if (previous)
        store(previous, previousStart);
    if (state.frames.empty())
        return;
    const bool fromFirstFrame = state.frames.begin()->first <= firstFrame;
    state.framesFrom = fromFirstFrame ? std::numeric_limits<std::int64_t>::min() : state.frames.begin()->first;
    state.framesTo = end;
}

void cliplayer::probePhoto(rendercontext *context, const QString &path)
{
    int &status = context->photoStatus()[path];
    if (status & PhotoFormatSupported)
        return;
    // A pipe would block the composing thread in the reader's open.
    if (!MediaFileCheck::isRegularFile(path))
        return;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // An unknown format leaves the status alone: the file may be written yet.
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format))
        return;
    status |= PhotoFormatSupported;
    // A picture over the pixel budget, or one that tells its size only by decoding, is not decoded.
    const QSize size = decodablePictureSize(reader);
    if (size.isValid())
        reader.setScaledSize(size.scaled(128, 128, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    if (!size.isValid() || reader.read().isNull())
        status |= PhotoReadFailed;
}

QImage cliplayer::photoFrame(rendercontext *context, const DocClipPtr &clip, Time time)
{
    const QString path = clip->filePath();
    probePhoto(context, path);
    if ((context->photoStatus().value(path) & 0x7) != PhotoFormatSupported)
        return QImage();
    if (clip->imageAnimationSupport())
        return animatedFrame(context, clip, time);
    const std::shared_ptr<photocache> cache = context->photoCache();
    // Exports and thumbnails have no photo cache: they read the full-quality photo.
    if (context->mode() == rendercontext::Encoding || !cache)
        return photoForExport(context, clip);
    if (context->mode() == rendercontext::Crop) {
        QImage whole = cache->sourceImage(clip->uuid(), nullptr);
        if (whole.isNull()) {
            // The crop editor may open on a photo the preview has not shown yet: register it first.
            cache->image(clip->uuid(), path, sourceCropRect(*clip), false);
            whole = cache->sourceImage(clip->uuid(), nullptr);
        }
        return whole;
    }
    return cache->image(clip->uuid(), path, sourceCropRect(*clip), context->renderNow());
}

QImage cliplayer::photoForExport(rendercontext *context, const DocClipPtr &clip)
{
    const bool keepCopy = !context->keepStillLayers();
    if (keepCopy) {
        const ClipRenderState *state = existingState(context, *clip);
        if (state && state->exportPhoto)
            return *state->exportPhoto;
    }
    QImage image = readImageScaled(clip->filePath(), context->frameSize(), sourceCropRect(*clip), Qt::KeepAspectRatio);
    if (!image.isNull()) {
        image = image.mirrored(false, true);
        if (image.bytesPerLine() != 4 * image.width() || image.format() != QImage::Format_ARGB32_Premultiplied)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (keepCopy)
        context->clipState(clip->uuid()).exportPhoto = std::make_shared<QImage>(image);
    return image;
}

void cliplayer::loadAnimation(rendercontext *context, const DocClipPtr &clip)
{
    if (!MediaFileCheck::isRegularFile(clip->filePath()))
        return;
    QImageReader reader(clip->filePath());
    reader.setDecideFormatFromContent(true);
    if (!decodablePictureSize(reader).isValid() || !reader.supportsAnimation())
        return;
    ClipRenderState &state = context->clipState(clip->uuid());
    if (!state.animationFrames.isEmpty())
        return;
    const QRectF crop = sourceCropRect(*clip);
    std::int64_t endTime = 0;
    // Every frame is held decoded: the frames together stay within the pixel budget, and those past
    // it are left out (the animation loops over the ones before). A file of a few kilobytes may
    // declare thousands of frames of millions of pixels.
    qint64 heldPixels = 0;
    QImage frame = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The delay read after a frame is that frame's own display time.
    while (!frame.isNull()) {
        heldPixels += qint64(frame.width()) * frame.height();
        if (heldPixels > Constants::MaxPicturePixels)
            break;
        endTime += std::int64_t(std::max(0, reader.nextImageDelay())) * 10000;
        if (state.firstFrame.isNull())
            state.firstFrame = frame;
        if (crop != wholeSource) {
            const int w = frame.width();
            const int h = frame.height();
            frame = frame.copy(int(crop.x() * w), int(crop.y() * h), int(crop.width() * w), int(crop.height() * h));
        }
        state.animationFrames.append({frame.mirrored(false, true), endTime});
        if (!reader.canRead())
            break;
        frame = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (endTime <= 0) {
        // Without any delay the cycle would have no length: show each frame for 100 ms, as
        // browsers do.
        for (int i = 0; i < state.animationFrames.size(); ++i)
            state.animationFrames[i].endTime = (i + 1) * DefaultAnimationFrameTicks;
    }
}

QImage cliplayer::animatedFrame(rendercontext *context, const DocClipPtr &clip, Time time)
{
    loadAnimation(context, clip);
    const ClipRenderState *state = existingState(context, *clip);
    if (!state || state->animationFrames.isEmpty())
        return QImage();
    const std::int64_t cycle = state->animationFrames.last().endTime;
    std::int64_t offset = (time - clip->clipPos()).ticks() % cycle;
    if (offset < 0)
        offset += cycle;
    for (const AnimationFrame &frame : state->animationFrames) {
        if (frame.endTime > offset)
            return frame.image;
    }
    return state->animationFrames.last().image;
}

QImage cliplayer::brushImage(const DocClip &clip, const QSize &size, bool mirrored)
{
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QBrush brush = clip.property(PK::Brush).value<QBrush>();
    const QGradient *gradient = brush.gradient();
    if (gradient && gradient->type() == QGradient::LinearGradient) {
        const auto *linear = static_cast<const QLinearGradient *>(gradient);
        const double side = std::min(size.width(), size.height());
        QTransform scale;
        scale.scale(side, mirrored ? -side : side);
        QPointF start = scale.map(linear->start());
        QPointF finalStop = scale.map(linear->finalStop());
        const QPointF shift = QPointF(size.width() / 2.0, size.height() / 2.0) - (start + finalStop) / 2.0;
        QLinearGradient centred(start + shift, finalStop + shift);
        centred.setStops(linear->stops());
        centred.setSpread(linear->spread());
        brush = QBrush(centred);
    }
    QPainter painter(&image);
    painter.fillRect(image.rect(), brush);
    return image;
}

void cliplayer::autoLevels(QImage &image)
{
    if (image.isNull())
        return;
    int histogram[256] = {};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // In integers: a grey must fall into its own bin, which the sum of the float weights can miss.
            const int luma = (2126 * qRed(pixel) + 7152 * qGreen(pixel) + 722 * qBlue(pixel)) / 10000;
            ++histogram[std::clamp(luma, 0, 255)];
        }
    }
    const int fullest = *std::max_element(std::begin(histogram), std::end(histogram));
    if (fullest <= 0)
        return;
    auto scaled = [&](int bin) { return int(qint64(histogram[bin]) * 255 / fullest); };
    int low = 0;
    for (int bin = 0; bin < 256; ++bin) {
        if (scaled(bin) > 1) {
            low = bin;
            break;
        }
    }
    int high = 0;
    for (int bin = 255; bin >= 0; --bin) {
        if (scaled(bin) > 1) {
            high = bin;
            break;
        }
    }
    // One brightness (or a range that would turn the picture over) has nothing to stretch.
    if (high <= low)
        return;
    const double range = (high - low) / 256.0;
    auto stretch = [&](int channel) {
        return std::clamp(int(256.0 * (channel / 256.0 - low / 256.0) / range), 0, 255);
    };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            image.setPixel(x, y, qRgba(stretch(qRed(pixel)), stretch(qGreen(pixel)), stretch(qBlue(pixel)), 255));
        }
    }
}

HRESULT cliplayer::placeSource(rendercontext *context, const DocClipPtr &clip, gpu::Texture *source,
                               rendertarget **target, const QRect &sourceRect)
{
    return place(context, clip, source, target, sourceRect, SourceRows::BottomUp);
}

bool cliplayer::placesInOneDraw(rendercontext *context, const DocClip &clip, const QSizeF &pictureSize)
{
    // A free rotation sets margins of its own and needs the picture alone in a layer.
    if (intProperty(clip, PK::FreeRotate) != 0 || !context->engine() || !context->engine()->targetPool())
        return false;
    if (!hasBlurredBars(context, clip))
        return true;
    // Blurred bars only show beside a picture narrower or lower than the frame: an opaque picture
    // that covers the frame hides them, and then they are not drawn at all.
    const rendertargetpool *pool = context->engine()->targetPool();
    const QSizeF frame(pool->width(), pool->height());
    const QSizeF fitted = fittedPicture(pictureSize, quarterTurns(context, clip), frame);
    const double bleed = 1.0 + 2.0 * placementBleed;
    return fitted.width() * bleed >= frame.width() && fitted.height() * bleed >= frame.height();
}

bool cliplayer::hasBlurredBars(rendercontext *context, const DocClip &clip)
{
    return boolProperty(clip, PK::BlurBackground) && !context->cropRender() && !boolProperty(clip, PK::PiP);
}

bool cliplayer::isOpaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return true;
    // Other layouts are not looked into: their bars stay.
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

HRESULT cliplayer::place(rendercontext *context, const DocClipPtr &clip, gpu::Texture *source, rendertarget **target,
                         const QRectF &sourceRect, SourceRows rows, SourceArea area)
{
    if (!source)
        return E_INVALIDARG;
    if (!context || !clip || !target)
        return E_INVALIDARG;
    QRectF rect = sourceRect;
    if (rect.isEmpty()) {
        TextureDesc desc;
        viewTextureDesc(source, desc);
        rect = QRectF(0, 0, desc.width, desc.height);
    }
    HRESULT result = S_OK;
    if (!*target)
        result = acquire(context, target, rendertarget::RenderTarget);
    if (FAILED(result) || !*target)
        return FAILED(result) ? result : E_FAIL;

    const bool cropRender = context->cropRender();
    const DocClip &values = *clip;
    render placement;
    placement.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    if (!cropRender) {
        placement.setBrightness(intProperty(values, PK::Brightness));
        placement.setContrast(intProperty(values, PK::Contrast));
        placement.setSaturation(intProperty(values, PK::Saturation));
        placement.setHue(float(intProperty(values, PK::Hue)));
    }
    const ClipProperties::RotateFlipStruct rotateFlip = rotateFlipOf(values);
    const int rotation = quarterTurns(context, values);
    bool flipVertical = !cropRender && rotateFlip.vFlip;
    // Quarter turns are clockwise as the user sees the picture: the clip's turn to the right, a
    // photo's orientation and a video's display matrix as players apply them. The render turns by
    // its angle in the frame's own rows, which run bottom-up, so that a clockwise turn on screen is
    // its opposite angle. A top-down source is read as if it were bottom-up: mirrored vertically in
    // the source, which is the vertical mirror of the frame followed by the opposite turn again.
    const bool topDown = rows == SourceRows::TopDown;
    if (topDown)
        flipVertical = !flipVertical;
    placement.setRotation(topDown ? rotation : (360 - rotation) % 360);
    placement.setFlip(!cropRender && rotateFlip.hFlip, flipVertical);

    rendertarget *frame = *target;
    const QSize frameSize(frame->width(), frame->height());
    // A picture read straight from the bridge's texture, or an opaque upload, covers the frame
    // (placesInOneDraw).
    const bool bars = area == SourceArea::Centred && hasBlurredBars(context, values);
    dxengine *engine = context->engine();
    if (bars) {
        rendertarget *background = nullptr;
        const HRESULT acquired = acquire(context, &background, rendertarget::RenderTarget);
        if (FAILED(acquired)) {
            result = acquired;
        } else {
            rendertargetptr owned(background);
            placement.setSamplerMode(dxbaseengine::MirrorSampler);
            placement.setFitToFrame(false);
            result = placement.draw(engine, source, background->renderTargetView(), true, rect, QRectF(), 1.0);
            gaussianBlur blur;
            blur.setStrength(2.0f);
            gpu::Texture *inputs[] = {background->shaderResourceView()};
            blur.apply(engine, inputs, 1, frame->renderTargetView(), true);
        }
    }

    placement.setSamplerMode(dxbaseengine::BorderSampler);
    placement.setFitToFrame(true);
    const int freeRotate = intProperty(values, PK::FreeRotate);
    if (freeRotate != 0) {
        const double angle = freeRotate * 3.14159265 / 1800.0;
        placement.setAngle(topDown ? -angle : angle);
        QSizeF picture = rect.size();
        if (rotation == 90 || rotation == 270)
            picture.transpose();
        picture = picture.scaled(frameSize, Qt::KeepAspectRatio);
        const double cosine = std::abs(std::cos(angle));
        const double sine = std::abs(std::sin(angle));
        const double scale = std::max((picture.height() * cosine + picture.width() * sine) / picture.height(),
                                      (picture.width() * cosine + picture.height() * sine) / picture.width());
        placement.setScale(scale);
        double marginX = 0.0;
        double marginY = 0.0;
        if (std::abs(picture.height() - frameSize.height()) < 0.5)
            marginX = (frameSize.width() - picture.width()) / (2.0 * frameSize.width());
        else if (std::abs(picture.width() - frameSize.width()) < 0.5)
            marginY = (frameSize.height() - picture.height()) / (2.0 * frameSize.height());
        placement.setCrop(marginX, marginY);
    }
    if (area == SourceArea::Anywhere) {
        placement.setFollowCropCentre(true);
        // The texture holds more than the picture: around the picture's fitted rectangle the frame
        // stays transparent, as around a layer's picture.
        const QSizeF fitted = fittedPicture(rect.size(), rotation, frameSize);
        placement.setCrop((1.0 - fitted.width() / frameSize.width()) / 2.0,
                          (1.0 - fitted.height() / frameSize.height()) / 2.0);
    }
    const HRESULT drawn = placement.draw(
        engine, source, frame->renderTargetView(), !bars, rect,
        QRectF(-placementBleed, -placementBleed, 1.0 + 2.0 * placementBleed, 1.0 + 2.0 * placementBleed), 1.0);
    frame->setRect(QRect(0, 0, frame->width(), frame->height()));
    if (FAILED(result))
        return result;
    return FAILED(drawn) ? drawn : S_OK;
}
