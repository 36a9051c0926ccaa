/*
 * Computes normalised crop rectangles for a wanted aspect ratio and, in the other direction, works
 * out from a clip's properties which preset its framing amounts to. cropRectForPreset works in
 * displayed pixels and hands its result to rotateRect to return to the stored orientation.
 * cropState calls cropRectForPreset again and compares the answer with the stored crop, so a
 * change to that arithmetic also changes which stored crops are recognised as RemoveBlackBars.
 */
#include "document/croplogic.h"

#include "document/docclip.h"
#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/enumstream.h"
#include "foundation/propertykeys.h"

#include <QTransform>

#include <cmath>

QDataStream &operator<<(QDataStream &stream, CropLogic::CropPreset value)
{
    return EnumStream::write(stream, value);
}

QDataStream &operator>>(QDataStream &stream, CropLogic::CropPreset &value)
{
    return EnumStream::read(stream, value);
}

namespace {

// Ratios this close to zero (or below it) describe no frame at all.
bool isUsableAspect(double aspectRatio)
{
    // NaN fails the first comparison, so it is rejected as well.
    return std::abs(aspectRatio) > 1e-12 && aspectRatio >= 0.0;
}

// Maps a rectangle rotated by a right angle about the origin back into the unit square.
QRectF rotatedIntoUnitSquare(const QRectF &rect, int degrees)
{
    // Turning about the origin moves the unit square off itself, and the offset brings it back. At
    // 90 degrees (x, y) becomes (-y, x), so the left half (0, 0, 0.5, 1) lands on x from -1 to 0
    // and, moved by 1, becomes the top half (0, 0, 1, 0.5).
    QPointF offset;
    switch (degrees) {
    case 90:
        offset = QPointF(1, 0);
        break;
    case 180:
        offset = QPointF(1, 1);
        break;
    case 270:
        offset = QPointF(0, 1);
        break;
    default:
        return QRectF(0, 0, 1, 1);
    }
    QTransform rotation;
    rotation.rotate(degrees);
    return rotation.mapRect(rect).translated(offset);
}

int normalisedAngle(int angle)
{
    // The remainder keeps the sign of the angle, hence the added turn: -90 gives 270, and 450
    // gives 90.
    return ((angle % 360) + 360) % 360;
}

} // namespace

bool fuzzyCompareRects(const QRectF &a, const QRectF &b)
{
    return qFuzzyCompare(a.x(), b.x()) && qFuzzyCompare(a.y(), b.y()) && qFuzzyCompare(a.width(), b.width()) &&
           qFuzzyCompare(a.height(), b.height());
}

QSizeF CropLogic::shrinkToFit(const QSizeF &size, const QSizeF &bound)
{
    if (size.width() <= bound.width() && size.height() <= bound.height())
        return size;
    return size.scaled(bound, Qt::KeepAspectRatio);
}

QRectF CropLogic::cropRectForPreset(const QRectF &rect, double aspectRatio, const QSize &sourceSize, int totalAngle)
{
    if (!isUsableAspect(aspectRatio) || sourceSize.isEmpty())
        return rect;
    QSizeF displayed(sourceSize);
    if (totalAngle % 180 != 0)
        displayed.transpose();
    const double w = displayed.width();
    const double h = displayed.height();

    const QRectF pixels(QPointF(rect.left() * w, rect.top() * h), QPointF(rect.right() * w, rect.bottom() * h));
    const double pixelAspect = pixels.width() / pixels.height();
    // Grows the short side until the ratio fits, so rect stays covered unless the shrinking below
    // cuts it. For the unit rectangle of a 1920x1080 picture and ratio 1, this gives 1920x1920,
    // shrunk to 1080x1080; centred, its left edge is 420, which normalises to x 0.21875 and width
    // 0.5625.
    QSizeF size = pixelAspect >= aspectRatio ? QSizeF(pixels.width(), pixels.width() / aspectRatio)
                                             : QSizeF(pixels.height() * aspectRatio, pixels.height());
    size = shrinkToFit(size, displayed);

    QRectF crop(QPointF(), size);
    crop.moveCenter(pixels.center());
    // The crop is no larger than the picture by now, so pushing it in from one edge does not push
    // it out past the opposite one.
    if (crop.left() < 0)
        crop.moveLeft(0);
    if (crop.top() < 0)
        crop.moveTop(0);
    if (crop.right() > w)
        crop.moveRight(w);
    if (crop.bottom() > h)
        crop.moveBottom(h);

    QRectF normalised(crop.x() / w, crop.y() / h, crop.width() / w, crop.height() / h);
    // The pixels were those of the turned picture, so the turn is undone here.
    rotateRect(normalised, totalAngle, true);
    return normalised;
}

void CropLogic::rotateRect(QRectF &rect, int angle, bool negate)
{
    const int degrees = normalisedAngle(negate ? -angle : angle);
    if (degrees == 0)
        return;
    rect = rotatedIntoUnitSquare(rect, degrees);
}

void CropLogic::flipRect(QRectF &rect, bool horizontal, bool vertical, bool inverse)
{
    if (!horizontal && !vertical)
        return;
    QTransform flip;
    // Shifts first and mirrors second, so x becomes 1 - x: a span from 0.2 to 0.5 becomes 0.5 to
    // 0.8.
    if (horizontal)
        flip *= QTransform::fromTranslate(-1, 0) * QTransform::fromScale(-1, 1);
    if (vertical)
        flip *= QTransform::fromTranslate(0, -1) * QTransform::fromScale(1, -1);
    // Each mirroring undoes itself and the two can be swapped, so the inverse sends a rectangle to
    // the same place, rounding aside.
    if (inverse)
        flip = flip.inverted();
    rect = flip.mapRect(rect);
}

CropLogic::CropState CropLogic::cropState(const QSharedPointer<DocClip> &clip, double frameAspectRatio)
{
    CropState state;
    if (!clip || !isUsableAspect(frameAspectRatio))
        return state;
    // An animated picture is shown whole; its framing is not offered.
    if (clip->type() == Enums::PhotoClip && clip->imageAnimationSupport())
        return state;

    const QVariantHash properties = clip->properties();
    const auto strategy = properties.constFind(PropertyKeys::FrameScaleStrategy);
    // Without a stored strategy the default Fit stays, which leads to one of the bar presets
    // below.
    if (strategy != properties.cend())
        state.frameScaleStrategy = static_cast<Enums::FrameScaleStrategy>(strategy->toInt());
    state.cropRect = properties.value(PropertyKeys::CropRect).toRectF();
    state.blurBackground = properties.value(PropertyKeys::BlurBackground, true).toBool();
    state.rotateFlip = properties.value(PropertyKeys::RotateFlip).value<ClipProperties::RotateFlipStruct>();
    state.imageSize = clip->imageSize();
    state.rotation = clip->rotation();

    // The clip's own turn and the source file's rotation add up; together they decide whether the
    // sides swap.
    const int totalAngle = state.rotateFlip.angle + state.rotation;
    QSizeF displayed(state.imageSize);
    if (totalAngle % 180 != 0)
        displayed.transpose();
    state.sourceAspect = displayed.height() > 0 ? displayed.width() / displayed.height() : 0.0;

    const CropPreset bars = state.blurBackground ? BlurredBars : BlackBars;
    // The order matters: Fit wins over any stored crop, and an empty or full crop counts as bars.
    // When the picture already has the frame's shape, the crop that removes bars is the full
    // rectangle, so it is reported as bars too.
    if (state.frameScaleStrategy == Enums::Fit)
        state.preset = bars;
    else if (state.cropRect.isEmpty() || fuzzyCompareRects(state.cropRect, QRectF(0, 0, 1, 1)))
        state.preset = bars;
    else if (fuzzyCompareRects(state.cropRect,
                               cropRectForPreset(QRectF(0, 0, 1, 1), frameAspectRatio, state.imageSize, totalAngle)))
        state.preset = RemoveBlackBars;
    else
        state.preset = Custom;
    return state;
}

CropLogic::CropState CropLogic::cropStateOfClip(Document *document, const QString &clipUuid)
{
    if (!document)
        return CropState();
    const DocClipPtr clip = document->clip(clipUuid);
    if (!clip || !isCroppableClipType(clip->type()))
        return CropState();
    return cropState(clip, document->aspectRatio());
}
