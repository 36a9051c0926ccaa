/*
 * Holds the property store to the behaviour of a plain QHash: the same edits go to both, and size,
 * presence, values and the exported hash must agree. Keys come in two sorts, known ones with a
 * slot number and others that have none, and the tests cover both. The random runs use fixed
 * seeds, so a failing step or round comes up again on the next run.
 */
#include "document/clippropertystore.h"
#include "foundation/propertykeys.h"

#include <QRectF>
#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

namespace PK = PropertyKeys;

// Known keys (slots), keys no clip of ours writes (a newer file's), and the empty key.
const QStringList Keys{PK::ClipPos,
                       PK::Speed,
                       PK::RotateFlip,
                       PK::Html,
                       PK::Autolevels,
                       QStringLiteral("FutureKey"),
                       QStringLiteral("Another"),
                       QString()};

// The remainder by 4 picks the kind: 4 gives an invalid QVariant, 5 the int itself, 6 a QRectF at
// x 6, 7 a list holding "7". The invalid value is there to tell a held key from an absent one,
// since value() reads the same for both.
QVariant valueNumber(int number)
{
    switch (number % 4) {
    case 0:
        return QVariant(); // present, holding nothing
    case 1:
        return number;
    case 2:
        return QRectF(number, 0, 1, 1);
    default:
        return QStringList{QString::number(number)};
    }
}

// A key gives the same slot whether passed as QString or as QLatin1String, and keyOfSlot is the
// way back; a key without a slot gives -1.
TEST(ClipPropertyStore, KnownKeysHaveSlotsAndOthersDoNot)
{
    const int slot = ClipPropertyStore::slotOf(QString(PK::ClipPos));
    ASSERT_GE(slot, 0);
    EXPECT_EQ(ClipPropertyStore::slotOf(PK::ClipPos), slot);
    EXPECT_EQ(ClipPropertyStore::keyOfSlot(slot), QString(PK::ClipPos));
    EXPECT_EQ(ClipPropertyStore::slotOf(QStringLiteral("FutureKey")), -1);
    EXPECT_EQ(ClipPropertyStore::slotOf(QLatin1String("FutureKey")), -1);
}

TEST(ClipPropertyStore, BehavesAsAHashUnderASeededRunOfEdits)
{
    std::mt19937 random(20261215);
    ClipPropertyStore store;
    QHash<QString, QVariant> model;
    for (int step = 0; step < 4000; ++step) {
        const QString key = Keys.at(int(random() % Keys.size()));
        // Every other edit names its key as a key constant does, by its characters alone.
        const QByteArray characters = key.toLatin1();
        const bool byCharacters = random() % 2 == 0;
        // Two draws of three insert, so the store stays partly full, inserts often replace a value
        // and removals sometimes name an absent key.
        switch (random() % 3) {
        case 0:
        case 1: {
            const QVariant value = valueNumber(int(random() % 1000));
            if (byCharacters)
                store.insert(QLatin1String(characters), value);
            else
                store.insert(key, value);
            model.insert(key, value);
            break;
        }
        default:
            if (byCharacters)
                store.remove(QLatin1String(characters));
            else
                store.remove(key);
            model.remove(key);
            break;
        }
        ASSERT_EQ(store.size(), model.size()) << "step " << step;
        for (const QString &probe : Keys) {
            ASSERT_EQ(store.contains(probe), model.contains(probe)) << "step " << step;
            ASSERT_EQ(store.value(probe), model.value(probe)) << "step " << step;
        }
        ASSERT_EQ(store.contains(PK::Speed), model.contains(PK::Speed));
        ASSERT_EQ(store.value(QLatin1String("FutureKey")), model.value(QStringLiteral("FutureKey")));
    }
    EXPECT_EQ(store.toHash(), model);
    EXPECT_EQ(ClipPropertyStore(model).toHash(), model);
}

// Speed stays 2.0 and FutureKey stays 1, though the defaults offer 1.0 and 0; Autolevels and
// Another, not held before, are added.
TEST(ClipPropertyStore, AddMissingKeepsTheValuesAlreadyHeld)
{
    ClipPropertyStore store(QHash<QString, QVariant>{{PK::Speed, 2.0}, {QStringLiteral("FutureKey"), 1}});
    const ClipPropertyStore defaults(QHash<QString, QVariant>{
        {PK::Speed, 1.0}, {PK::Autolevels, false}, {QStringLiteral("FutureKey"), 0}, {QStringLiteral("Another"), 5}});
    store.addMissing(defaults);
    const QHash<QString, QVariant> expected{
        {PK::Speed, 2.0}, {PK::Autolevels, false}, {QStringLiteral("FutureKey"), 1}, {QStringLiteral("Another"), 5}};
    EXPECT_EQ(store.toHash(), expected);
}

// A reader fills a store slot by slot in the order of the file's keys, and a clip then takes its kind's
// defaults: every known key, in shuffled order, against a hash of what each store was given.
TEST(ClipPropertyStore, SlotsFilledInAnyOrderAndMergedAreFoundByKey)
{
    std::mt19937 random(20261217);
    QVector<int> numbers;
    for (int slot = 0; slot < ClipPropertyStore::slotCount(); ++slot)
        numbers.append(slot);
    ASSERT_GT(numbers.size(), 40);
    for (int round = 0; round < 200; ++round) {
        ClipPropertyStore store;
        ClipPropertyStore defaults;
        QHash<QString, QVariant> model;
        QHash<QString, QVariant> defaultModel;
        std::shuffle(numbers.begin(), numbers.end(), random);
        for (const int slot : qAsConst(numbers)) {
            const QString &key = ClipPropertyStore::keyOfSlot(slot);
            // 0 fills the store alone, 2 fills both, 1 and 3 fill the defaults alone, so about
            // half of the slots reach the merge absent from the store.
            const int choice = int(random() % 4);
            if (choice == 0 || choice == 2) {
                const QVariant value = valueNumber(int(random() % 1000));
                // Each slot comes up once in the shuffled list, so none is appended twice.
                store.appendSlot(slot, value);
                model.insert(key, value);
            }
            if (choice >= 1) {
                // Adding 1000 keeps the defaults' numbers apart from the store's 0 to 999, so a
                // default that replaced a held value shows, unless both are invalid.
                const QVariant value = valueNumber(int(random() % 1000) + 1000);
                defaults.insert(key, value);
                defaultModel.insert(key, value);
            }
        }
        // A few taken out again, as a clip's store loses a key.
        for (int removal = 0; removal < 3; ++removal) {
            const QString &key = ClipPropertyStore::keyOfSlot(numbers.at(int(random() % numbers.size())));
            store.remove(key);
            model.remove(key);
        }
        // Compared before the merge as well, so an error in filling or removing is not taken for
        // one in addMissing.
        ASSERT_EQ(store.toHash(), model) << "round " << round;
        store.addMissing(defaults);
        for (auto it = defaultModel.cbegin(); it != defaultModel.cend(); ++it) {
            if (!model.contains(it.key()))
                model.insert(it.key(), it.value());
        }
        ASSERT_EQ(store.size(), model.size()) << "round " << round;
        for (const int slot : qAsConst(numbers)) {
            const QString &key = ClipPropertyStore::keyOfSlot(slot);
            ASSERT_EQ(store.containsSlot(slot), model.contains(key))
                << "round " << round << " key " << key.toStdString();
            ASSERT_EQ(store.valueOfSlot(slot), model.value(key)) << "round " << round << " key " << key.toStdString();
            // valueOfSlot is invalid both for an absent key and for a held invalid value; atSlot
            // tells them apart, with a null pointer for the absent one.
            const QVariant *held = store.atSlot(slot);
            ASSERT_EQ(held != nullptr, model.contains(key));
        }
        ASSERT_EQ(store.toHash(), model) << "round " << round;
    }
}

// The callback gets each value by reference, so assigning to it changes the store itself, for keys
// with a slot and without: 10 becomes 11 and 20 becomes 21.
TEST(ClipPropertyStore, ForEachMutableChangesTheHeldValues)
{
    ClipPropertyStore store(QHash<QString, QVariant>{{PK::Volume, 10}, {QStringLiteral("FutureKey"), 20}});
    store.forEachMutable([](const QString &, QVariant &value) { value = value.toInt() + 1; });
    const QHash<QString, QVariant> expected{{PK::Volume, 11}, {QStringLiteral("FutureKey"), 21}};
    EXPECT_EQ(store.toHash(), expected);
}

} // namespace
