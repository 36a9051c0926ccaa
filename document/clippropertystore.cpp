/*
 * Resolves a property key to its slot through one program-wide table, then works on the slot array
 * and its presence mask; a key without a slot goes to the side hash. A known key is never written
 * to that hash, so each lookup has a single place to search. The array and the mask must change
 * together, because an entry's place is counted from the mask: a mismatch would hand out another
 * key's value.
 */
#include "document/clippropertystore.h"

#include "foundation/propertykeys.h"

#include <QVector>
#include <QtAlgorithms>

#include <algorithm>
#include <iterator>

namespace {

namespace PK = PropertyKeys;

// The two directions of the key table: slot to text by index, and text to slot by hash, once for
// each string type a caller may hold.
struct KeyTable
{
    // Indexed by slot. keyOfSlot returns references into it, so it must not change once the table
    // is made.
    QVector<QString> texts;
    QHash<QString, int> slotByKey;
    // The same, keyed by the constants' own characters (which live as long as the program).
    QHash<QLatin1String, int> slotByLatin1Key;
};

// Made on first use from whichever thread needs it first; read-only afterwards. A clip's values lie
// in the order of these slots: what a ripple reads of every later clip (its place, length, trims,
// edges and attachment lists) comes first, so that it shares the array's first cache lines instead
// of reaching its end as well (a miss of its own per clip at 10,000 clips). The project file sorts
// its keys by name, whatever this order.
const KeyTable &keyTable()
{
    // A function-local static is initialised once even when several threads arrive together, so
    // readers need no lock.
    static const KeyTable table = [] {
        // The position in this list is the slot number. A key missing here still works, but lives
        // in each clip's side hash.
        const QLatin1String keys[] = {PK::ClipPos,
                                      PK::ClipDuration,
                                      PK::Speed,
                                      PK::LeftTrimSize,
                                      PK::RightTrimSize,
                                      PK::LeftTransition,
                                      PK::RightTransition,
                                      PK::MotionEffects,
                                      PK::VideoEffects,
                                      PK::TextEffects,
                                      PK::LinkedClips,
                                      PK::TransitionPath,
                                      PK::Contrast,
                                      PK::Brightness,
                                      PK::Hue,
                                      PK::Saturation,
                                      PK::Opacity,
                                      PK::PiP,
                                      PK::Sticker,
                                      PK::CropRect,
                                      PK::FrameScaleStrategy,
                                      PK::RotateFlip,
                                      PK::BlurBackground,
                                      PK::Brush,
                                      PK::FreeRotate,
                                      PK::PiPGeometry,
                                      PK::Volume,
                                      PK::Loop,
                                      PK::DetachedAudio,
                                      PK::SmartAudioFade,
                                      PK::FadeIn,
                                      PK::FadeOut,
                                      PK::Voiceover,
                                      PK::Html,
                                      PK::TextPreset,
                                      PK::TextPosition,
                                      PK::TextSize,
                                      PK::TextAnimationSpeed,
                                      PK::TextDuration,
                                      PK::TextColor,
                                      PK::BackColor,
                                      PK::FontFamily,
                                      PK::Subtitle,
                                      PK::EffectProperties,
                                      PK::Area,
                                      PK::CustomTitle,
                                      PK::Reverse,
                                      PK::Autolevels};
        KeyTable made;
        // The size before the append is the new key's slot: ClipPos gets 0, ClipDuration 1, Speed
        // 2. Appending first would shift every number by one.
        for (const QLatin1String key : keys) {
            made.slotByKey.insert(QString(key), made.texts.size());
            made.slotByLatin1Key.insert(key, made.texts.size());
            made.texts.append(QString(key));
        }
        // The presence mask has 64 bits, and a slot of 64 or more would shift past its width.
        Q_ASSERT(made.texts.size() <= ClipPropertyStore::MaxSlots);
        return made;
    }();
    return table;
}

} // namespace

ClipPropertyStore::ClipPropertyStore(const PropertyHash &hash)
{
    // Counts all keys, including those that will go to the side hash, so the array may reserve
    // slightly more than it fills.
    reserve(hash.size());
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        insert(it.key(), it.value());
}

int ClipPropertyStore::slotOf(const QString &key)
{
    return keyTable().slotByKey.value(key, -1);
}

int ClipPropertyStore::slotOf(QLatin1String key)
{
    return keyTable().slotByLatin1Key.value(key, -1);
}

// The slot must lie in 0 to slotCount() - 1; the -1 that slotOf gives for an unknown key is not
// accepted.
const QString &ClipPropertyStore::keyOfSlot(int slot)
{
    return keyTable().texts.at(slot);
}

QString ClipPropertyStore::keyText(QLatin1String key)
{
    const int slot = slotOf(key);
    return slot >= 0 ? keyOfSlot(slot) : QString(key);
}

int ClipPropertyStore::slotCount()
{
    return keyTable().texts.size();
}

// Presence is tested first because placeOf also answers for an absent slot, with the place where
// it would go. With slots 0, 2 and 5 held, slot 5 has two bits below it and sits at index 2. The
// pointer lasts until the array next grows, shrinks or is replaced.
const QVariant *ClipPropertyStore::findSlot(int slot) const
{
    return containsSlot(slot) ? &m_known[size_t(placeOf(slot))].value : nullptr;
}

QVariant *ClipPropertyStore::findSlot(int slot)
{
    return containsSlot(slot) ? &m_known[size_t(placeOf(slot))].value : nullptr;
}

const QVariant *ClipPropertyStore::find(const QString &key) const
{
    const int slot = slotOf(key);
    // A known key that is absent from the array is absent altogether, so the hash is not tried.
    if (slot >= 0)
        return findSlot(slot);
    const auto found = m_others.constFind(key);
    return found == m_others.cend() ? nullptr : &found.value();
}

const QVariant *ClipPropertyStore::find(QLatin1String key) const
{
    const int slot = slotOf(key);
    if (slot >= 0)
        return findSlot(slot);
    // Saves building a QString when there is nothing to search.
    if (m_others.isEmpty())
        return nullptr;
    const auto found = m_others.constFind(QString(key));
    return found == m_others.cend() ? nullptr : &found.value();
}

// An absent key and a key present with an invalid value look alike here; contains or find tells
// them apart.
QVariant ClipPropertyStore::value(const QString &key) const
{
    const QVariant *found = find(key);
    return found ? *found : QVariant();
}

QVariant ClipPropertyStore::value(QLatin1String key) const
{
    const QVariant *found = find(key);
    return found ? *found : QVariant();
}

QVariant ClipPropertyStore::valueOfSlot(int slot) const
{
    const QVariant *found = findSlot(slot);
    return found ? *found : QVariant();
}

void ClipPropertyStore::insert(const QString &key, const QVariant &value)
{
    const int slot = slotOf(key);
    if (slot < 0) {
        m_others.insert(key, value);
        return;
    }
    // Overwriting in place leaves the mask as it is. appendSlot is only for absent slots: on a
    // present one it would add a second entry under the same bit.
    if (QVariant *held = findSlot(slot))
        *held = value;
    else
        appendSlot(slot, value);
}

void ClipPropertyStore::insert(QLatin1String key, const QVariant &value)
{
    const int slot = slotOf(key);
    if (slot < 0) {
        m_others.insert(QString(key), value);
        return;
    }
    if (QVariant *held = findSlot(slot))
        *held = value;
    else
        appendSlot(slot, value);
}

void ClipPropertyStore::remove(const QString &key)
{
    const int slot = slotOf(key);
    if (slot < 0) {
        m_others.remove(key);
        return;
    }
    removeSlot(slot);
}

void ClipPropertyStore::remove(QLatin1String key)
{
    const int slot = slotOf(key);
    if (slot < 0) {
        if (!m_others.isEmpty())
            m_others.remove(QString(key));
        return;
    }
    removeSlot(slot);
}

// Entries after the erased one move down by one, which agrees with their new count of lower bits:
// with 0, 2 and 5 held, removing 2 takes slot 5 from index 2 to index 1.
void ClipPropertyStore::removeSlot(int slot)
{
    if (!containsSlot(slot))
        return;
    m_known.erase(m_known.begin() + placeOf(slot));
    m_present &= ~bitOf(slot);
}

// Values already held win over the other store's, even when the held value is invalid, since only
// presence is compared.
void ClipPropertyStore::addMissing(const ClipPropertyStore &other)
{
    // The bits set in the other store and clear in this one.
    const quint64 missing = other.m_present & ~m_present;
    if (missing != 0) {
        // Both arrays are by slot: merged into one of the final size, allocated once.
        std::vector<Entry> merged;
        merged.reserve(m_known.size() + size_t(qPopulationCount(missing)));
        auto own = m_known.begin();
        // Holding slots 0 and 3 and given 0, 1 and 5, the missing slots are 1 and 5: 0 is skipped,
        // own 0 moves in before 1, own 3 before 5, and the result is 0, 1, 3, 5.
        for (const Entry &entry : other.m_known) {
            if (!(missing & bitOf(entry.slot)))
                continue;
            // Strictly less is enough, as a missing slot never equals one of our own.
            for (; own != m_known.end() && own->slot < entry.slot; ++own)
                merged.push_back(std::move(*own));
            merged.push_back(entry);
        }
        // Our own entries above the last missing slot are still to be moved.
        std::move(own, m_known.end(), std::back_inserter(merged));
        m_known.swap(merged);
        // Only after the swap does the mask describe the new array.
        m_present |= missing;
    }
    for (auto it = other.m_others.cbegin(); it != other.m_others.cend(); ++it) {
        if (!m_others.contains(it.key()))
            m_others.insert(it.key(), it.value());
    }
}

ClipPropertyStore::PropertyHash ClipPropertyStore::toHash() const
{
    PropertyHash hash;
    hash.reserve(size());
    // No key is visited twice, because the array and the side hash never share one, so the
    // reserved size is exact.
    forEach([&hash](const QString &key, const QVariant &value) { hash.insert(key, value); });
    return hash;
}
