// The three overlays that complete a frame: titles, picture-in-picture and the export watermark.
//
// Picture-in-picture: the overlay clip's full-frame layer is scaled into a box on the base so that
// the smaller side of its visible picture spans the box's smaller side (the frame's smaller side
// times the smaller of the box factors), optionally cut to a square, rounded square or circle on
// the centre of the picture, animated by one of six effects, and faded in and out during the first
// and last 0.15 s of clips longer than a second.
//
// Watermark: the picture, fitted into a box of 0.3 x 0.3 of the frame, is placed in a corner, an
// edge centre or the centre with its visible edges one twentieth of the frame width from the frame
// edges it is aligned to. Positions name the upright picture: the frame is held bottom-up in the
// texture (the read-back turns it over), so "bottom" is near texture row 0.

#include "engine/compose/videoprocessor.h"

#include "document/clipproperties.h"
#include "engine/compose/rendercontext.h"
#include "foundation/picturebudget.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/render.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cmath>
#include <random>

namespace PK = PropertyKeys;

namespace {

const QString flareShaderId = QStringLiteral("{C9EA119C-74E4-470B-80EB-EF92C0FB95A3}");
// Times are counted in ticks of 100 ns, ten million to the second.
constexpr qint64 TicksPerSecond = 10000000;
constexpr qint64 FadeTicks = 1500000;

// A clip turned by 90 or 270 degrees counts with its sides swapped, so 1920x1080 becomes
// 1080x1920. An empty size stays empty, and both users put the target's size in its place.
QSize sourceSizeOf(const DocClip &clip, bool transposed)
{
    const QSize size = clip.imageSize();
    return transposed ? size.transposed() : size;
}

bool quarterTurnOdd(int degrees)
{
    // The second modulo keeps negative angles in range: -90 % 180 is -90, plus 180 is 90, so it
    // counts as a quarter turn just as 270 does. 180 gives 0, and an angle such as 45 does not
    // count either.
    return ((degrees % 180) + 180) % 180 == 90;
}

// The shape cut out of the overlay, painted on the CPU each frame; null for SourceAspect.
QImage maskImage(const QSize &targetSize, QSize source, Enums::PiPShapeType shape)
{
    if (source.isEmpty())
        source = targetSize;
    // The cut follows the visible picture, not the whole target. In a 1920x1080 target an upright
    // 1080x1920 source fits as 607x1080, so the side is 607 and the square starts at x 656, y 236.
    source.scale(targetSize, Qt::KeepAspectRatio);
    const int side = std::min(source.width(), source.height());
    QImage mask(targetSize, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pen and brush share one opaque colour, so the outline belongs to the shape. Against the
    // transparent fill, alpha is what tells inside from outside.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    const QRect square((targetSize.width() - side) / 2, (targetSize.height() - side) / 2, side, side);
    switch (shape) {
    case Enums::Rect:
        painter.drawRect(square);
        break;
    case Enums::RoundRect:
        // With RelativeSize the radii are percentages of half the side: a square of 1080 gets
        // corners of radius 135.
        painter.drawRoundedRect(square, 25, 25, Qt::RelativeSize);
        break;
    case Enums::Circle:
        painter.drawEllipse(square);
        break;
    // Other values leave the mask fully transparent; composePip keeps SourceAspect from getting
    // this far.
    default:
        break;
    }
    return mask;
}

} // namespace

double videoprocessor::pipOpacity(const DocClip &clip, Time time, bool pipEditing)
{
    const qint64 duration = clip.clipDuration().ticks();
    if (pipEditing || duration <= TicksPerSecond)
        return 1.0;
    double opacity = double((time - clip.clipPos()).ticks()) / double(FadeTicks);
    if (opacity < 0.0 || opacity > 1.0)
        opacity = double((clip.clipEnd() - time).ticks()) / double(FadeTicks);
    if (opacity < 0.0 || opacity > 1.0)
        opacity = 1.0;
    return opacity;
}

HRESULT videoprocessor::drawTextClip(const DocClipPtr &clip, Time time, rendercontext &context, rendertarget **target)
{
    // The render context draws titles for the text processor's host role as well; one road for both.
    return context.drawTextLayer(clip, time, target);
}

// Works on the resting placement that composePip has filled in, changing scale, position and angle
// but leaving the geometry as it is, so nothing builds up from frame to frame. Angles are in
// radians. Flare falls to the default branch because it alters the layer's pixels instead, in
// applyPipFlare.
void videoprocessor::applyPipEffect(const DocClip &clip, Time time, rendercontext &context, const QSize &baseSize,
                                    PipPlacement &placement)
{
    const ClipProperties::PiPGeometryStruct &geometry = placement.geometry;
    const double seconds = double((time - clip.clipPos()).ticks()) / double(TicksPerSecond);
    switch (geometry.effectType) {
    case Enums::Pulsation:
        // Four pulses a second between 0.8 and 1.2 times the resting size; the first peak comes at
        // 1/16 s.
        placement.scale *= 1.0 + std::sin(seconds * 4.0 * 2.0 * 3.14) / 5.0;
        break;
    case Enums::Quake: {
        // The generator and the last offsets live in the clip's state, so that a shake can be held
        // across several frames.
        ClipRenderState &state = context.clipState(clip.uuid());
        // The vertical reach is widened by the aspect ratio to match the horizontal one in pixels:
        // at 1920x1080 it is 0.0356, and 0.0356 x 1080 equals 0.02 x 1920, about 38.
        const double reach = 0.02 * double(baseSize.width()) / double(baseSize.height());
        // Time is cut into slots of 40 ms. Odd slots draw new offsets on each call, even slots
        // reuse the last ones: 50 ms falls in slot 1 and moves, 90 ms falls in slot 2 and holds.
        if (((time - clip.clipPos()).ticks() / 400000) % 2 != 0) {
            std::uniform_real_distribution<double> unit(0.0, 1.0);
            const double r1 = unit(state.random);
            const double r2 = unit(state.random);
            const double r3 = unit(state.random);
            // Each draw from 0..1 is spread evenly around zero. Index 0 is the vertical offset, 1
            // the horizontal one and 2 the angle, up to 0.15 either way.
            state.quakeOffset[0] = r1 * 2.0 * reach - reach;
            state.quakeOffset[1] = r2 * 0.04 - 0.02;
            state.quakeOffset[2] = r3 * 0.3 - 0.15;
        }
        placement.y += state.quakeOffset[0];
        placement.x += state.quakeOffset[1];
        placement.angle += state.quakeOffset[2];
        break;
    }
    case Enums::Rotation:
        // One and a half turns a second, added to the clip's own angle.
        placement.angle += seconds * 1.5 * 2.0 * 3.14;
        break;
    case Enums::Pendulum: {
        // One full swing a second, reaching 1.047 radians, about 60 degrees, to each side; a
        // quarter of a second in, it is at its first extreme.
        const double swing = 2.0 * std::sin(seconds * 2.0 * 3.14) * 3.14 / 6.0;
        // The radius of the arc the overlay moves along. With y 0.5 and height 0.2 it is 0.1, so
        // at the extreme x shifts by 0.087 and y by 0.05. At swing 0 both shifts vanish and the
        // overlay is at rest.
        const double arm = (geometry.y - geometry.height) / 3.0;
        placement.y -= (1.0 - std::cos(swing)) * arm;
        placement.x += std::sin(swing) * arm;
        placement.angle -= swing;
        break;
    }
    case Enums::PendulumEdge: {
        // Jumps between two poses of about 22.5 degrees, half a second each, with nothing in
        // between; the clip starts in the positive one.
        const double tip = std::sin(seconds * 2.0 * 3.14) >= 0.0 ? 0.3925 : -0.3925;
        const double arm = (geometry.y - geometry.height) * 0.25;
        placement.y += (1.0 - std::cos(tip)) * arm;
        placement.x += std::sin(tip) * arm;
        placement.angle += tip;
        break;
    }
    default:
        break;
    }
}

// The overlay layer through the flare shader, in a three-second cycle; the layer is replaced only
// when the draw succeeded.
void videoprocessor::applyPipFlare(const DocClip &clip, Time time, rendercontext &context, rendertarget **overlay)
{
    rendertarget *output = nullptr;
    // Without a free target the caller keeps its layer and the overlay is drawn without the flare.
    if (FAILED(context.engine()->targetPool()->acquire(&output)) || !output)
        return;
    const qint64 cycle = 3 * TicksPerSecond;
    // The added cycle keeps the remainder from being negative: 4 s into the clip gives 1 s, a
    // progress of one third, and 1 s before its start gives 2 s.
    const qint64 elapsed = ((time - clip.clipPos()).ticks() % cycle + cycle) % cycle;
    effectBuilder flare(flareShaderId);
    flare.setProperties(QVariantHash(), 0, float(double(elapsed) / double(cycle)));
    gpu::Texture *inputs[] = {(*overlay)->shaderResourceView()};
    if (FAILED(flare.apply(context.engine(), inputs, 1, output->renderTargetView(), true))) {
        output->release();
        return;
    }
    // The rectangle must be copied before the old layer is released, since composePip draws the
    // part it names. The caller's reference to the old layer is given up here and it owns the new
    // one instead.
    output->setRect((*overlay)->rect());
    (*overlay)->release();
    *overlay = output;
}

// Draws the overlay into base in place. The caller still owns both layers afterwards, but must
// release whatever *overlay points to by then, because the flare may have replaced it.
HRESULT videoprocessor::composePip(const DocClipPtr &clip, Time time, rendercontext &context, rendertarget **overlay,
                                   rendertarget *base)
{
    if (!clip || !overlay || !*overlay || !base)
        return E_INVALIDARG;
    if (!clip->hasProperty(PK::PiPGeometry))
        return E_FAIL;
    PipPlacement placement;
    const QVariant geometryValue = clip->property(PK::PiPGeometry);
    // A value of another type leaves the default-constructed geometry in use.
    if (geometryValue.canConvert<ClipProperties::PiPGeometryStruct>())
        placement.geometry = geometryValue.value<ClipProperties::PiPGeometryStruct>();
    const ClipProperties::PiPGeometryStruct &geometry = placement.geometry;
    rendertargetpool *pool = context.engine()->targetPool();

    rendertarget *mask = nullptr;
    if (geometry.shapeType != Enums::SourceAspect) {
        // Failing to get a target ends the overlay with that error, whereas a failed upload below
        // merely costs the shape.
        const HRESULT hr = pool->acquire(&mask, rendertarget::Dynamic);
        if (FAILED(hr))
            return hr;
        const QImage picture = maskImage(QSize(mask->width(), mask->height()),
                                         sourceSizeOf(*clip, quarterTurnOdd(clip->rotation())), geometry.shapeType);
        QRect covered;
        if (FAILED(copyImageToTexture(context.engine()->device().get(), picture, mask->texture(), covered, true))) {
            mask->release();
            mask = nullptr; // drawn unmasked
        }
    }

    const QSize baseSize(base->width(), base->height());
    QSize fitted = sourceSizeOf(*clip, quarterTurnOdd(clip->rotation()));
    if (fitted.isEmpty())
        fitted = baseSize;
    fitted.scale(baseSize, Qt::KeepAspectRatio);
    // Undoes the shrinking of the fit, so the picture's smaller side spans the frame's. An upright
    // picture fitted to 607x1080 in 1920x1080 gets 1080 / 607 = 1.78; with a box factor of 0.3 its
    // width becomes 324, which is 0.3 x 1080. The lower bound of 1 prevents a division by zero for
    // extremely narrow pictures.
    placement.scale = double(std::min(baseSize.width(), baseSize.height())) /
                      double(std::max(1, std::min(fitted.width(), fitted.height())));
    placement.x = geometry.x;
    placement.y = geometry.y;
    placement.angle = geometry.angle;
    const double opacity = pipOpacity(*clip, time, context.modeFlags() & rendercontext::ModeFlagPip);
    // Must follow the resting values above, which would otherwise overwrite the effect.
    applyPipEffect(*clip, time, context, baseSize, placement);
    if (geometry.effectType == Enums::Flare)
        applyPipFlare(*clip, time, context, overlay);

    ::render draw;
    // The smaller box factor is applied after the effect, so a pulse stays in proportion to the
    // box.
    draw.setPlacement(true, placement.x, placement.y, placement.scale * std::min(geometry.width, geometry.height),
                      placement.angle);
    const HRESULT hr = draw.drawWithInput(context.engine(), (*overlay)->shaderResourceView(),
                                          mask ? mask->shaderResourceView() : nullptr, base->renderTargetView(),
                                          (*overlay)->rect(), false, QRectF(), opacity);
    if (mask)
        mask->release();
    return hr;
}

// On success the caller receives a reference to release; on failure *target is null. The prepared
// picture is kept in the context, so the file need not be decoded for each frame.
bool videoprocessor::loadUserWatermark(rendercontext &context, const QString &path, rendertarget **target)
{
    if (!target)
        return false;
    *target = nullptr;
    rendertarget *upload = nullptr;
    if (FAILED(context.engine()->targetPool()->acquire(&upload, rendertarget::Dynamic)) || !upload)
        return false;
    const QSize box(upload->width(), upload->height());
    QImage image = context.watermarkImage();
    // A kept picture is usable when fitting it to the box changes nothing. In a 1920x1080 box
    // 1920x800 passes, while 1280x720 would grow and is read again, as happens after a change of
    // target size.
    if (image.isNull() || image.size() != image.size().scaled(box, Qt::KeepAspectRatio)) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        // The pixels are decoded only after the size check has passed; otherwise the null image
        // counts as a failed read.
        const QImage read = decodablePictureSize(reader).isValid() ? reader.read() : QImage();
        if (!read.isNull()) {
            // The kept copy is already fitted, turned over to match the bottom-up frame and
            // premultiplied, so a later call goes straight to the upload.
            image = read.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .mirrored(false, true)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            context.setWatermarkImage(image);
        }
    }
    QRect covered;
    if (image.isNull() ||
        FAILED(copyImageToView(context.engine()->device().get(), image, upload->texture(), covered, true))) {
        upload->release();
        return false;
    }
    // Marks the part of the target that the picture fills; drawWatermark takes its source area and
    // the picture's size from it.
    upload->setRect(covered);
    *target = upload;
    return true;
}

// Places a box of fixed size, moved outwards by the empty strip beside the fitted picture. For a
// 1080x1080 picture in 1920x1080 the strip is 0.0656 and the margin 0.05, so left is -0.0156 and
// the visible edge lands at 0.05, or 96 pixels. The frame's sides must not be zero.
QRectF videoprocessor::watermarkBox(const QSize &frame, const QSize &picture, int position)
{
    const double width = frame.width();
    const double height = frame.height();
    const double margin = std::trunc(width / 20.0);
    // One pixel distance becomes two fractions: 96 pixels are 0.05 of 1920 but 0.089 of 1080.
    const double marginX = margin / width;
    const double marginY = margin / height;
    const double emptyX = 0.3 * (width - picture.width()) / (2.0 * width);
    const double emptyY = 0.3 * (height - picture.height()) / (2.0 * height);
    const double left = marginX - emptyX;
    const double right = 0.7 - marginX + emptyX;
    const double top = marginY - emptyY;
    const double bottom = 0.7 - marginY + emptyY;
    // Bottom right is the starting value and stays for numbers outside 1 to 8.
    double x = right;
    double y = bottom;
    switch (position) {
    case 1:
        x = left;
        y = top;
        break;
    case 2:
        // Half of what the box leaves free, (1 - 0.3) / 2. Centring needs no correction, as the
        // empty strips are equal on both sides.
        x = 0.35;
        y = top;
        break;
    case 3:
        x = right;
        y = top;
        break;
    case 4:
        x = left;
        y = 0.35;
        break;
    case 5:
        x = 0.35;
        y = 0.35;
        break;
    case 6:
        x = right;
        y = 0.35;
        break;
    case 7:
        x = left;
        y = bottom;
        break;
    case 8:
        x = 0.35;
        y = bottom;
        break;
    default:
        break;
    }
    // The box above counts rows from the top of the upright picture; the frame is bottom-up.
    return QRectF(x, 0.7 - y, 0.3, 0.3);
}

// Fails with E_FAIL, leaving the frame as it was, when the picture cannot be loaded.
HRESULT videoprocessor::drawUserWatermark(rendercontext &context, rendertarget *frame)
{
    if (!frame)
        return E_INVALIDARG;
    rendertarget *watermark = nullptr;
    if (!loadUserWatermark(context, context.watermarkPath(), &watermark))
        return E_FAIL;
    const HRESULT hr = drawWatermark(context, watermark, frame);
    watermark->release();
    return hr;
}

HRESULT videoprocessor::drawWatermark(rendercontext &context, rendertarget *watermark, rendertarget *frame)
{
    ::render draw;
    // Neutral placement: centred, full size, not turned. The position comes from the box alone.
    draw.setPlacement(true, 0.5, 0.5, 1.0, 0.0);
    const QRectF box = watermarkBox(QSize(watermark->width(), watermark->height()), watermark->rect().size(),
                                    context.watermarkPosition());
    return draw.draw(context.engine(), watermark->shaderResourceView(), frame->renderTargetView(), false,
                     watermark->rect(), box, context.watermarkOpacity());
}
