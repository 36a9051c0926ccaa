#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The uuids of a track's clips, in one array of entries (open addressing, linear probing, each
// entry with its uuid's hash): adding one allocates nothing and finding one reads one run of
// entries, where a set of nodes read a bucket and a node and made a node for each. Taking one out
// moves the later entries of its run back into the hole. The order of values() is unspecified.
class TrackClipSet
{
public:
    void reserve(int count);
    void insert(const QString &uuid) { insert(uuid, qHash(uuid)); }
    // The same with the uuid's qHash() worked out by the caller.
    void insert(const QString &uuid, uint hash);
    // Asks the memory for where a uuid of that hash would go, for an insert soon after.
    void prefetch(uint hash) const;
    void remove(const QString &uuid);
    bool isEmpty() const { return m_size == 0; }
    QStringList values() const;

private:
    struct Entry
    {
        QString uuid; // null when free
        uint hash = 0;
    };
    size_t home(uint hash) const;
    // The entry holding the uuid, or the free entry that ends its run.
    size_t probe(const QString &uuid, uint hash) const;
    void rehash(size_t capacity);

    std::vector<Entry> m_entries;
    int m_size = 0;
    int m_shift = 64;
};
