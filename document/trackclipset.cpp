/*
 * Keeps a set of uuids in a flat hash table whose capacity is a power of two. Insertion makes room
 * first, then probes; removal closes the gap it leaves, so a probe can stop at the first free
 * entry.
 */
#include "document/trackclipset.h"
#include "foundation/sametext.h"

#include <QtGlobal>

#include <algorithm>

void TrackClipSet::reserve(int count)
{
    // Room for `count` more than the set holds, the entries at most three quarters full.
    const size_t wanted = size_t(m_size + count) * 4 / 3 + 1;
    // With 16 entries, 11 uuids fit; a twelfth wants 12 * 4 / 3 + 1 = 17 and doubles the table to
    // 32.
    if (wanted <= m_entries.size())
        return;
    size_t capacity = std::max<size_t>(16, m_entries.size());
    while (capacity < wanted)
        capacity *= 2;
    rehash(capacity);
}

size_t TrackClipSet::home(uint hash) const
{
    // The top bits of the product are the index: 16 entries give a shift of 60 and results 0 to
    // 15. The table must not be empty, as a shift by 64 is undefined.
    return size_t((quint64(hash) * Q_UINT64_C(0x9E3779B97F4A7C15)) >> m_shift);
}

size_t TrackClipSet::probe(const QString &uuid, uint hash) const
{
    const size_t mask = m_entries.size() - 1;
    size_t at = home(hash);
    // Ends only because reserve() leaves a free entry.
    for (;; at = (at + 1) & mask) {
        const Entry &entry = m_entries[at];
        if (entry.uuid.isNull() || (entry.hash == hash && sameText(entry.uuid, uuid)))
            return at;
    }
}

void TrackClipSet::prefetch(uint hash) const
{
    if (!m_entries.empty())
        __builtin_prefetch(&m_entries[home(hash)]);
}

void TrackClipSet::insert(const QString &uuid, uint hash)
{
    // A null uuid marks a free entry; no clip has one.
    if (uuid.isNull())
        return;
    // Must precede the probe, since a rehash moves the entries.
    reserve(1);
    Entry &entry = m_entries[probe(uuid, hash)];
    if (!entry.uuid.isNull())
        return;
    entry.uuid = uuid;
    entry.hash = hash;
    ++m_size;
}

void TrackClipSet::remove(const QString &uuid)
{
    if (m_size == 0)
        return;
    const uint hash = qHash(uuid);
    size_t hole = probe(uuid, hash);
    if (m_entries[hole].uuid.isNull())
        return;
    const size_t mask = m_entries.size() - 1;
    // With the hole at 3, an entry at 5 whose home is 4 stays (1 < 2); one whose home is 2 moves
    // (3 >= 2).
    for (size_t at = (hole + 1) & mask; !m_entries[at].uuid.isNull(); at = (at + 1) & mask) {
        // An entry may fill the hole when the hole lies between its home and where it stands.
        if (((at - home(m_entries[at].hash)) & mask) >= ((at - hole) & mask)) {
            m_entries[hole] = std::move(m_entries[at]);
            hole = at;
        }
    }
    m_entries[hole] = Entry();
    --m_size;
}

QStringList TrackClipSet::values() const
{
    QStringList values;
    values.reserve(m_size);
    for (const Entry &entry : m_entries) {
        if (!entry.uuid.isNull())
            values.append(entry.uuid);
    }
    return values;
}

void TrackClipSet::rehash(size_t capacity)
{
    std::vector<Entry> old(capacity);
    old.swap(m_entries);
    // Set before home() is called below, which depends on it.
    m_shift = 64 - int(qCountTrailingZeroBits(quint64(capacity)));
    const size_t mask = capacity - 1;
    for (Entry &entry : old) {
        if (entry.uuid.isNull())
            continue;
        size_t at = home(entry.hash);
        while (!m_entries[at].uuid.isNull())
            at = (at + 1) & mask;
        m_entries[at] = std::move(entry);
    }
}
