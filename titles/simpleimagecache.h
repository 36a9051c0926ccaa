#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>

// A few images under string keys, forgetting the least recently used one when full. The text layer
// keeps rendered titles and preset textures here so that a still title is drawn once, not per frame.
//
// Threads: every member is guarded by m_mutex, so any thread may call any operation. The reference
// returned by get() points into the cache and is valid only until the next operation that changes
// the cache; copy the image before letting another thread in.
class simpleimagecache : public QObject
{
    Q_OBJECT
public:
    explicit simpleimagecache(int capacity, QObject *parent = nullptr);

    // False when the key is already cached (the cached image is kept). Stores a deep copy, so the
    // caller may change its image afterwards.
    bool insert(const QString &key, const QImage &image);
    // The cached image, now the most recently used; a null image (cache unchanged) for an unknown key.
    const QImage &get(const QString &key);
    // Does not count as a use.
    bool contains(const QString &key) const;
    bool remove(const QString &key);
    void clear();

    int capacity() const { return m_capacity; }
    int count() const;
    // Keys from most to least recently used.
    QVector<QString> keys() const;

private:
    int m_capacity = 1;
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
    QVector<QString> m_order;
};
