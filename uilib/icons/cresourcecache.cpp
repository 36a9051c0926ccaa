/*
 * Keeps pixmaps in a QCache under small numbered keys, with a string map in front that leads from
 * the caller's text to the key. The string map, the cache and the cached item share one key's
 * data, so deleting an item makes the key invalid for all of them and frees its number. Stale
 * strings stay in the map until find() meets them or insert() replaces them.
 */
#include "uilib/icons/cresourcecache.h"

#include <QCache>
#include <QHash>

#include <algorithm>
#include <memory>

namespace {
constexpr int kInitialLimitKb = 10240;
}

class CResourceCacheItem;

// The cost-limited cache itself, and the free list of key numbers: slot i of the key array holds the
// next free index after i, so numbers of deleted items are handed out again.
class CResourceCacheBase : public QObject, public QCache<CResourceCache::Key, CResourceCacheItem>
{
public:
    explicit CResourceCacheBase(QObject *parent)
        : QObject(parent)
        , QCache<CResourceCache::Key, CResourceCacheItem>(kInitialLimitKb)
    {
    }
    // Items call releaseKey() when deleted, so they must go while the key array still exists; the
    // QCache destructor would run too late.
    ~CResourceCacheBase() override { clearAll(); }

    CResourceCache::Key createKey();
    void releaseKey(const CResourceCache::Key &key);
    void clearAll();

    QHash<QString, CResourceCache::Key> stringMap;

private:
    std::unique_ptr<int[]> m_keyArray;
    int m_keyArraySize = 0;
    // Equals m_keyArraySize when no slot is free.
    int m_firstFree = 0;
};

// The cached copy of a pixmap; deleting it (eviction, replacement, clearing) frees its key number.
class CResourceCacheItem : public QPixmap
{
public:
    CResourceCacheItem(const QPixmap &pixmap, CResourceCacheBase *base, const CResourceCache::Key &key)
        : QPixmap(pixmap)
        , m_base(base)
        , m_key(key)
    {
    }
    ~CResourceCacheItem() { m_base->releaseKey(m_key); }

private:
    CResourceCacheBase *m_base;
    CResourceCache::Key m_key;
};

CResourceCache::Key::Key(int number)
    : m_data(QSharedPointer<Data>::create())
{
    m_data->valid = true;
    m_data->number = number;
}

void CResourceCache::Key::invalidate() const
{
    if (m_data)
        m_data->valid = false;
}

// Unlike invalidate(), this zeroes the number, so releasing a key twice cannot put its slot on the
// free list twice.
void CResourceCache::Key::release() const
{
    if (m_data) {
        m_data->valid = false;
        m_data->number = 0;
    }
}

uint qHash(const CResourceCache::Key &key, uint seed)
{
    return ::qHash(key.number(), seed);
}

CResourceCache::Key CResourceCacheBase::createKey()
{
    // Growing from 2 to 4 slots stores 3 and 4 in slots 2 and 3; the 4 equals the new size and so
    // ends the list. Key numbers are index + 1, since 0 means no key.
    if (m_firstFree == m_keyArraySize) {
        const int newSize = m_keyArraySize == 0 ? 2 : m_keyArraySize * 2;
        std::unique_ptr<int[]> grown(new int[newSize]);
        std::copy(m_keyArray.get(), m_keyArray.get() + m_keyArraySize, grown.get());
        for (int i = m_keyArraySize; i < newSize; ++i)
            grown[i] = i + 1;
        m_keyArray = std::move(grown);
        m_keyArraySize = newSize;
    }
    const int index = m_firstFree;
    m_firstFree = m_keyArray[index];
    return CResourceCache::Key(index + 1);
}

void CResourceCacheBase::releaseKey(const CResourceCache::Key &key)
{
    const int n = key.number();
    if (n > 0 && n <= m_keyArraySize) {
        m_keyArray[n - 1] = m_firstFree;
        m_firstFree = n - 1;
        key.release();
    }
}

void CResourceCacheBase::clearAll()
{
    // With the array size at 0, the releaseKey() calls from the deleted items do nothing, and
    // numbering restarts at 1.
    m_keyArray.reset();
    m_keyArraySize = 0;
    m_firstFree = 0;
    const QList<CResourceCache::Key> cached = keys();
    for (const CResourceCache::Key &key : cached)
        key.invalidate();
    QCache<CResourceCache::Key, CResourceCacheItem>::clear();
}

CResourceCache::CResourceCache(QObject *parent)
    : QObject(parent)
    , m_base(new CResourceCacheBase(this))
{
}

CResourceCache::~CResourceCache() = default;

int CResourceCache::costOf(const QPixmap &pixmap)
{
    // Width times height times depth is in bits, and 8192 bits are one kilobyte: 64 by 64 at 32
    // bits costs 16. The 64-bit product avoids overflow before the clamp.
    const qint64 cost = qint64(pixmap.width()) * pixmap.height() * pixmap.depth() / 8192;
    return static_cast<int>(std::clamp<qint64>(cost, 1, 2147483647));
}

bool CResourceCache::insert(const QString &key, const QPixmap &pixmap)
{
    const int cost = costOf(pixmap);
    const auto old = m_base->stringMap.constFind(key);
    if (old != m_base->stringMap.constEnd())
        m_base->remove(old.value());
    const Key cacheKey = m_base->createKey();
    m_base->stringMap.insert(key, cacheKey);
    // QCache owns the item and deletes it at once if its cost exceeds the limit, so the string
    // entry must go too.
    const bool inserted = m_base->QCache::insert(cacheKey, new CResourceCacheItem(pixmap, m_base, cacheKey), cost);
    if (!inserted)
        m_base->stringMap.remove(key);
    return inserted;
}

bool CResourceCache::find(const QString &key, QPixmap *pixmap)
{
    const auto it = m_base->stringMap.constFind(key);
    if (it == m_base->stringMap.constEnd())
        return false;
    if (!it.value().isValid()) {
        m_base->stringMap.remove(key);
        return false;
    }
    // object() also marks the item as recently used.
    const CResourceCacheItem *item = m_base->object(it.value());
    if (!item) {
        m_base->stringMap.remove(key);
        return false;
    }
    if (pixmap)
        *pixmap = *item;
    return true;
}

void CResourceCache::clear()
{
    m_base->clearAll();
}

void CResourceCache::setCacheLimit(int megabytes)
{
    m_base->setMaxCost(megabytes << 10);
}
