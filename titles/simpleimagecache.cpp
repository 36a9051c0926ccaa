/*
 * Stores images by key and drops the least recently used one when a new key needs room. m_images
 * holds the pictures and m_order the same keys, latest use first, so insert(), remove() and
 * clear() change both under one lock. A refused insert() leaves the order alone.
 */
#include "titles/simpleimagecache.h"

#include "document/annotatedlocker.h"

simpleimagecache::simpleimagecache(int capacity, QObject *parent)
    : QObject(parent)
    , m_capacity(std::max(1, capacity))
{
}

bool simpleimagecache::insert(const QString &key, const QImage &image)
{
    AnnotatedLocker locker(m_mutex);
    if (m_images.contains(key))
        return false;
    // Runs before the new key goes in, so the count never passes m_capacity; the constructor's
    // minimum of 1 means last() has a key to read.
    while (m_order.size() >= m_capacity) {
        m_images.remove(m_order.last());
        m_order.removeLast();
    }
    // A deep copy: QImage shares pixels implicitly, and the caller may paint into its image later.
    m_images.insert(key, image.copy());
    m_order.prepend(key);
    return true;
}

const QImage &simpleimagecache::get(const QString &key)
{
    // Static, so the reference returned for an unknown key outlives the call.
    static const QImage none;
    AnnotatedLocker locker(m_mutex);
    auto it = m_images.constFind(key);
    if (it == m_images.constEnd())
        return none;
    // Reordering touches m_order alone, so the iterator into m_images stays valid.
    if (!m_order.isEmpty() && m_order.first() != key) {
        m_order.removeOne(key);
        m_order.prepend(key);
    }
    return it.value();
}

bool simpleimagecache::contains(const QString &key) const
{
    AnnotatedLocker locker(m_mutex);
    return m_images.contains(key);
}

bool simpleimagecache::remove(const QString &key)
{
    AnnotatedLocker locker(m_mutex);
    if (!m_images.remove(key))
        return false;
    m_order.removeOne(key);
    return true;
}

void simpleimagecache::clear()
{
    AnnotatedLocker locker(m_mutex);
    m_images.clear();
    m_order.clear();
}

int simpleimagecache::count() const
{
    AnnotatedLocker locker(m_mutex);
    return m_images.size();
}

QVector<QString> simpleimagecache::keys() const
{
    AnnotatedLocker locker(m_mutex);
    return m_order;
}
