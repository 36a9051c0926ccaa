/*
 * Reads pictures whole, in part or scaled, and works out how far their EXIF data says to turn
 * them. The readers check that the file exists, take its size from decodablePictureSize and return
 * a null image when either fails. Automatic turning is off in them, so sizes and clip rectangles
 * refer to the picture as stored; only readImageScaled turns the result itself.
 */
#include "storage/imageloading.h"

#include "foundation/picturebudget.h"

#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

namespace {

// The EXIF orientations that only mirror or flip are reported as 0: the editor rotates pictures but
// does not mirror them.
int exifRotation(QImageReader &reader)
{
    if (!reader.supportsOption(QImageIOHandler::ImageTransformation))
        return 0;
    switch (reader.transformation()) {
    case QImageIOHandler::TransformationRotate180:
        return 180;
    case QImageIOHandler::TransformationRotate90:
        return 90;
    case QImageIOHandler::TransformationRotate270:
        return 270;
    default:
        return 0;
    }
}

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// A relative rectangle from outside (a project file) may reach past the picture; only the part that
// lies inside it is read.
QRect clipWithin(const QRectF &relativeRect, const QSize &imageSize)
{
    // On an 800x600 picture, (0.5, 0.5, 1, 1) becomes (400, 300, 800, 600) and is cut to (400,
    // 300, 400, 300). A rectangle wholly outside gives an empty one, which the callers answer with
    // a null image.
    return relativeToPixelRect(relativeRect, imageSize).intersected(QRect(QPoint(0, 0), imageSize));
}

// A long thin picture scaled into a box may come out less than a pixel across: it keeps one pixel
// there, as a reader given an empty scaled size would read the picture whole.
QSize fittedAtLeastOnePixel(const QSize &size, const QSize &box, Qt::AspectRatioMode mode)
{
    // A 4000x2 picture fitted into 100x100 scales to 100x0 and is raised to 100x1.
    return size.scaled(box, mode).expandedTo(QSize(1, 1));
}

} // namespace

// 0 stands both for a picture that needs no turn and for one whose size is not valid.
int photoRotation(const QString &path)
{
    QImageReader reader(path);
    return decodablePictureSize(reader).isValid() ? exifRotation(reader) : 0;
}

QRect relativeToPixelRect(const QRectF &relativeRect, const QSize &imageSize)
{
    // Each value is cut toward zero on its own: x 0.5 and width 0.5 of 5 pixels give x 2 and width
    // 2.
    return QRect(int(relativeRect.x() * imageSize.width()), int(relativeRect.y() * imageSize.height()),
                 int(relativeRect.width() * imageSize.width()), int(relativeRect.height() * imageSize.height()));
}

QImage readImage(const QString &path, const QSize &maxSize, int *rotation)
{
    if (rotation)
        *rotation = 0;
    if (!fileExists(path))
        return QImage();
    QImageReader reader(path);
    // The turn is reported through rotation, not applied; with automatic turning on, a caller that
    // applies it would turn the picture twice.
    reader.setAutoTransform(false);
    reader.setAutoDetectImageFormat(true);
    const QSize size = decodablePictureSize(reader);
    if (!size.isValid())
        return QImage();
    if (rotation)
        *rotation = exifRotation(reader);
    // An empty maxSize means full size. A smaller picture is enlarged to fit: 100x50 in a 400x400
    // box becomes 400x200.
    const QSize target = maxSize.isEmpty() ? size : fittedAtLeastOnePixel(size, maxSize, Qt::KeepAspectRatio);
    reader.setQuality(90);
    if (!target.isEmpty())
        reader.setScaledSize(target);
    return reader.read();
}

QImage readImageRect(const QString &path, const QRectF &relativeRect)
{
    if (!fileExists(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);

    const QSize size = decodablePictureSize(reader);
    if (!size.isValid())
        return QImage();
    const QRect clip = clipWithin(relativeRect, size);
    if (clip.isEmpty())
        return QImage();
    reader.setClipRect(clip);
    reader.setQuality(100);
    return reader.read();
}

QImage readImageScaled(const QString &path, const QSize &targetSize, const QRectF &relativeRect,
                       Qt::AspectRatioMode aspectMode, QSize *fullSize)
{
    if (fullSize)
        *fullSize = QSize(0, 0);
    if (!fileExists(path))
        return QImage();
    QImageReader reader(path);
    reader.setAutoTransform(false);
    reader.setDecideFormatFromContent(true);
    const QSize size = decodablePictureSize(reader);
    if (!size.isValid())
        return QImage();
    const int rotation = exifRotation(reader);
    // Set before the clip is checked, so a rectangle outside the picture still yields the size. It
    // is the stored size, before any turn.
    if (fullSize)
        *fullSize = size;
    const QRect clip = clipWithin(relativeRect, size);
    if (clip.isEmpty())
        return QImage();
    reader.setClipRect(clip);
    // The reader clips before it scales, so the target is worked out from the clip, not from the
    // whole picture.
    const QSize scaled =
        targetSize.isEmpty() ? clip.size() : fittedAtLeastOnePixel(clip.size(), targetSize, aspectMode);
    if (!scaled.isEmpty())
        reader.setScaledSize(scaled);
    reader.setQuality(90);
    QImage image = reader.read();
    // The turn comes last, so targetSize bounds the unturned picture: 400x300 with a rotation of
    // 90 is returned as 300x400.
    if (rotation != 0 && !image.isNull())
        image = rotateImage(image, rotation, Qt::SmoothTransformation);
    return image;
}

QImage rotateImage(const QImage &image, double angleDegrees, Qt::TransformationMode mode)
{
    if (angleDegrees == 0.0)
        return image;
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    QTransform transform;
    transform.translate(centre.x(), centre.y());
    transform.rotate(angleDegrees, Qt::ZAxis);
    transform.translate(-centre.x(), -centre.y());
    // The result is sized to hold the whole turned picture, so 100x50 turned by 90 degrees becomes
    // 50x100.
    return image.transformed(transform, mode);
}
