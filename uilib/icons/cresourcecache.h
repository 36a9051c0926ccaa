#pragma once

#include <QObject>
#include <QPixmap>
#include <QSharedPointer>
#include <QString>

class CResourceCacheBase;

// Rendered pixmaps by string key, with a total cost limit (kilobytes of pixel data at the pixmaps'
// nominal depth) and least-recently-used eviction. Each owner keeps its own cache with its own limit.
// GUI thread only.
class CResourceCache : public QObject
{
public:
    // A key number shared by the string map and the cached item; it reads as invalid once the item is
    // gone, so a stale string is recognised on lookup.
    class Key
    {
    public:
        struct Data
        {
            bool valid = false;
            int number = 0;
        };

        Key() = default;
        explicit Key(int number);
        bool isValid() const { return m_data && m_data->valid; }
        int number() const { return m_data ? m_data->number : 0; }
        void invalidate() const;
        void release() const;
        bool operator==(const Key &other) const { return m_data == other.m_data; }

    private:
        QSharedPointer<Data> m_data;
    };

    explicit CResourceCache(QObject *parent = nullptr);
    ~CResourceCache() override;

    bool insert(const QString &key, const QPixmap &pixmap);
    bool find(const QString &key, QPixmap *pixmap = nullptr);
    void clear();
    void setCacheLimit(int megabytes);

    // The cost the cache counts for a pixmap, in kilobytes (at least 1).
    static int costOf(const QPixmap &pixmap);

private:
    CResourceCacheBase *m_base = nullptr;
};

uint qHash(const CResourceCache::Key &key, uint seed = 0);
