#include "engine/compose/photocache.h"

#include "engine/poolhandover.h"
#include "storage/imageloading.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cmath>

namespace {

// A difference counts as none when it is below a 1e-12 share of the smaller value.
bool fuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

bool sameRect(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width()) &&
           fuzzyEqual(a.height(), b.height());
}

QImage readCropWithOrientation(const QString &path, const QRectF &crop, const QSize &maxSize)
{
    return readImageScaled(path, maxSize.isValid() ? maxSize : QSize(), crop, Qt::KeepAspectRatio);
}

} // namespace

photocache::photocache(int capacity, QObject *parent, CropReader reader)
    : QObject(parent)
    , m_capacity(capacity)
    , m_reader(reader ? std::move(reader) : CropReader(readCropWithOrientation))
{
}

photocache::~photocache()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobsEnded.wait(lock, [this] { return m_runningJobs == 0; });
    m_entries.clear();
    m_order.clear();
    m_sources.clear();
}

void photocache::setMaxSize(const QSize &size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_maxSize = size;
}

void photocache::setMirrorVertically(bool mirror)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_mirrorVertically = mirror;
}

QImage photocache::image(const QString &uid, const QString &path, const QRectF &crop, bool asynchronous)
{
    bool known = false;
    bool cropChanged = false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto entry = m_entries.constFind(uid);
        known = entry != m_entries.cend();
        cropChanged = known && !sameRect(entry->crop, crop);
    }
    if (!known) {
        if (!registerClip(uid, path, crop))
            return QImage();
        request(uid, crop, !asynchronous);
    } else if (cropChanged) {
        request(uid, crop, !asynchronous);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto entry = m_entries.constFind(uid);
    if (entry == m_entries.cend())
        return QImage();
    if (!m_order.isEmpty() && m_order.first() != uid) {
        m_order.removeOne(uid);
        m_order.prepend(uid);
    }
    return entry->image;
}

QImage photocache::sourceImage(const QString &uid, int *rotation) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto entry = m_entries.constFind(uid);
    if (entry == m_entries.cend())
        return QImage();
    if (rotation)
        *rotation = entry->source->rotation;
    return entry->source->image;
}

int photocache::clipCount() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_entries.size();
}

int photocache::sourceCount() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_sources.size();
}

bool photocache::registerClip(const QString &uid, const QString &path, const QRectF &crop)
{
    QSize maxSize;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_entries.contains(uid))
            return false;
        maxSize = m_maxSize;
    }
    // Decoded outside the lock: the composing thread must not wait for another clip's file.
    std::shared_ptr<PhotoSource> decoded;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        decoded = m_sources.value(path);
    }
    if (!decoded) {
        int rotation = 0;
        QImage image = readImage(path, maxSize.isValid() ? maxSize : QSize(), &rotation);
        if (image.isNull())
            return false;
        decoded = std::make_shared<PhotoSource>();
        decoded->path = path;
        decoded->image = prepared(std::move(image));
        decoded->rotation = rotation;
    }

    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_entries.contains(uid))
        return false;
    // Another clip of the same file may have decoded it meanwhile: one copy is kept.
    std::shared_ptr<PhotoSource> &source = m_sources[path];
    if (!source)
        source = decoded;
    PhotoEntry entry;
    entry.source = source;
    ++source->useCount;
    cutLocked(entry, crop);
    m_entries.insert(uid, entry);
    m_order.prepend(uid);
    while (m_order.size() >= m_capacity && !m_order.isEmpty())
        removeLocked(m_order.last());
    return true;
}

void photocache::removeLocked(const QString &uid)
{
    const auto entry = m_entries.find(uid);
    if (entry != m_entries.end()) {
        if (--entry->source->useCount <= 0)
            m_sources.remove(entry->source->path);
        m_entries.erase(entry);
    }
    m_order.removeOne(uid);
}

// The coarse picture: the crop cut from the reduced photo. Crop rows count from the bottom of the
// stored image, which is the top of the photo once the image is mirrored for upload.
void photocache::cutLocked(PhotoEntry &entry, const QRectF &crop)
{
    const QImage &source = entry.source->image;
    const double width = source.width();
    const double height = source.height();
    const int h = int(std::lround(crop.height() * height));
    const QRect rect(int(std::lround(crop.x() * width)), int(std::lround(height * (1.0 - crop.y()) - h)),
                     int(std::lround(crop.width() * width)), h);
    QImage cut = source.copy(rect);
    if (entry.source->rotation != 0)
        cut = rotateImage(cut, -entry.source->rotation, Qt::FastTransformation);
    entry.image = cut;
    entry.crop = crop;
}

void photocache::request(const QString &uid, const QRectF &crop, bool synchronous)
{
    QString path;
    int rotation = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto entry = m_entries.find(uid);
        if (entry == m_entries.end() || (entry->loading && !synchronous))
            return;
        if (!synchronous && !sameRect(entry->crop, crop))
            cutLocked(*entry, crop);
        entry->crop = crop;
        path = entry->source->path;
        rotation = entry->source->rotation;
        if (!synchronous)
            ++m_runningJobs;
    }
    if (!synchronous) {
        const auto handOver = PoolHandOver::starting();
        // kv-thread-owner: every job is counted, and the destructor waits for the count to reach 0.
        QThreadPool::globalInstance()->start([this, uid] {
            PoolHandOver::arrived();
            load(uid);
            jobEnded();
        });
        return;
    }
    const QImage sharp = readSharp(path, crop, rotation);
    if (sharp.isNull())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto entry = m_entries.find(uid);
    if (entry != m_entries.end())
        entry->image = sharp;
}

void photocache::load(const QString &uid)
{
    for (;;) {
        QString path;
        QRectF crop;
        int rotation = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto entry = m_entries.find(uid);
            if (entry == m_entries.end())
                return;
            path = entry->source->path;
            crop = entry->crop;
            rotation = entry->source->rotation;
            entry->loading = true;
        }
        const QImage sharp = readSharp(path, crop, rotation);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto entry = m_entries.find(uid);
            if (entry == m_entries.end())
                return;
            if (sharp.isNull()) {
                // The coarse picture stays; the mark goes, so that a later request may try again.
                entry->loading = false;
                return;
            }
            if (!sameRect(entry->crop, crop))
                continue;
            entry->image = sharp;
            entry->loading = false;
        }
        emit imageUpdated(uid);
        return;
    }
}

void photocache::jobEnded()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (--m_runningJobs == 0)
        m_jobsEnded.notify_all();
}

// The sharp picture of a crop, made the way the coarse cut is: the stored pixels, mirrored for
// upload, then turned by minus the orientation.
QImage photocache::readSharp(const QString &path, const QRectF &crop, int rotation) const
{
    QSize maxSize;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        maxSize = m_maxSize;
    }
    // The cut counts rows from the bottom of the stored image; unmirrored, that is the photo's bottom.
    const QRectF stored =
        m_mirrorVertically ? crop : QRectF(crop.x(), 1.0 - crop.y() - crop.height(), crop.width(), crop.height());
    QImage image = m_reader(path, stored, maxSize);
    if (image.isNull())
        return image;
    // The reader turned the picture upright; back to the stored pixels first.
    if (rotation != 0)
        image = rotateImage(image, -rotation, Qt::FastTransformation);
    image = prepared(std::move(image));
    if (rotation != 0)
        image = rotateImage(image, -rotation, Qt::FastTransformation);
    return image;
}

// m_mirrorVertically is set before the first image and only read afterwards.
QImage photocache::prepared(QImage image) const
{
    if (image.bytesPerLine() != 4 * image.width())
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return m_mirrorVertically ? image.mirrored(false, true) : image;
}
