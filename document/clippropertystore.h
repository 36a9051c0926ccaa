#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

// The property values of one clip. A project holds tens of thousands of clips with twenty-odd
// properties each; a hash would allocate a node per property and free them one by one when the
// project closes. Every clip key the project file knows has a fixed slot number instead, and a clip
// keeps its values in one array of (slot, value) pairs in the order of their slots; a key outside
// that table (a newer file's) goes to a small hash of its own. It behaves as a QHash<QString,
// QVariant>: a key is present or not, and a present key may hold an invalid value.
//
// A slot's place in the array is the count of present slots below it (the mask's bits), so a read
// goes straight to its entry: a ripple reads a few properties of every later clip, and a search of
// the array from its start would read most of its cache lines for each (a miss each at 10,000 clips).
class ClipPropertyStore
{
public:
    using PropertyHash = QHash<QString, QVariant>;

    ClipPropertyStore() = default;
    explicit ClipPropertyStore(const PropertyHash &hash);

    // At most this many known keys, one bit each in a mask.
    static constexpr int MaxSlots = 64;
    // The slot of a known clip key, -1 for any other key.
    static int slotOf(const QString &key);
    static int slotOf(QLatin1String key);
    // The text of a slot's key, one string shared by every clip.
    static const QString &keyOfSlot(int slot);
    // The shared text of a known key, so that a caller setting thousands makes no string for each;
    // any other key as a string of its own.
    static QString keyText(QLatin1String key);
    // How many slots there are: 0 .. slotCount() - 1.
    static int slotCount();

    void reserve(int count) { m_known.reserve(size_t(count)); }
    int size() const { return int(m_known.size()) + m_others.size(); }
    bool isEmpty() const { return size() == 0; }

    // The QLatin1String forms look the known keys up without making a QString of them.
    bool contains(const QString &key) const { return find(key) != nullptr; }
    bool contains(QLatin1String key) const { return find(key) != nullptr; }
    bool containsSlot(int slot) const { return (m_present & bitOf(slot)) != 0; }
    // The value held under the key; an invalid value when there is none.
    QVariant value(const QString &key) const;
    QVariant value(QLatin1String key) const;
    QVariant valueOfSlot(int slot) const;
    // The value held in a slot, in place; null when the slot is not present.
    const QVariant *atSlot(int slot) const { return findSlot(slot); }
    QVariant *atSlot(int slot) { return findSlot(slot); }
    // Null when the key is not present.
    const QVariant *find(const QString &key) const;
    const QVariant *find(QLatin1String key) const;

    void insert(const QString &key, const QVariant &value);
    // The same for a key constant: a known key's slot found without making a string of the key.
    void insert(QLatin1String key, const QVariant &value);
    // For a slot that is not present yet (a reader filling a fresh store), in any order of slots.
    void appendSlot(int slot, QVariant value)
    {
        m_known.insert(m_known.begin() + placeOf(slot), Entry{slot, std::move(value)});
        m_present |= bitOf(slot);
    }
    void remove(const QString &key);
    void remove(QLatin1String key);
    // Adds every property of the other store that this one does not hold.
    void addMissing(const ClipPropertyStore &other);

    PropertyHash toHash() const;

    // Asks the processor for the lines of the first entries (the leading slots), without reading
    // them: a hint for a pass that reads them soon.
    void prefetchLeadingEntries() const
    {
        constexpr long Line = 64;
        constexpr long Lines = 4;
        const char *begin = reinterpret_cast<const char *>(m_known.data());
        const long bytes = long(m_known.size() * sizeof(Entry));
        for (long offset = 0; offset < bytes && offset < Line * Lines; offset += Line)
            __builtin_prefetch(begin + offset);
    }

    // Calls visit(key, value) for every property, in no particular order.
    template<typename Visit> void forEach(Visit visit) const
    {
        for (const Entry &entry : m_known)
            visit(keyOfSlot(entry.slot), entry.value);
        for (auto it = m_others.cbegin(); it != m_others.cend(); ++it)
            visit(it.key(), it.value());
    }
    // As forEach, with the values open to change.
    template<typename Visit> void forEachMutable(Visit visit)
    {
        for (Entry &entry : m_known)
            visit(keyOfSlot(entry.slot), entry.value);
        for (auto it = m_others.begin(); it != m_others.end(); ++it)
            visit(it.key(), it.value());
    }

private:
    struct Entry
    {
        int slot;
        QVariant value;
    };

    static quint64 bitOf(int slot) { return quint64(1) << slot; }
    // Where the slot's entry is, or would go, in m_known: the present slots below it come first.
    long placeOf(int slot) const { return long(bitCount(m_present & (bitOf(slot) - 1))); }
    // The set bits counted in place: built for plain x86-64, the compiler's count is a library call.
    static quint64 bitCount(quint64 bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555ull;
        bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return (bits * 0x0101010101010101ull) >> 56;
    }
    const QVariant *findSlot(int slot) const;
    QVariant *findSlot(int slot);
    void removeSlot(int slot);

    // By slot.
    std::vector<Entry> m_known;
    // One bit per slot held in m_known: whether a key is present, and where its entry is.
    quint64 m_present = 0;
    PropertyHash m_others;
};
