/*
 * Exercises the library model: its roles, its signals, its removal rules and the answers it
 * computes over all items. Tests build items with makeItem, hand them over through mergeItems and
 * read them back by row or uuid, with signal spies watching the changes. Folder membership is a
 * list of uuids inside each item, and favourites, hiding and removal of used items all work by
 * changing that list. Removing a used item takes two steps: it first moves to the removed folder,
 * and its row goes on a later turn of the event loop once it is no longer used. Tests of that path
 * therefore call spinEventLoop before they look at the rows.
 */
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/mediafilerepository.h"
#include "library/mediafoldermodel.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString Users = MediaItemsUuids::UsersFolder;
const QString Removed = MediaItemsUuids::RemovedFolder;
const QString Favorites = MediaItemsUuids::FavoritesFolder;

// Sets only the type, uuid, title and folders; everything else keeps its default, so a test has to
// switch on each permission it relies on. The fresh uuid makes mergeItems append the item instead
// of replacing another.
MediaLibraryItem makeItem(Enums::ClipType type, const QString &title = QString(), const QStringList &folders = {})
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.title = title;
    item.folders = folders;
    return item;
}

// Runs the event loop once around, so zero-delay timers fire.
void spinEventLoop()
{
    QCoreApplication::sendPostedEvents();
    // The 50 ms are an upper limit and not a wait: processEvents returns as soon as nothing is
    // pending.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Reads the rows through index and data, as a view would, so a comparison with the result checks
// both the content and the order of the rows.
QStringList uuidsOf(const MediaLibraryModel &model)
{
    QStringList uuids;
    for (int row = 0; row < model.rowCount(); ++row)
        uuids << model.index(row, 0).data(MediaLibraryModel::UuidRole).toString();
    return uuids;
}

class MediaLibraryModelTest : public ::testing::Test
{
protected:
    // Returns the uuid rather than an index, because rows shift when items are removed while the
    // uuid keeps naming the same item.
    QString add(MediaLibraryItem item)
    {
        m_model.mergeItems({item});
        return item.uuid;
    }
    QModelIndex indexOf(const QString &uuid) const { return m_model.indexByUuid(uuid); }

    MediaLibraryModel m_model;
};

} // namespace

TEST_F(MediaLibraryModelTest, IsAFlatSingleColumnList)
{
    add(makeItem(Enums::VideoClip, QStringLiteral("a")));
    add(makeItem(Enums::VideoClip, QStringLiteral("b")));
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.rowCount(m_model.index(0, 0)), 2);
    EXPECT_EQ(m_model.columnCount(), 1);
    EXPECT_TRUE(m_model.index(1, 0).isValid());
    EXPECT_FALSE(m_model.index(2, 0).isValid());
    EXPECT_FALSE(m_model.index(-1, 0).isValid());
    EXPECT_FALSE(m_model.index(0, 1).isValid());
    // Asking for a child of an item gives no index, which keeps the list flat even when a caller
    // passes a valid parent.
    EXPECT_FALSE(m_model.index(0, 0, m_model.index(1, 0)).isValid());
    EXPECT_FALSE(m_model.parent(m_model.index(0, 0)).isValid());
    EXPECT_FALSE(m_model.data(QModelIndex(), Qt::DisplayRole).isValid());
    EXPECT_NE(m_model.folderModel(), nullptr);
    // As a QObject child, the folder model is deleted together with the library, so callers must
    // not delete it or keep it longer.
    EXPECT_EQ(m_model.folderModel()->parent(), &m_model);
}

TEST_F(MediaLibraryModelTest, AnswersEveryRole)
{
    // Being in the Favorites folder is what makes FavoriteRole answer true below; no separate
    // favourite flag is set on the item.
    MediaLibraryItem item = makeItem(Enums::VideoClip, QStringLiteral("Holiday"), {Users, Favorites});
    item.file = QFileInfo(QStringLiteral("/videos/holiday.mp4"));
    // With an alias set, SourcePathRole gives this path, while FilePathRole goes on naming the
    // original file.
    item.aliasFilePath = QStringLiteral("/cache/holiday-remux.mp4");
    item.timeAdded = QDateTime::fromMSecsSinceEpoch(1500000000000);
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(25 * Time::TicksPerSecond)));
    item.properties.insert(PropertyKeys::ImageSize, QSize(320, 180));
    item.properties.insert(PropertyKeys::Rotation, 90);
    item.properties.insert(PropertyKeys::HasAudioSubtrack, true);
    item.properties.insert(PropertyKeys::IconPath, QStringLiteral(":/svg/icon.svg"));
    item.canPlay = true;
    item.canPlaceOnTimeline = true;
    item.canRename = true;
    item.canRemove = true;
    item.canShowInShell = true;
    item.isUsed = true;
    item.fileMissing = true;
    item.previewStart = 1234567890123;
    item.previewEnabled = false;
    item.appliedOrder = 3;
    item.brush = QBrush(Qt::green);
    const QModelIndex index = indexOf(add(item));

    const struct
    {
        int role;
        // An invalid variant here means that the model must leave the role unanswered, as in the
        // last three rows. The clip type is expected as the plain number 2, the value of
        // VideoClip.
        QVariant expected;
    } cases[] = {
        {Qt::DisplayRole, QStringLiteral("Holiday")},
        {Qt::DecorationRole, QStringLiteral(":/svg/icon.svg")},
        {Qt::EditRole, QStringLiteral("Holiday")},
        {MediaLibraryModel::UuidRole, item.uuid},
        {MediaLibraryModel::ItemUuidRole, item.uuid},
        {MediaLibraryModel::TitleRole, QStringLiteral("Holiday")},
        {MediaLibraryModel::ClipTypeRole, 2},
        {MediaLibraryModel::DurationRole, QVariant::fromValue(Time(25 * Time::TicksPerSecond))},
        {MediaLibraryModel::FoldersRole, QVariantList{Users, Favorites}},
        {MediaLibraryModel::FilePathRole, QStringLiteral("/videos/holiday.mp4")},
        {MediaLibraryModel::FileMissingRole, true},
        {MediaLibraryModel::IsUsedRole, true},
        {MediaLibraryModel::TimeAddedRole, QDateTime::fromMSecsSinceEpoch(1500000000000)},
        {MediaLibraryModel::ImageSizeRole, QSize(320, 180)},
        {MediaLibraryModel::RotationRole, 90},
        {MediaLibraryModel::HasAudioRole, true},
        {MediaLibraryModel::PropertiesRole, QVariant(item.properties)},
        {MediaLibraryModel::FavoriteRole, true},
        {MediaLibraryModel::BrushRole, QVariant::fromValue(QBrush(Qt::green))},
        {MediaLibraryModel::CanPlayRole, true},
        {MediaLibraryModel::CanPlaceOnTimelineRole, true},
        {MediaLibraryModel::CanRenameRole, true},
        {MediaLibraryModel::CanRemoveRole, true},
        {MediaLibraryModel::CanShowInShellRole, true},
        {MediaLibraryModel::IsMediaFileRole, true},
        {MediaLibraryModel::IsPresetRole, false},
        {MediaLibraryModel::SourcePathRole, QStringLiteral("/cache/holiday-remux.mp4")},
        {MediaLibraryModel::PreviewStartRole, qint64(1234567890123)},
        {MediaLibraryModel::IsVideoRole, true},
        {MediaLibraryModel::PreviewEnabledRole, false},
        {MediaLibraryModel::AppliedOrderRole, 3},
        // Roles the folder model answers and the item model does not.
        {MediaLibraryModel::ItemCountRole, QVariant()},
        {MediaLibraryModel::DropEnabledRole, QVariant()},
        {Qt::UserRole + 100, QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        const QVariant actual = m_model.data(index, c.role);
        // Validity is compared on its own so that a role without an answer cannot pass for one
        // that answers with an empty or zero value.
        EXPECT_EQ(actual.isValid(), c.expected.isValid());
        EXPECT_TRUE(actual == c.expected) << qPrintable(actual.toString());
    }
}

TEST_F(MediaLibraryModelTest, DefaultsOfRolesForSparseItems)
{
    MediaLibraryItem effect = makeItem(Enums::EffectClip);
    // With no title set, the display text falls back to this one.
    effect.untranslatedTitle = QStringLiteral("Sepia");
    const QModelIndex index = indexOf(add(effect));
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QStringLiteral("Sepia"));
    // The icon and the duration stay invalid when unknown, whereas size, rotation and audio below
    // answer with a default of their own type. Readers of the first two have to check for
    // validity.
    EXPECT_FALSE(index.data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(index.data(MediaLibraryModel::DurationRole).isValid());
    EXPECT_EQ(index.data(MediaLibraryModel::ImageSizeRole), QVariant(QSize()));
    EXPECT_EQ(index.data(MediaLibraryModel::RotationRole), QVariant(0));
    EXPECT_EQ(index.data(MediaLibraryModel::HasAudioRole), QVariant(false));
    EXPECT_TRUE(index.data(MediaLibraryModel::IsPresetRole).toBool());
    EXPECT_FALSE(index.data(MediaLibraryModel::IsMediaFileRole).toBool());
    EXPECT_FALSE(index.data(MediaLibraryModel::FavoriteRole).toBool());
    // Without an alias path, the source path is simply the file path.
    EXPECT_EQ(index.data(MediaLibraryModel::SourcePathRole).toString(), index.data(MediaLibraryModel::FilePathRole));
}

TEST_F(MediaLibraryModelTest, AudioPlacementSwitchAffectsAudioItemsOnly)
{
    MediaLibraryItem audio = makeItem(Enums::AudioClip);
    audio.canPlaceOnTimeline = true;
    MediaLibraryItem video = makeItem(Enums::VideoClip);
    video.canPlaceOnTimeline = true;
    const QModelIndex a = indexOf(add(audio));
    const QModelIndex v = indexOf(add(video));
    // The switch hides the item's own permission without overwriting it: once it is allowed again,
    // the audio item answers true although nobody has set its flag a second time.
    m_model.setAudioPlacementAllowed(false);
    EXPECT_FALSE(a.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
    EXPECT_TRUE(v.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
    m_model.setAudioPlacementAllowed(true);
    EXPECT_TRUE(a.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
}

TEST_F(MediaLibraryModelTest, ToolTips)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photoPath = dir.filePath(QStringLiteral("photo.jpg"));
    QFile file(photoPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(2048, 'x'));
    file.close();

    MediaLibraryItem effect = makeItem(Enums::EffectClip);
    effect.untranslatedTitle = QStringLiteral("Sepia");
    MediaLibraryItem color = makeItem(Enums::ColorClip, QStringLiteral("Red"));
    // This item has a file that exists, but inside the Qt resources. Its tooltip must be the
    // title, since a resource path means nothing to a user.
    MediaLibraryItem resource = makeItem(Enums::TransitionClip, QStringLiteral("Dissolve"));
    // A picture compiled into Qt's own widgets library: always there.
    resource.file = QFileInfo(QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
    ASSERT_TRUE(resource.file.exists());
    // The file is never created. Its tooltip is the bare path, with no size or other details after
    // it.
    MediaLibraryItem missing = makeItem(Enums::VideoClip, QStringLiteral("Gone"));
    missing.file = QFileInfo(dir.filePath(QStringLiteral("gone.mp4")));
    MediaLibraryItem photo = makeItem(Enums::PhotoClip, QStringLiteral("Photo"));
    photo.file = QFileInfo(photoPath);
    photo.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
    MediaLibraryItem movie = makeItem(Enums::VideoClip, QStringLiteral("Movie"));
    movie.file = QFileInfo(photoPath);
    // The property is present but holds an invalid size, so the tooltip must leave the resolution
    // line out rather than print a meaningless one.
    movie.properties.insert(PropertyKeys::ImageSize, QSize());
    // One minute plus 25000000 ticks is expected to read 01:02.5. The extra ticks are thus 2.5
    // seconds, at 10000000 ticks to the second.
    movie.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(Time::TicksPerMinute + 25000000)));

    const auto tip = [&](const MediaLibraryItem &item) { return indexOf(add(item)).data(Qt::ToolTipRole).toString(); };
    // The display role would show "Sepia" for this item, but the tooltip does not fall back to the
    // untranslated title and stays empty.
    EXPECT_EQ(tip(effect), QString());
    EXPECT_EQ(tip(color), QStringLiteral("Red"));
    EXPECT_EQ(tip(missing), QDir::toNativeSeparators(dir.filePath(QStringLiteral("gone.mp4"))));
    const QString photoTip = tip(photo);
    // Only the start and the end are compared, because the wording of the file size between them
    // is not what this test fixes. The labels are Russian, so the translation has to be installed.
    EXPECT_TRUE(photoTip.startsWith(QDir::toNativeSeparators(photoPath) + QStringLiteral("\nРазмер файла: ")))
        << qPrintable(photoTip);
    EXPECT_TRUE(photoTip.endsWith(QStringLiteral("\nРазрешение: 1920×1080"))) << qPrintable(photoTip);
    const QString movieTip = tip(movie);
    EXPECT_FALSE(movieTip.contains(QStringLiteral("Разрешение")));
    EXPECT_TRUE(movieTip.endsWith(QStringLiteral("\nДлительность: 01:02.5"))) << qPrintable(movieTip);
    EXPECT_EQ(tip(resource), QStringLiteral("Dissolve"));
}

TEST_F(MediaLibraryModelTest, Flags)
{
    MediaLibraryItem renamable = makeItem(Enums::VideoClip);
    renamable.canRename = true;
    const QModelIndex r = indexOf(add(renamable));
    // Dragging does not depend on the permission to rename: this item cannot be edited but can be
    // dragged. Only the undefined type below loses the drag flag.
    const QModelIndex fixed = indexOf(add(makeItem(Enums::EffectClip)));
    const QModelIndex none = indexOf(add(makeItem(Enums::UndefinedClip)));
    EXPECT_EQ(m_model.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_EQ(m_model.flags(r), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled);
    EXPECT_EQ(m_model.flags(fixed), Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
    EXPECT_EQ(m_model.flags(none), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

TEST_F(MediaLibraryModelTest, SetDataWritesOnlyWritableRolesAndOnlyChanges)
{
    MediaLibraryItem item = makeItem(Enums::VideoClip, QStringLiteral("Old"));
    item.canRename = true;
    const QModelIndex index = indexOf(add(item));
    const QModelIndex builtin = indexOf(add(makeItem(Enums::EffectClip)));
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);

    // The rows run in order on one item, and each starts from what the previous one left. "New" is
    // refused as a title because the edit role has just written the same text. A file path, by
    // contrast, is accepted and announced again even when it is equal. Preview changes also name
    // the decoration role, so that views redraw the picture.
    const struct
    {
        int role;
        QVariant value;
        bool result;
        QVector<int> roles;
    } cases[] = {
        {Qt::EditRole, QStringLiteral("New"), true, {Qt::EditRole}},
        {MediaLibraryModel::TitleRole, QStringLiteral("New"), false, {}},
        {MediaLibraryModel::TitleRole, QStringLiteral("Newer"), true, {MediaLibraryModel::TitleRole}},
        {MediaLibraryModel::FilePathRole, QStringLiteral("/a.mp4"), true, {MediaLibraryModel::FilePathRole}},
        {MediaLibraryModel::FilePathRole, QStringLiteral("/a.mp4"), true, {MediaLibraryModel::FilePathRole}},
        {MediaLibraryModel::TimeAddedRole, QDateTime::fromMSecsSinceEpoch(7), true, {MediaLibraryModel::TimeAddedRole}},
        {MediaLibraryModel::TimeAddedRole, QDateTime::fromMSecsSinceEpoch(7), false, {}},
        {MediaLibraryModel::CanPlaceOnTimelineRole, true, true, {MediaLibraryModel::CanPlaceOnTimelineRole}},
        {MediaLibraryModel::CanRemoveRole, false, false, {}},
        {MediaLibraryModel::PreviewStartRole,
         qint64(99),
         true,
         {MediaLibraryModel::PreviewStartRole, Qt::DecorationRole}},
        {MediaLibraryModel::PreviewStartRole, qint64(99), false, {}},
        {MediaLibraryModel::PreviewEnabledRole,
         false,
         true,
         {MediaLibraryModel::PreviewEnabledRole, Qt::DecorationRole}},
        {MediaLibraryModel::AppliedOrderRole, 2, true, {MediaLibraryModel::AppliedOrderRole}},
        {MediaLibraryModel::AppliedOrderRole, 2, false, {}},
        {MediaLibraryModel::UuidRole, QStringLiteral("{x}"), false, {}},
        {MediaLibraryModel::ClipTypeRole, 4, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        // Clearing the spy makes entry 0 the signal of this step alone.
        changed.clear();
        EXPECT_EQ(m_model.setData(index, c.value, c.role), c.result);
        // A write that returns true sends exactly one signal and a refused one sends none. ASSERT
        // is needed because the next lines read entry 0.
        ASSERT_EQ(changed.count(), c.result ? 1 : 0);
        if (c.result) {
            EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>(), index);
            EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), c.roles);
        }
    }
    // These values come from the last accepted write of each role, so the refused writes left
    // nothing behind.
    EXPECT_EQ(index.data(Qt::DisplayRole).toString(), QStringLiteral("Newer"));
    EXPECT_EQ(index.data(MediaLibraryModel::FilePathRole).toString(), QStringLiteral("/a.mp4"));
    EXPECT_EQ(index.data(MediaLibraryModel::AppliedOrderRole).toInt(), 2);

    // A built-in preset cannot be renamed; a bad index changes nothing.
    EXPECT_FALSE(m_model.setData(builtin, QStringLiteral("Mine"), MediaLibraryModel::TitleRole));
    EXPECT_FALSE(m_model.setData(QModelIndex(), QStringLiteral("Mine"), Qt::EditRole));
}

TEST_F(MediaLibraryModelTest, Favourites)
{
    const QString uuid = add(makeItem(Enums::TransitionClip, QString(), {QStringLiteral("General-T")}));
    const QModelIndex index = indexOf(uuid);
    QSignalSpy favorites(&m_model, &MediaLibraryModel::favoritesChanged);

    // Marking a favourite appends the Favorites folder to the item's list and leaves its other
    // folders in place; unmarking takes out just that entry.
    EXPECT_TRUE(m_model.setData(index, true, MediaLibraryModel::FavoriteRole));
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList({QStringLiteral("General-T"), Favorites}));
    EXPECT_TRUE(index.data(MediaLibraryModel::FavoriteRole).toBool());
    // Setting the state it already has returns false and sends no signal, so the count stays at 1.
    EXPECT_FALSE(m_model.setData(index, true, MediaLibraryModel::FavoriteRole));
    EXPECT_EQ(favorites.count(), 1);

    EXPECT_TRUE(m_model.setData(index, false, MediaLibraryModel::FavoriteRole));
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList({QStringLiteral("General-T")}));
    EXPECT_EQ(favorites.count(), 2);
    EXPECT_FALSE(m_model.setData(index, false, MediaLibraryModel::FavoriteRole));
    EXPECT_EQ(favorites.count(), 2);
}

TEST_F(MediaLibraryModelTest, UsedMarksAnnounceTheItem)
{
    const QString uuid = add(makeItem(Enums::VideoClip, QString(), {Users}));
    QSignalSpy used(&m_model, &MediaLibraryModel::isUsedChanged);
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m_model.setData(indexOf(uuid), true, MediaLibraryModel::IsUsedRole));
    // The second call changes nothing, which is why both spies below hold one entry.
    EXPECT_FALSE(m_model.setData(indexOf(uuid), true, MediaLibraryModel::IsUsedRole));
    ASSERT_EQ(used.count(), 1);
    EXPECT_EQ(used.at(0).at(0).toString(), uuid);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(m_model.setData(indexOf(uuid), false, MediaLibraryModel::IsUsedRole));
    spinEventLoop();
    EXPECT_EQ(m_model.rowCount(), 1); // not in the removed-items folder: stays
}

TEST_F(MediaLibraryModelTest, RemovingUsedItemHidesItUntilTheLastClipIsGone)
{
    // Two folders are given so that the test can see both of them replaced by the removed folder,
    // not just the one the user was looking at.
    MediaLibraryItem item = makeItem(Enums::VideoClip, QString(), {Users, QStringLiteral("{other}")});
    item.isUsed = true;
    const QString uuid = add(item);
    const QString keep = add(makeItem(Enums::VideoClip, QString(), {Users}));
    QSignalSpy folderChanged(&m_model, &MediaLibraryModel::itemFolderChanged);

    // The item is still used, so its row stays and only its folders change. Deleting it now would
    // take the item away from clips that refer to it.
    m_model.removeItem(uuid);
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList{Removed});
    ASSERT_EQ(folderChanged.count(), 1);
    EXPECT_EQ(folderChanged.at(0).at(0).toString(), uuid);
    EXPECT_EQ(folderChanged.at(0).at(1).toString(), Removed);

    // Used again before the event loop turns: the check keeps it, alone in the removed folder.
    EXPECT_TRUE(m_model.setData(indexOf(uuid), false, MediaLibraryModel::IsUsedRole));
    // Clearing the mark asks for a check on the next loop turn. By the time the check runs the
    // item is used again, so it must go by the mark at that moment and not by the one that
    // triggered it.
    EXPECT_TRUE(m_model.setData(indexOf(uuid), true, MediaLibraryModel::IsUsedRole));
    EXPECT_EQ(m_model.rowCount(), 2);
    spinEventLoop();
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList{Removed});

    // Unused: the row goes on the next turn of the event loop, not during setData.
    EXPECT_TRUE(m_model.setData(indexOf(uuid), false, MediaLibraryModel::IsUsedRole));
    // The row is still there right after the call, so a caller can go on using its index until
    // control returns to the event loop.
    EXPECT_EQ(m_model.rowCount(), 2);
    spinEventLoop();
    EXPECT_EQ(uuidsOf(m_model), QStringList{keep});
}

TEST_F(MediaLibraryModelTest, RemovedItemCheckIsDroppedWithTheModel)
{
    // The model lives on the heap so that it can be destroyed while the check is still waiting.
    auto model = std::make_unique<MediaLibraryModel>();
    MediaLibraryItem item = makeItem(Enums::VideoClip, QString(), {Removed});
    // Being used and already in the removed folder, the item needs no removeItem call: clearing
    // the mark is enough to set off the delayed check.
    item.isUsed = true;
    model->mergeItems({item});
    EXPECT_TRUE(model->setData(model->index(0, 0), false, MediaLibraryModel::IsUsedRole));
    model.reset();
    spinEventLoop(); // must not touch the destroyed model
    // There is no value left to compare; getting here without a crash is the result.
    SUCCEED();
}

TEST_F(MediaLibraryModelTest, RemoveUnusedItemAndItemsInFolder)
{
    const QString a = add(makeItem(Enums::VideoClip, QString(), {Users}));
    const QString b = add(makeItem(Enums::VideoClip, QString(), {Users}));
    const QString c = add(makeItem(Enums::ColorClip, QString(), {QStringLiteral("{colors}")}));
    const QString d = add(makeItem(Enums::VideoClip, QString(), {Removed}));
    QSignalSpy removed(&m_model, &QAbstractItemModel::rowsRemoved);

    m_model.removeItem(QStringLiteral("{nothing}"));
    EXPECT_EQ(removed.count(), 0);
    m_model.removeItemsInFolder(Users);
    EXPECT_EQ(uuidsOf(m_model), QStringList({c, d}));
    // Rows 0 and 1 are neighbours, yet each goes with its own signal. Item d stays, because it
    // lies in the removed folder and not in this one.
    EXPECT_EQ(removed.count(), 2);
    // An item that is not used goes at once, without a turn of the event loop.
    m_model.removeItem(d);
    EXPECT_EQ(uuidsOf(m_model), QStringList({c}));
    Q_UNUSED(a)
    Q_UNUSED(b)
}

// A folder's items go one removal signal each, and whoever listens sees at every signal the
// library exactly as the removals so far leave it: the row named is the item removed, and the
// rows read back are the remaining items in their order.
TEST_F(MediaLibraryModelTest, RemovingAFolderAnnouncesEachItemOverAConsistentLibrary)
{
    QStringList expected;
    QStringList inFolder;
    // Items 0 and 1 belong to the folder, 2 does not, 3 to 5 do again, and so on. Such uneven runs
    // would expose a removal that skips a row after the rows behind it have moved up.
    for (int i = 0; i < 40; ++i) {
        // Runs of one, two and three items of the folder between the others.
        const bool member = i % 7 == 1 || i % 7 == 3 || i % 7 == 4 || i % 5 == 0;
        const QString uuid = add(
            makeItem(Enums::VideoClip, QStringLiteral("item %1").arg(i), {member ? Users : QStringLiteral("{other}")}));
        (member ? inFolder : expected).append(uuid);
    }

    // A mirror of the rows that the two handlers keep in step with the model. Each announced row
    // is looked up in it, so a row number from before an earlier removal would name the wrong
    // uuid.
    QStringList remaining = uuidsOf(m_model);
    int announced = 0;
    QObject::connect(
        &m_model, &QAbstractItemModel::rowsAboutToBeRemoved, &m_model, [&](const QModelIndex &, int first, int last) {
            // Each signal must cover a single row. This ASSERT leaves only the handler, not the
            // test.
            ASSERT_EQ(first, last);
            EXPECT_EQ(m_model.index(first, 0).data(MediaLibraryModel::UuidRole).toString(), remaining.at(first));
            EXPECT_TRUE(inFolder.contains(remaining.at(first)));
            // The mirror is shortened before the model drops the row, so that it already shows the
            // expected state when rowsRemoved compares the two.
            remaining.removeAt(first);
        });
    QObject::connect(&m_model, &QAbstractItemModel::rowsRemoved, &m_model, [&] {
        ++announced;
        EXPECT_EQ(uuidsOf(m_model), remaining);
    });

    m_model.removeItemsInFolder(Users);
    // Guards against handlers that never ran, in which case their checks would have passed
    // unnoticed.
    EXPECT_EQ(announced, inFolder.size());
    EXPECT_EQ(uuidsOf(m_model), expected);
    // Finding each survivor by uuid shows that lookups still lead to the right items after their
    // rows have moved. qAsConst keeps the loop from detaching the list.
    for (const QString &uuid : qAsConst(expected))
        EXPECT_EQ(m_model.itemByUuid(uuid).uuid, uuid);

    // The library takes further changes as before.
    const QString added = add(makeItem(Enums::AudioClip, QStringLiteral("after"), {Users}));
    EXPECT_EQ(uuidsOf(m_model), expected + QStringList(added));
}

TEST_F(MediaLibraryModelTest, SetItemFolder)
{
    const QString uuid = add(makeItem(Enums::ColorClip, QString(), {QStringLiteral("f")}));
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    QSignalSpy folderChanged(&m_model, &MediaLibraryModel::itemFolderChanged);

    // The item is already in this folder, so adding it again must change nothing and send neither
    // signal.
    m_model.setItemFolder(1, uuid, QStringLiteral("f"), false);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(folderChanged.count(), 0);

    // Operation 1 appends a folder to the item's list, while operation 2 below puts the target in
    // place of the old folders.
    m_model.setItemFolder(1, uuid, Users, false);
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList({QStringLiteral("f"), Users}));
    EXPECT_EQ(folderChanged.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    // An empty role list is Qt's way of saying that any role may have changed.
    EXPECT_TRUE(changed.at(0).at(2).value<QVector<int>>().isEmpty());

    // Moving within the user's folder keeps it and re-adds the target: both signals again.
    m_model.setItemFolder(2, uuid, QStringLiteral("f"), true);
    // The list was f, Users. The move drops f, keeps Users because the last argument is true, and
    // then appends f, which reverses the order.
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList({Users, QStringLiteral("f")}));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(folderChanged.count(), 2);

    // With the last argument false even the users folder goes, and only the target is left.
    m_model.setItemFolder(2, uuid, QStringLiteral("g"), false);
    EXPECT_EQ(m_model.itemByUuid(uuid).folders, QStringList({QStringLiteral("g")}));
    m_model.setItemFolder(2, QStringLiteral("{nothing}"), QStringLiteral("g"), false);
    // The three signals are the added users folder and the two moves; the unknown uuid adds none.
    EXPECT_EQ(folderChanged.count(), 3);
}

TEST_F(MediaLibraryModelTest, MergeItemsReplacesInPlaceAndAppendsNew)
{
    MediaLibraryItem first = makeItem(Enums::VideoClip, QStringLiteral("one"));
    MediaLibraryItem second = makeItem(Enums::VideoClip, QStringLiteral("two"));
    m_model.mergeItems({first, second});
    QSignalSpy reset(&m_model, &QAbstractItemModel::modelReset);

    MediaLibraryItem renamed = first;
    renamed.title = QStringLiteral("ONE");
    renamed.isUsed = true;
    MediaLibraryItem third = makeItem(Enums::AudioClip, QStringLiteral("three"));
    // The new item stands on both sides of the changed one and has the same uuid twice. Matching
    // is done against the items that were there before the call, so both copies are appended,
    // while the renamed one takes over row 0.
    m_model.mergeItems({third, renamed, third});

    // The whole batch is announced by one reset, however many items were replaced or appended.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(uuidsOf(m_model), QStringList({first.uuid, second.uuid, third.uuid, third.uuid}));
    EXPECT_EQ(m_model.index(0, 0).data().toString(), QStringLiteral("ONE"));
    EXPECT_TRUE(m_model.index(0, 0).data(MediaLibraryModel::IsUsedRole).toBool());
}

TEST_F(MediaLibraryModelTest, LookupsByUuid)
{
    const QString uuid = add(makeItem(Enums::VideoClip, QStringLiteral("x")));
    EXPECT_EQ(m_model.itemByUuid(uuid).title, QStringLiteral("x"));
    // QUuid writes its hex digits in lower case, so the upper-case text finds nothing. A miss
    // returns an item of the undefined type, which is how a caller can tell.
    EXPECT_EQ(m_model.itemByUuid(uuid.toUpper()).clipType, Enums::UndefinedClip); // exact comparison
    EXPECT_EQ(m_model.item(m_model.indexByUuid(uuid)).uuid, uuid);
    EXPECT_EQ(m_model.item(QModelIndex()).clipType, Enums::UndefinedClip);
    EXPECT_FALSE(m_model.indexByUuid(QStringLiteral("{none}")).isValid());
    EXPECT_EQ(m_model.dataByUuid(uuid, Qt::DisplayRole).toString(), QStringLiteral("x"));
    EXPECT_FALSE(m_model.dataByUuid(QStringLiteral("{none}"), Qt::DisplayRole).isValid());
}

TEST_F(MediaLibraryModelTest, FolderCountsAndColourSamples)
{
    const QString colors = MediaItemsUuids::ColorSamplesFolder;
    // This sample is hidden and the next one is also in the users folder. Both count as members of
    // the colour folder, but neither makes hasColorSamples true.
    add(makeItem(Enums::ColorClip, QString(), {colors, MediaItemsUuids::HiddenFolder}));
    add(makeItem(Enums::ColorClip, QString(), {colors, Users}));
    add(makeItem(Enums::VideoClip, QString(), {Users}));
    // An empty folder uuid stands for the whole library.
    EXPECT_EQ(m_model.itemCountInFolder(QString()), m_model.rowCount());
    EXPECT_EQ(m_model.itemCountInFolder(Users), 2);
    EXPECT_EQ(m_model.itemCountInFolder(colors), 2);
    EXPECT_FALSE(m_model.hasColorSamples());
    add(makeItem(Enums::ColorClip, QString(), {colors}));
    EXPECT_TRUE(m_model.hasColorSamples());
}

// The answer is kept up to date by every change of the rows instead of walked for: after each step
// it is what the rule, read off the rows the model shows, gives, and what the step must give.
TEST_F(MediaLibraryModelTest, ColourSampleAnswerFollowsEveryChangeOfTheRows)
{
    const QString colors = MediaItemsUuids::ColorSamplesFolder;
    const QString hidden = MediaItemsUuids::HiddenFolder;
    // Works the answer out afresh from the roles of each row: in the samples folder, and neither
    // hidden nor in the users folder. It shares nothing with the stored answer and so can catch
    // one that has gone stale.
    const auto ruleOverRows = [&] {
        for (int row = 0; row < m_model.rowCount(); ++row) {
            const QVariantList folders = m_model.index(row, 0).data(MediaLibraryModel::FoldersRole).toList();
            if (folders.contains(colors) && !folders.contains(hidden) && !folders.contains(Users))
                return true;
        }
        return false;
    };
    MediaFileRepository repository;
    m_model.setRepository(&repository);
    QStringList shown;
    for (int row = 0; row < m_model.rowCount(); ++row) {
        const QVariantList folders = m_model.index(row, 0).data(MediaLibraryModel::FoldersRole).toList();
        if (folders.contains(colors) && !folders.contains(hidden))
            shown.append(m_model.index(row, 0).data(MediaLibraryModel::UuidRole).toString());
    }
    // With fewer than two visible samples, hiding all but one would do nothing and the second step
    // would prove nothing.
    ASSERT_GE(shown.size(), 2);
    const QString last = shown.takeLast();
    // A copy taken before any step, with the original folders. Merging it later brings the sample
    // back to its first state.
    const MediaLibraryItem lastItem = m_model.itemByUuid(last);
    MediaLibraryItem userColour = makeItem(Enums::ColorClip, QStringLiteral("mine"), {colors});
    MediaLibraryItem lastInUsersFolder = lastItem;
    lastInUsersFolder.folders = QStringList{colors, Users};

    struct Step
    {
        const char *what;
        std::function<void()> change;
        bool expected;
    };
    // The order matters, because each step starts from the state the previous one left. Between
    // them the steps cover adding and moving folders, the favourite mark, replacing, appending,
    // and removing one item or a whole folder. The favourite step expects no change, since that
    // folder plays no part in the rule.
    const std::vector<Step> steps = {
        {"loaded from the repository", [] {}, true},
        {"every shown sample but one hidden",
         [&] {
             for (const QString &uuid : qAsConst(shown))
                 m_model.setItemFolder(MediaLibraryModel::AddToFolder, uuid, hidden, false);
         },
         true},
        {"the last one hidden", [&] { m_model.setItemFolder(MediaLibraryModel::AddToFolder, last, hidden, false); },
         false},
        {"moved back to the samples alone",
         [&] { m_model.setItemFolder(MediaLibraryModel::MoveToFolder, last, colors, false); }, true},
        {"made a favourite", [&] { m_model.setData(indexOf(last), true, MediaLibraryModel::FavoriteRole); }, true},
        {"put in the users folder", [&] { m_model.setItemFolder(MediaLibraryModel::AddToFolder, last, Users, false); },
         false},
        {"replaced by a copy outside the users folder", [&] { m_model.mergeItems({lastItem}); }, true},
        {"replaced by a copy in the users folder", [&] { m_model.mergeItems({lastInUsersFolder}); }, false},
        {"a sample of the user's added", [&] { m_model.mergeItems({userColour}); }, true},
        {"that sample removed", [&] { m_model.removeItem(userColour.uuid); }, false},
        {"added twice",
         [&] {
             // One merge does two things: the user's colour, removed in the step before, is
             // appended again, and the last sample is replaced by its copy outside the users
             // folder. Two samples then count at once.
             m_model.mergeItems({userColour, lastItem});
         },
         true},
        {"the samples folder emptied", [&] { m_model.removeItemsInFolder(colors); }, false},
        {"one added again", [&] { m_model.mergeItems({userColour}); }, true},
    };
    for (const Step &step : steps) {
        step.change();
        EXPECT_EQ(m_model.hasColorSamples(), step.expected) << step.what;
        // The first check compares with the value written in the table, this one with the rows
        // themselves, so a mistake in the table cannot hide a wrong answer.
        EXPECT_EQ(m_model.hasColorSamples(), ruleOverRows()) << step.what;
    }
    // Hidden samples had kept the colour folder in their lists, so emptying it removed them as
    // well. Only the colour added in the last step is left.
    EXPECT_EQ(m_model.itemCountInFolder(colors), 1);
}

TEST_F(MediaLibraryModelTest, ClearAppliedOrder)
{
    MediaLibraryItem a = makeItem(Enums::EffectClip);
    a.appliedOrder = 1;
    MediaLibraryItem b = makeItem(Enums::EffectClip);
    b.appliedOrder = 2;
    m_model.mergeItems({a, b});
    QSignalSpy changed(&m_model, &QAbstractItemModel::dataChanged);
    m_model.clearAppliedOrder();
    // The value -1 marks an item without a place in the applied order.
    EXPECT_EQ(m_model.index(0, 0).data(MediaLibraryModel::AppliedOrderRole).toInt(), -1);
    EXPECT_EQ(m_model.index(1, 0).data(MediaLibraryModel::AppliedOrderRole).toInt(), -1);
    // Both rows are reported by one signal that spans row 0 to row 1, and not by one signal per
    // item.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.at(0).at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>({0, MediaLibraryModel::AppliedOrderRole}));
}

TEST_F(MediaLibraryModelTest, SizesAndPathSet)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto writeFile = [&](const QString &name, int bytes) {
        const QString path = dir.filePath(name);
        // Opening for writing only empties an existing file, so a second call with the same name
        // replaces the content and the size. The file is closed when the lambda ends, before
        // anyone asks for its size.
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        return path;
    };
    MediaLibraryItem used = makeItem(Enums::VideoClip);
    used.file = QFileInfo(writeFile(QStringLiteral("Used.MP4"), 100));
    used.isUsed = true;
    MediaLibraryItem unused = makeItem(Enums::PhotoClip);
    unused.file = QFileInfo(writeFile(QStringLiteral("photo.jpg"), 30));
    MediaLibraryItem gone = makeItem(Enums::AudioClip);
    gone.file = QFileInfo(dir.filePath(QStringLiteral("gone.mp3")));
    gone.isUsed = true;
    MediaLibraryItem color = makeItem(Enums::ColorClip);
    // This file exists and is large, so it would show at once if a colour item were counted among
    // the media files.
    color.file = QFileInfo(writeFile(QStringLiteral("not-media.bin"), 1000));
    MediaLibraryItem resource = makeItem(Enums::TransitionClip);
    resource.file = QFileInfo(QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png"));
    m_model.mergeItems({used, unused, gone, color, resource});

    // The sum is 100 + 30. The missing file, the colour's 1000 bytes and the resource add nothing,
    // and with true only the used 100 remain.
    EXPECT_EQ(m_model.mediaFilesSize(false), 130);
    EXPECT_EQ(m_model.mediaFilesSize(true), 100);
    // Sizes are read from disk at the time of asking.
    writeFile(QStringLiteral("photo.jpg"), 50);
    // Now 100 + 50. A QFileInfo may keep the size it read first, so the model has to ask the disk
    // again and not rely on the stored object.
    EXPECT_EQ(m_model.mediaFilesSize(false), 150);

    // The temporary folder may itself be reached through a link, so the expected paths are
    // resolved first. The set holds them in lower case and leaves out the missing file and the
    // resource, but the colour's file is in it although its size was not counted.
    const QString canonicalDir = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(m_model.filePathSet(), QSet<QString>({(canonicalDir + QStringLiteral("/Used.MP4")).toLower(),
                                                    (canonicalDir + QStringLiteral("/photo.jpg")).toLower(),
                                                    (canonicalDir + QStringLiteral("/not-media.bin")).toLower()}));
}

TEST_F(MediaLibraryModelTest, DragsCarryTheItemListAndDropsAreRefused)
{
    EXPECT_EQ(m_model.mimeTypes(), QStringList{QStringLiteral("vadevorurevure/medialibraryitemlist")});
    // No indexes means no data object at all, so callers have to be ready for null.
    EXPECT_EQ(m_model.mimeData({}), nullptr);
    const QString uuid = add(makeItem(Enums::VideoClip, QStringLiteral("a")));
    // The caller owns the object that mimeData returns, hence the smart pointer.
    std::unique_ptr<QMimeData> data(m_model.mimeData({indexOf(uuid)}));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("vadevorurevure/medialibraryitemlist")));
    // The data has the model's own format and is still refused, so dragging items within the
    // library cannot duplicate them; the row count below confirms it.
    EXPECT_FALSE(m_model.canDropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(m_model.dropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    EXPECT_EQ(m_model.rowCount(), 1);
}
