#pragma once
// The clip layer: one visual clip (video, photo, colour) turned into a full-frame target of the
// render context's frame size. The source picture of the composed position is fetched (a decoded
// frame drawn straight from the decoder, a reverse-store frame, a photo, an animated picture's
// frame, a colour or gradient), cropped, and placed into the frame with the source rotation plus
// the clip's quarter turns, its mirroring, colour settings, free rotation and optional blurred bars.
//
// Pictures are kept bottom-up in textures: every image uploaded here is already mirrored (the photo
// cache, the export photo and the animated frames mirror theirs, gradients are drawn mirrored), and
// frames read back from textures stay as the texture held them.
//
// Still clips (photos and colours that do not animate) are composed once per render mode and then
// copied from the clip's state, until the context drops that state.
//
// Threads: the composing thread of the render context only.

#include "document/docclip.h"
#include "engine/compose/mfreadervideo.h"
#include "foundation/time.h"
#include "platform/base/hresult.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>

class ClipRenderState;
class rendercontext;
class rendertarget;

namespace gpu {
class Texture;
}

class cliplayer
{
public:
    // What the photo probe learnt of a file (rendercontext::photoStatus): the format is one the
    // image reader supports; the probe read failed (both bits).
    enum PhotoStatus { PhotoFormatSupported = 0x1, PhotoReadFailed = 0x6 };
    // Frames of an animated picture whose file gives them no delay.
    static constexpr std::int64_t DefaultAnimationFrameTicks = 1000000;
    // Every clip is placed this share of the frame larger on each side, so that no sliver of the
    // background shows at the edges of a picture of the frame's own aspect.
    static constexpr double PlacementBleed = 0.0025;
    // A reversed clip in an export is decoded this many source frames at a time.
    static constexpr int ReversedChunkFrames = 26;

    // The clip's layer at time into *target, which is overwritten when given and taken from the pool
    // when null (then the caller owns one reference, on failure too). 0, or E_FAIL when the source
    // failed.
    static HRESULT clipLayer(const DocClipPtr &clip, Time time, rendercontext *context, rendertarget **target);
    // Source and placement, without the still-layer cache.
    static bool sourceLayer(Time time, rendercontext *context, const DocClipPtr &clip, rendertarget **target);
    // Places a source texture (sourceRect in texels, null: all of it) into *target (taken from the
    // pool when null). E_INVALIDARG without a source.
    static HRESULT placeSource(rendercontext *context, const DocClipPtr &clip, gpu::Texture *source,
                               rendertarget **target, const QRect &sourceRect);
    // The part of the source the clip shows, in fractions: all of it unless the clip crops.
    static QRectF sourceCropRect(const DocClip &clip);

    // What a clip whose media is missing or unreadable shows: a black square, fitted into the frame.
    static QImage missingMediaPicture();
    // The decoder pool found no file for the video clip when it made the clip's slot.
    static bool isVideoFileMissing(rendercontext *context, const DocClip &clip);
    // The clip's decoded frame at time; false when there is none to show.
    static bool videoSample(rendercontext *context, const DocClipPtr &clip, Time time, VideoSample &sample);
    static QImage reversedFrame(rendercontext *context, const DocClipPtr &clip, Time time);
    static QImage reversedFrameForExport(rendercontext *context, const DocClipPtr &clip, Time time);
    static QImage photoFrame(rendercontext *context, const DocClipPtr &clip, Time time);
    static QImage photoForExport(rendercontext *context, const DocClipPtr &clip);
    static QImage animatedFrame(rendercontext *context, const DocClipPtr &clip, Time time);
    // The clip's "Brush" filling an image of size; linear gradients are laid across the middle of
    // the image, mirrored vertically when asked.
    static QImage brushImage(const DocClip &clip, const QSize &size, bool mirrored);
    // Stretches the luminance range of the picture to the full range; a picture of one brightness
    // is left as it is.
    static void autoLevels(QImage &image);

private:
    // How a source texture holds its picture. Decoded frames drawn by the video bridge are top-down,
    // everything else the layer uploads is bottom-up like the frame.
    enum class SourceRows { BottomUp, TopDown };
    // Where the picture lies in the source texture: centred (a layer or an upload, transparent
    // around it), centred and hiding the whole frame (an opaque picture that covers it: no bars
    // behind it), or anywhere (the video bridge's texture, with other content around it).
    enum class SourceArea { Centred, CentredCovering, Anywhere };
    static HRESULT place(rendercontext *context, const DocClipPtr &clip, gpu::Texture *source, rendertarget **target,
                         const QRectF &sourceRect, SourceRows rows, SourceArea area = SourceArea::Centred);
    // True when the clip's placement can read its decoded picture, pictureSize pixels of the
    // bridge's texture, straight into the frame.
    static bool placesInOneDraw(rendercontext *context, const DocClip &clip, const QSizeF &pictureSize);
    // The picture, pixels of source, fitted into the middle of layer (covered), transparent around.
    static HRESULT fitIntoLayer(rendercontext *context, gpu::Texture *source, const QRectF &pixels, rendertarget *layer,
                                QRectF &covered);
    static bool hasBlurredBars(rendercontext *context, const DocClip &clip);
    // Every pixel of the picture is opaque, so nothing drawn behind it can show.
    static bool isOpaque(const QImage &image);
    static bool isStill(const DocClip &clip);
    static bool videoSourceLayer(Time time, rendercontext *context, const DocClipPtr &clip, rendertarget **target);
    static bool imageSourceLayer(QImage image, bool reversed, rendercontext *context, const DocClipPtr &clip,
                                 rendertarget **target);
    static void probePhoto(rendercontext *context, const QString &path);
    // The frame of the reversed-export chunk whose interval holds the media time; null when the chunk
    // does not reach it.
    static QImage chunkFrame(const ClipRenderState &state, std::int64_t mediaTime);
    static void decodeReversedChunk(rendercontext *context, const DocClip &clip, ClipRenderState &state,
                                    std::int64_t mediaTime);
    static void loadAnimation(rendercontext *context, const DocClipPtr &clip);
};
