/*
 * Passes crop pictures from the thread that renders them to the one that shows them. renderNow()
 * replaces a single current image, while record() queues pictures tagged with position and clip.
 * videoPixmap() prefers a matching record over the current image, cuts and orients it, and caches
 * the pixmap. m_updated links the two sides: a new source sets it, and the next videoPixmap() call
 * consumes it.
 */
#include "engine/cropsourcestore.h"

#include "engine/iscenecomposer.h"
#include "storage/imageloading.h"

#include <limits>

namespace {
constexpr qint64 NotSet = std::numeric_limits<qint64>::min();

// QImage leaves new pixels uninitialised, so the fill is what makes the untouched parts
// transparent.
QImage frameImage(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}
} // namespace

bool cropsourcestore::renderNow(ISceneComposer &composer, playbackscene &scene, const QSize &frameSize)
{
    // Composed before the lock is taken, so a slow render does not hold up videoPixmap(). On
    // failure the previous image stays.
    QImage picture = frameImage(frameSize);
    if (!composer.composeCropSource(scene, picture))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_image = picture;
    m_updated = true;
    return true;
}

bool cropsourcestore::record(ISceneComposer &composer, playbackscene &scene, const QSize &size, qint64 position,
                             const QString &focusClipUuid)
{
    QImage picture;
    {
        // Reuse the oldest record's picture once the store is full; a failed render then loses that
        // record too, which is the price of a bounded store.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_records.size() >= MaxRecords) {
            picture = m_records.takeFirst().image;
            if (picture.size() != size)
                picture = QImage();
        }
    }
    if (picture.isNull())
        picture = frameImage(size);
    if (!composer.composeCropSource(scene, picture))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    // With one recording thread the count stays at MaxRecords: at 30 the oldest is taken out
    // first, leaving 29, and this append makes 30 again.
    m_records.append({position, focusClipUuid, picture});
    return true;
}

void cropsourcestore::clearRecords()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.clear();
}

void cropsourcestore::clearImage()
{
    std::lock_guard<std::mutex> lock(m_lock);
    // m_updated is left alone, so videoPixmap() goes on returning its last pixmap until a new
    // source arrives.
    m_image = QImage();
}

int cropsourcestore::recordCount() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}

QPixmap cropsourcestore::videoPixmap(const Request &request)
{
    std::lock_guard<std::mutex> lock(m_lock);
    QImage picture = m_image;
    const qint64 t = request.presentedPosition;
    // A position already served from a record is not searched again; the cached pixmap answers it.
    const bool positionChanged = t == NotSet || !m_lastRecordPositionSet || t != m_lastRecordPosition;
    if (!request.scrubbing && positionChanged) {
        for (const Record &record : qAsConst(m_records)) {
            if (t == NotSet || record.clipUuid != request.clipUuid)
                continue;
            // Half-open range: with a record at 1000 and a period of 400, 1000 to 1399 match and
            // 1400 belongs to the next frame.
            if (t >= record.position && t < record.position + request.framePeriod) {
                picture = record.image;
                m_lastRecordPosition = t;
                m_lastRecordPositionSet = true;
                m_updated = true;
                break;
            }
        }
    }
    if (m_updated) {
        m_updated = false;
        const QRect cut = sourceRect(request.frameSize, request.requestedSize, request.rotateFlip.angle);
        m_pixmap = QPixmap::fromImage(orient(picture.copy(cut), request.rotateFlip));
    }
    return m_pixmap;
}

QRect cropsourcestore::sourceRect(const QSize &frameSize, const QSize &requestedSize, int angleDegrees)
{
    QSize wanted = requestedSize;
    if (angleDegrees % 180 != 0)
        wanted.transpose();
    // A 200x400 request at 90 degrees becomes 400x200, which fits a 1920x1080 frame as 1920x960,
    // placed at (0, 60).
    const QSize fitted = wanted.scaled(frameSize, Qt::KeepAspectRatio);
    // Centred by the free margins, not by QRect::moveCenter: an integer rectangle's centre lies half a
    // pixel left of the true one, which would cut one column and row beyond the frame.
    return QRect(QPoint((frameSize.width() - fitted.width()) / 2, (frameSize.height() - fitted.height()) / 2), fitted);
}

QImage cropsourcestore::orient(const QImage &picture, const ClipProperties::RotateFlipStruct &rotateFlip)
{
    QImage result = rotateFlip.angle != 0 ? rotateImage(picture, rotateFlip.angle, Qt::SmoothTransformation) : picture;
    if (rotateFlip.hFlip || rotateFlip.vFlip)
        result = result.mirrored(rotateFlip.hFlip, rotateFlip.vFlip);
    return result;
}
