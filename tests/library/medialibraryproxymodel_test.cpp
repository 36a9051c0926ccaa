// The library's filter and sort proxy over a real library model: which rows pass, in which order,
// and which signals a filter change sends.

#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <numeric>
#include <random>

namespace {

using Proxy = MediaLibraryProxyModel;

const QString Users = MediaItemsUuids::UsersFolder;
const QString Removed = MediaItemsUuids::RemovedFolder;
const QString Hidden = MediaItemsUuids::HiddenFolder;
const QString Colors = MediaItemsUuids::ColorSamplesFolder;

const QDateTime Base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

struct Row
{
    QString title;
    Enums::ClipType type;
    QStringList folders;
    bool used;
    int addedMinutes;
    QVariant duration; // invalid: no "Duration" property
};

MediaLibraryItem makeItem(const Row &row)
{
    MediaLibraryItem item;
    item.clipType = row.type;
    item.uuid = QUuid::createUuid().toString();
    item.title = row.title;
    item.folders = row.folders;
    item.isUsed = row.used;
    item.timeAdded = Base.addSecs(row.addedMinutes * 60);
    if (row.duration.isValid())
        item.properties.insert(PropertyKeys::Duration, row.duration);
    return item;
}

QVariant secs(int s)
{
    return QVariant::fromValue(Time(s * Time::TicksPerSecond));
}

// Titles chosen so that every sort mode gives a different order from the source order.
const QVector<Row> Library = {
    {"beach", Enums::VideoClip, {Users}, false, 30, secs(12)},
    {"Anthem", Enums::AudioClip, {Users}, true, 10, secs(200)},
    {"Cat", Enums::PhotoClip, {Users, Removed}, false, 20, QVariant()},
    {"red", Enums::ColorClip, {Colors}, false, 10, QVariant::fromValue(Time::invalid())},
    {"dawn", Enums::VideoClip, {Users}, true, 5, secs(3)},
    {"Blank", Enums::ColorClip, {Colors, Hidden}, false, 40, QVariant()},
};

class LibraryProxy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QVector<MediaLibraryItem> items;
        for (const Row &row : Library)
            items.append(makeItem(row));
        model.mergeItems(items);
        proxy.setSourceModel(&model);
    }

    QStringList shown() const
    {
        QStringList titles;
        for (int row = 0; row < proxy.rowCount(); ++row)
            titles << proxy.index(row, 0).data(MediaLibraryModel::TitleRole).toString();
        return titles;
    }

    QString uuidOf(const QString &title) const
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 0).data(MediaLibraryModel::TitleRole).toString() == title)
                return model.index(row, 0).data(MediaLibraryModel::UuidRole).toString();
        }
        return QString();
    }

    MediaLibraryModel model;
    Proxy proxy;
};

TEST_F(LibraryProxy, FreshProxyShowsEveryRowInSourceOrder)
{
    EXPECT_EQ(proxy.activeFilterTypes(), Proxy::FilterTypes());
    EXPECT_EQ(proxy.filterClipType(), Enums::ClipTypes(Enums::UndefinedClip));
    EXPECT_EQ(proxy.sortMode(), Proxy::SourceOrder);
    EXPECT_EQ(shown(), QStringList({"beach", "Anthem", "Cat", "red", "dawn", "Blank"}));
}

TEST_F(LibraryProxy, FiltersCombine)
{
    struct Case
    {
        const char *name;
        QString folder;
        QStringList excluded;
        Enums::ClipTypes kinds;
        bool hideUsed;
        QStringList expected;
    };
    const Enums::ClipTypes all(Enums::UndefinedClip);
    const QVector<Case> cases = {
        {"users folder", Users, {}, all, false, {"beach", "Anthem", "Cat", "dawn"}},
        {"library view", Users, {Removed, Hidden}, all, false, {"beach", "Anthem", "dawn"}},
        {"excluded wins over folder", Removed, {Hidden, Removed}, all, false, {}},
        {"colours not hidden", Colors, {Hidden}, all, false, {"red"}},
        {"video and photo", {}, {}, Enums::VideoClip | Enums::PhotoClip, false, {"beach", "Cat", "dawn"}},
        {"a kind no item has", {}, {}, Enums::TextClip, false, {}},
        {"no kind at all", {}, {}, Enums::ClipTypes(), false, {}},
        {"hide used", {}, {}, all, true, {"beach", "Cat", "red", "Blank"}},
        {"everything at once", Users, {Removed}, Enums::VideoClip | Enums::AudioClip, true, {"beach"}},
    };
    for (const Case &c : cases) {
        proxy.setFolderUuid(c.folder);
        proxy.setExcludedFolders(c.excluded);
        proxy.setFilterClipType(c.kinds);
        proxy.setHideUsed(c.hideUsed);
        EXPECT_EQ(shown(), c.expected) << c.name;
    }
}

TEST_F(LibraryProxy, FilterChangesAnnounceTheActiveFilters)
{
    QSignalSpy folder(&proxy, &Proxy::folderUuidChanged);
    QSignalSpy excluded(&proxy, &Proxy::excludedFoldersChanged);
    // The spy keeps only arguments of registered types; the editor registers this one with the
    // document layer's types, above this program.
    qRegisterMetaType<Enums::ClipTypes>("Enums::ClipTypes");
    QSignalSpy kinds(&proxy, &Proxy::filterClipTypeChanged);
    QSignalSpy filters(&proxy, &Proxy::filtersChanged);
    auto lastFilters = [&] { return filters.takeLast().at(0).value<Proxy::FilterTypes>(); };

    proxy.setFolderUuid(QString());
    EXPECT_EQ(folder.count() + filters.count(), 0) << "the value it had";

    proxy.setFolderUuid(Users);
    ASSERT_EQ(folder.count(), 1);
    EXPECT_EQ(folder.takeFirst().at(0).toString(), Users);
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(lastFilters(), Proxy::FilterTypes(Proxy::CertainFolder));

    proxy.setFolderUuid(Colors);
    EXPECT_EQ(folder.count(), 1);
    EXPECT_EQ(filters.count(), 0) << "still one folder filter";

    proxy.setExcludedFolders({Removed});
    EXPECT_EQ(excluded.count(), 1);
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(lastFilters(), Proxy::CertainFolder | Proxy::ExcludeFolder);
    proxy.setExcludedFolders({Removed});
    EXPECT_EQ(excluded.count(), 1);

    proxy.setFilterClipType(Enums::VideoClip | Enums::PhotoClip);
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(lastFilters(), Proxy::CertainFolder | Proxy::ExcludeFolder | Proxy::ClipType);
    proxy.setFilterClipType(Enums::UndefinedClip);
    ASSERT_EQ(kinds.count(), 2);
    EXPECT_EQ(kinds.takeLast().at(0).value<Enums::ClipTypes>(), Enums::ClipTypes(Enums::UndefinedClip));
    ASSERT_EQ(filters.count(), 1);
    EXPECT_EQ(lastFilters(), Proxy::CertainFolder | Proxy::ExcludeFolder);

    // Neither the sort order nor hiding used items counts as a filter change.
    proxy.setSortMode(Proxy::ByTitle);
    proxy.setHideUsed(true);
    EXPECT_EQ(filters.count(), 0);
}

TEST_F(LibraryProxy, ModelChangesReachTheView)
{
    proxy.setFolderUuid(Users);
    proxy.setExcludedFolders({Removed, Hidden});
    proxy.setHideUsed(true);
    ASSERT_EQ(shown(), QStringList({"beach"}));

    // Marking an item used hides it; the last clip going away shows it again.
    model.setData(model.indexByUuid(uuidOf("beach")), true, MediaLibraryModel::IsUsedRole);
    EXPECT_EQ(shown(), QStringList());
    model.setData(model.indexByUuid(uuidOf("dawn")), false, MediaLibraryModel::IsUsedRole);
    EXPECT_EQ(shown(), QStringList({"dawn"}));

    // Removing an item that clips still show moves it into the removed folder: it leaves the view.
    proxy.setHideUsed(false);
    ASSERT_EQ(shown(), QStringList({"beach", "Anthem", "dawn"}));
    model.removeItem(uuidOf("Anthem"));
    EXPECT_EQ(model.rowCount(), Library.size());
    EXPECT_EQ(shown(), QStringList({"beach", "dawn"}));
}

TEST_F(LibraryProxy, SortModes)
{
    struct Case
    {
        int mode;
        QStringList expected;
    };
    const QVector<Case> cases = {
        // Equal times (Anthem, red) keep the source order.
        {Proxy::ByTimeAdded, {"dawn", "Anthem", "red", "Cat", "beach", "Blank"}},
        // Lower-cased: "anthem" < "beach" < "blank" < "cat"; a capital does not go first.
        {Proxy::ByTitle, {"Anthem", "beach", "Blank", "Cat", "dawn", "red"}},
        // The unset duration first, then the items without one as zero.
        {Proxy::ByDuration, {"red", "Cat", "Blank", "dawn", "beach", "Anthem"}},
        {Proxy::ByClipType, {"beach", "dawn", "Anthem", "Cat", "red", "Blank"}},
        {Proxy::SourceOrder, {"beach", "Anthem", "Cat", "red", "dawn", "Blank"}},
        // A mode nobody knows falls back to the source order instead of breaking the sort.
        {Proxy::ByTitle, {"Anthem", "beach", "Blank", "Cat", "dawn", "red"}},
        {99, {"beach", "Anthem", "Cat", "red", "dawn", "Blank"}},
        {-1, {"beach", "Anthem", "Cat", "red", "dawn", "Blank"}},
    };
    for (const Case &c : cases) {
        proxy.setSortMode(c.mode);
        EXPECT_EQ(shown(), c.expected) << "mode " << c.mode;
    }
}

TEST_F(LibraryProxy, NewRowsTakeTheirPlaceInTheOrder)
{
    proxy.setSortMode(Proxy::ByTitle);
    proxy.setFolderUuid(Users);
    model.mergeItems({makeItem({"aardvark", Enums::VideoClip, {Users}, false, 0, secs(1)}),
                      makeItem({"zebra", Enums::VideoClip, {Colors}, false, 0, secs(1)})});
    EXPECT_EQ(shown(), QStringList({"aardvark", "Anthem", "beach", "Cat", "dawn"}));
}

// A renamed item moves to its new place among the titles; a change of anything else leaves the
// order of the titles as it was.
TEST_F(LibraryProxy, RenamedItemTakesItsPlaceInTheTitleOrder)
{
    for (const QString &title : {QStringLiteral("beach"), QStringLiteral("red")}) {
        MediaLibraryItem item = model.itemByUuid(uuidOf(title));
        item.canRename = true;
        model.mergeItems({item});
    }
    proxy.setSortMode(Proxy::ByTitle);
    ASSERT_EQ(shown(), QStringList({"Anthem", "beach", "Blank", "Cat", "dawn", "red"}));
    ASSERT_TRUE(model.setData(model.indexByUuid(uuidOf("beach")), true, MediaLibraryModel::IsUsedRole));
    EXPECT_EQ(shown(), QStringList({"Anthem", "beach", "Blank", "Cat", "dawn", "red"}));
    ASSERT_TRUE(model.setData(model.indexByUuid(uuidOf("beach")), QStringLiteral("Coast"), Qt::EditRole));
    EXPECT_EQ(shown(), QStringList({"Anthem", "Blank", "Cat", "Coast", "dawn", "red"}));
    ASSERT_TRUE(model.setData(model.indexByUuid(uuidOf("red")), QStringLiteral("amber"), Qt::EditRole));
    EXPECT_EQ(shown(), QStringList({"amber", "Anthem", "Blank", "Cat", "Coast", "dawn"}));
}

// The page's view of a library of 400 items (the user's folder, by time added) while the user and the
// project change it in a seeded random order: kinds shown, "hide used", used marks, items moved
// between folders or removed, the folder shown and the folders left out. After every step the rows
// and their order are the ones the rule gives when applied to the model's items as they are now:
// in the folder shown, in none of the excluded ones, of a kind shown, not used when used items are
// hidden; ordered by the moment added, equal moments in the library's order.
TEST(LibraryProxyChanges, RowsAndOrderFollowEveryChangeOfTheLibrary)
{
    std::mt19937 random(20261216);
    auto pick = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const Enums::ClipType kinds[] = {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::ColorClip};
    const QStringList folders = {Users, Colors, Removed, Hidden};
    MediaLibraryModel model;
    QVector<MediaLibraryItem> items;
    for (int i = 0; i < 400; ++i) {
        QStringList in{folders.at(pick(2))};
        if (pick(5) == 0)
            in << folders.at(2 + pick(2));
        items.append(makeItem(
            {QStringLiteral("item %1").arg(i), kinds[pick(4)], in, pick(3) == 0, pick(200), secs(1 + pick(60))}));
    }
    model.mergeItems(items);
    Proxy proxy;
    proxy.setSourceModel(&model);
    proxy.setFolderUuid(Users);
    proxy.setSortMode(Proxy::ByTimeAdded);

    auto expected = [&] {
        QVector<QPair<QDateTime, int>> passed;
        for (int row = 0; row < model.rowCount(); ++row) {
            const MediaLibraryItem item = model.item(model.index(row, 0));
            const QString folder = proxy.folderUuid();
            bool pass = folder.isEmpty() || item.folders.contains(folder);
            for (const QString &excluded : proxy.excludedFolders())
                pass = pass && !item.folders.contains(excluded);
            const Enums::ClipTypes shownKinds = proxy.filterClipType();
            if (shownKinds != Enums::ClipTypes(Enums::UndefinedClip))
                pass = pass && (shownKinds & item.clipType) == Enums::ClipTypes(item.clipType);
            pass = pass && !(proxy.hideUsed() && item.isUsed);
            if (pass)
                passed.append({item.timeAdded, row});
        }
        std::stable_sort(
            passed.begin(), passed.end(),
            [](const QPair<QDateTime, int> &a, const QPair<QDateTime, int> &b) { return a.first < b.first; });
        QStringList uuids;
        for (const auto &entry : qAsConst(passed))
            uuids << model.index(entry.second, 0).data(MediaLibraryModel::UuidRole).toString();
        return uuids;
    };
    auto shown = [&] {
        QStringList uuids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            uuids << proxy.index(row, 0).data(MediaLibraryModel::UuidRole).toString();
        return uuids;
    };
    auto randomUuid = [&] {
        return model.index(pick(model.rowCount()), 0).data(MediaLibraryModel::UuidRole).toString();
    };

    ASSERT_EQ(shown(), expected());
    const Enums::ClipTypes kindFilters[] = {Enums::UndefinedClip, Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip,
                                            Enums::ClipTypes(Enums::VideoClip) | Enums::PhotoClip};
    for (int step = 0; step < 300; ++step) {
        switch (pick(8)) {
        case 0:
            proxy.setFilterClipType(kindFilters[pick(5)]);
            break;
        case 1:
            proxy.setHideUsed(!proxy.hideUsed());
            break;
        case 2:
            model.setData(model.indexByUuid(randomUuid()), pick(2) == 0, MediaLibraryModel::IsUsedRole);
            break;
        case 3:
            model.setItemFolder(pick(2) == 0 ? MediaLibraryModel::MoveToFolder : MediaLibraryModel::AddToFolder,
                                randomUuid(), folders.at(pick(4)), pick(2) == 0);
            break;
        case 4:
            // Unused items leave the library; used ones move to the removed folder.
            if (model.rowCount() > 50)
                model.removeItem(randomUuid());
            break;
        case 5:
            proxy.setFolderUuid(pick(4) == 0 ? Colors : Users);
            break;
        case 6:
            proxy.setExcludedFolders(pick(2) == 0 ? QStringList() : QStringList{Removed, Hidden});
            break;
        default:
            model.setData(model.indexByUuid(randomUuid()), Base.addSecs(60 * pick(200)),
                          MediaLibraryModel::TimeAddedRole);
            break;
        }
        ASSERT_EQ(shown(), expected()) << "step " << step;
    }
    // The removed folder emptied at once, as the page's clearing does: rows go one by one.
    proxy.setFolderUuid(Removed);
    model.removeItemsInFolder(Removed);
    EXPECT_EQ(shown(), expected());
    proxy.setFolderUuid(Users);
    EXPECT_EQ(shown(), expected());
}

// Titles that agree in their first characters, differ only in case or length, or hold letters
// outside Latin-1 and pairs of surrogates: the order is the lower-cased titles' order, with equal
// titles in source order, over a seeded random library larger than the six-row one.
TEST(LibraryProxyTitles, OrderIsTheLowerCasedTextsOrder)
{
    const QStringList stems = {"clip",
                               "Clip",
                               "clip 0",
                               "clip 01",
                               "clip  1",
                               "ClipX",
                               "Отпуск",
                               "отпуск 2",
                               "\U0001F600 smile",
                               "\U0001F600",
                               "\xEE\x80\x80 private",
                               "",
                               "a",
                               "A",
                               "clip\xC3\xA9"};
    std::mt19937 random(20261214);
    QVector<MediaLibraryItem> items;
    for (int i = 0; i < 400; ++i) {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.title = stems.at(int(random() % unsigned(stems.size()))) + QString::number(random() % 3);
        item.folders = QStringList(Users);
        items.append(item);
    }
    MediaLibraryModel model;
    model.mergeItems(items);
    Proxy proxy;
    proxy.setSourceModel(&model);
    proxy.setSortMode(Proxy::ByTitle);

    QVector<int> expected(model.rowCount());
    std::iota(expected.begin(), expected.end(), 0);
    const auto lowered = [&model](int row) {
        return model.index(row, 0).data(MediaLibraryModel::TitleRole).toString().toLower();
    };
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return lowered(a) < lowered(b); });
    ASSERT_EQ(proxy.rowCount(), expected.size());
    for (int row = 0; row < proxy.rowCount(); ++row)
        ASSERT_EQ(proxy.mapToSource(proxy.index(row, 0)).row(), expected.at(row)) << "row " << row;
}

// Times added in different time zones are ordered by the moment they stand for.
TEST(LibraryProxyTimes, TimesAddedInOtherZonesOrderByTheirMoment)
{
    const QVector<QPair<QString, QDateTime>> added = {
        {"noon UTC", Base},
        {"11:30 UTC as 13:30 at +2", QDateTime(Base.date(), QTime(13, 30), Qt::OffsetFromUTC, 2 * 3600)},
        {"12:30 UTC as 07:30 at -5", QDateTime(Base.date(), QTime(7, 30), Qt::OffsetFromUTC, -5 * 3600)},
        {"11:00 UTC", Base.addSecs(-3600)},
    };
    QVector<MediaLibraryItem> items;
    for (const auto &entry : added) {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.title = entry.first;
        item.folders = QStringList(Users);
        item.timeAdded = entry.second;
        items.append(item);
    }
    MediaLibraryModel model;
    model.mergeItems(items);
    Proxy proxy;
    proxy.setSourceModel(&model);
    proxy.setSortMode(Proxy::ByTimeAdded);
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown << proxy.index(row, 0).data(MediaLibraryModel::TitleRole).toString();
    EXPECT_EQ(shown, QStringList({"11:00 UTC", "11:30 UTC as 13:30 at +2", "noon UTC", "12:30 UTC as 07:30 at -5"}));
}

// Local times of a zone with daylight saving, on ordinary days and on the days of its two switches
// (times in the repeated hour told apart by the moment they were taken at), among UTC times: the
// order is that of the moments, written out here in UTC.
TEST(LibraryProxyTimes, LocalTimesAroundDaylightSavingSwitchesOrderByTheirMoment)
{
    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const auto local = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::LocalTime);
    };
    const auto utc = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    };
    const auto takenAt = [&](const QDateTime &moment) { return moment.toLocalTime(); };
    // Title: the moment in UTC. 10-25 00:45 and 01:15 are 02:45 and 02:15 local, the first and second time.
    const QVector<QPair<QString, QDateTime>> added = {
        {"12-01 10:30", local(12, 1, 11, 30)}, {"10-25 01:15", takenAt(utc(10, 25, 1, 15))},
        {"03-29 01:30", local(3, 29, 3, 30)},  {"07-01 10:00", local(7, 1, 12, 0)},
        {"10-24 23:30", local(10, 25, 1, 30)}, {"12-01 10:00", utc(12, 1, 10, 0)},
        {"03-29 00:30", local(3, 29, 1, 30)},  {"10-25 02:30", local(10, 25, 3, 30)},
        {"07-01 10:30", utc(7, 1, 10, 30)},    {"10-25 00:45", takenAt(utc(10, 25, 0, 45))},
        {"03-29 01:00", utc(3, 29, 1, 0)},
    };
    QVector<MediaLibraryItem> items;
    for (const auto &entry : added) {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.title = entry.first;
        item.folders = QStringList(Users);
        item.timeAdded = entry.second;
        items.append(item);
    }
    MediaLibraryModel model;
    model.mergeItems(items);
    Proxy proxy;
    proxy.setSourceModel(&model);
    proxy.setSortMode(Proxy::ByTimeAdded);
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row)
        shown << proxy.index(row, 0).data(MediaLibraryModel::TitleRole).toString();
    if (previousZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previousZone);
    tzset();
    EXPECT_EQ(shown,
              QStringList({"03-29 00:30", "03-29 01:00", "03-29 01:30", "07-01 10:00", "07-01 10:30", "10-24 23:30",
                           "10-25 00:45", "10-25 01:15", "10-25 02:30", "12-01 10:00", "12-01 10:30"}));
}

} // namespace
