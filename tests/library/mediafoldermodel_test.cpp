/*
 * Tests the folder list that a MediaLibraryModel offers through folderModel. Folders are added,
 * renamed and removed with the ordinary item model calls, and an item belongs to a folder by
 * carrying that folder's uuid, from which the shown counts follow. The last test loads a
 * repository instead, which resets the list and fills it with built-in folders that refuse
 * changes. The fixture gives each test a fresh library, so no folder carries over.
 */
#include "library/basemediarepository.h"
#include "library/mediafoldermodel.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

class MediaFolderModelTest : public ::testing::Test
{
protected:
    MediaFolderModel &folders() { return *m_library.folderModel(); }

    // A new folder at the end, renamed; returns its index.
    QModelIndex addFolder(const QString &title)
    {
        const int row = folders().rowCount();
        // EXPECT is used because ASSERT cannot leave a function that returns a value. The row
        // equals the current count, which is the last position insertRows accepts.
        EXPECT_TRUE(folders().insertRows(row, 1));
        const QModelIndex index = folders().index(row, 0);
        EXPECT_TRUE(folders().setData(index, title, MediaLibraryModel::TitleRole));
        return index;
    }

    // Items are tied to a folder by its uuid string alone, so the folder need not exist in the
    // list.
    void addItems(int count, const QString &folder)
    {
        QVector<MediaLibraryItem> items;
        for (int i = 0; i < count; ++i) {
            MediaLibraryItem item;
            item.clipType = Enums::VideoClip;
            // A fresh uuid for each item matters, since mergeItems replaces an item whose uuid is
            // already in the library.
            item.uuid = QUuid::createUuid().toString();
            item.folders = QStringList{folder};
            items.append(item);
        }
        m_library.mergeItems(items);
    }

    MediaLibraryModel m_library;
};

} // namespace

TEST_F(MediaFolderModelTest, ShowsTitleAndItemCount)
{
    const QModelIndex video = addFolder(QStringLiteral("Видео"));
    const QModelIndex empty = addFolder(QStringLiteral("Пусто"));
    const QString uuid = video.data(MediaLibraryModel::UuidRole).toString();
    addItems(12, uuid);
    // These three lie in a folder that is not in the list, so they must not show up in either
    // count.
    addItems(3, QStringLiteral("{elsewhere}"));

    EXPECT_EQ(video.data(Qt::DisplayRole).toString(), QStringLiteral("Видео (12)"));
    EXPECT_EQ(video.data(MediaLibraryModel::ItemCountRole).toInt(), 12);
    EXPECT_EQ(empty.data(Qt::DisplayRole).toString(), QStringLiteral("Пусто (0)"));
    EXPECT_EQ(video.data(Qt::ToolTipRole).toString(), QStringLiteral("Видео"));
    EXPECT_EQ(video.data(Qt::EditRole).toString(), QStringLiteral("Видео"));
    EXPECT_EQ(video.data(MediaLibraryModel::ItemUuidRole).toString(), uuid);
    EXPECT_FALSE(video.data(MediaLibraryModel::ClipTypeRole).isValid());
    // Only rows 0 and 1 exist, so index gives an invalid index for row 5 and data has to answer it
    // with an invalid value.
    EXPECT_FALSE(folders().data(folders().index(5, 0), Qt::DisplayRole).isValid());
    EXPECT_EQ(folders().rowCount(video), 0);
}

TEST_F(MediaFolderModelTest, InsertRowsMakesRenamableFolders)
{
    QSignalSpy inserted(&folders(), &QAbstractItemModel::rowsInserted);
    EXPECT_FALSE(folders().insertRows(0, 0));
    EXPECT_FALSE(folders().insertRows(-1, 1));
    // In an empty list the only valid insert position is 0, so row 1 is already past the end. None
    // of the refused calls may send a signal.
    EXPECT_FALSE(folders().insertRows(1, 1));
    EXPECT_EQ(inserted.count(), 0);

    ASSERT_TRUE(folders().insertRows(0, 1));
    EXPECT_EQ(inserted.count(), 1);
    const QModelIndex index = folders().index(0, 0);
    EXPECT_EQ(index.data(MediaLibraryModel::TitleRole).toString(), QStringLiteral("New Folder"));
    // QUuid turns text it cannot parse into a null uuid, so this proves that the new folder got a
    // well-formed one.
    EXPECT_FALSE(QUuid(index.data(MediaLibraryModel::UuidRole).toString()).isNull());
    EXPECT_TRUE(index.data(MediaLibraryModel::CanRenameRole).toBool());
    EXPECT_TRUE(index.data(MediaLibraryModel::CanRemoveRole).toBool());
    EXPECT_TRUE(index.data(MediaLibraryModel::DropEnabledRole).toBool());
    // Beyond the list model's own flags (selectable, enabled, no children).
    EXPECT_EQ(folders().flags(index) & ~Qt::ItemNeverHasChildren,
              Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDropEnabled);
    EXPECT_EQ(folders().flags(QModelIndex()), Qt::NoItemFlags);

    // Folders of one insert never share an identity (they would share their items).
    ASSERT_TRUE(folders().insertRows(1, 2));
    EXPECT_NE(folders().index(1, 0).data(MediaLibraryModel::UuidRole),
              folders().index(2, 0).data(MediaLibraryModel::UuidRole));
    // A list has no children.
    EXPECT_FALSE(folders().insertRows(0, 1, folders().index(0, 0)));
}

TEST_F(MediaFolderModelTest, RenameEmitsForTheEditedRole)
{
    const QModelIndex index = addFolder(QStringLiteral("A"));
    QSignalSpy changed(&folders(), &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(folders().setData(index, QStringLiteral("B"), Qt::EditRole));
    ASSERT_EQ(changed.count(), 1);
    // Argument 2 of dataChanged is the role list. It names the role that was written, although the
    // title role reads the new text too.
    EXPECT_EQ(changed.at(0).at(2).value<QVector<int>>(), QVector<int>{Qt::EditRole});
    EXPECT_EQ(index.data(MediaLibraryModel::TitleRole).toString(), QStringLiteral("B"));

    EXPECT_FALSE(folders().setData(index, QStringLiteral("C"), Qt::ToolTipRole));
    EXPECT_FALSE(folders().setData(QModelIndex(), QStringLiteral("C"), Qt::EditRole));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MediaFolderModelTest, RemoveRowsWithinRangeOnly)
{
    addFolder(QStringLiteral("a"));
    addFolder(QStringLiteral("b"));
    addFolder(QStringLiteral("c"));
    QSignalSpy removed(&folders(), &QAbstractItemModel::rowsRemoved);
    EXPECT_FALSE(folders().removeRows(3, 1));
    // Rows 2 and 3 are asked for but the last one is 2. The whole request is refused rather than
    // cut down to the one row that exists.
    EXPECT_FALSE(folders().removeRows(2, 2));
    EXPECT_FALSE(folders().removeRows(0, 0));
    EXPECT_FALSE(folders().removeRows(-1, 1));
    EXPECT_EQ(removed.count(), 0);
    EXPECT_TRUE(folders().removeRows(0, 2));
    EXPECT_EQ(folders().rowCount(), 1);
    EXPECT_EQ(folders().index(0, 0).data(MediaLibraryModel::TitleRole).toString(), QStringLiteral("c"));
    // Two neighbouring rows go in a single removal, so there is one signal and not two.
    EXPECT_EQ(removed.count(), 1);
}

namespace {

// A repository that hands over fixed content, as the real ones do once at start-up.
class FixedRepository : public BaseMediaRepository
{
public:
    void loadFolders(QVector<MediaFolder> &folders) override
    {
        // This folder gets no uuid, and the test expects it to count all three items, including
        // the one that lies in no folder.
        MediaFolder all;
        all.title = QStringLiteral("All");
        MediaFolder slides;
        slides.uuid = QStringLiteral("{16C1C496-20BC-4B62-9E1F-392C3BA0376A}");
        slides.title = QStringLiteral("Slides");
        slides.translationContext = QStringLiteral("Repositories_Transitions");
        folders << all << slides;
    }
    void loadItems(QVector<MediaLibraryItem> &items) override
    {
        // Item 0 stays without a folder and items 1 and 2 go into Slides, which gives the counts 3
        // and 2 checked below.
        for (int i = 0; i < 3; ++i) {
            MediaLibraryItem item;
            item.clipType = Enums::TransitionClip;
            item.uuid = QUuid::createUuid().toString();
            if (i > 0)
                item.folders << QStringLiteral("{16C1C496-20BC-4B62-9E1F-392C3BA0376A}");
            items.append(item);
        }
    }
};

} // namespace

TEST_F(MediaFolderModelTest, BuiltInFoldersFromARepository)
{
    // Put in first so that the row count of 2 after loading shows that the old folders were
    // replaced and not added to.
    addFolder(QStringLiteral("gone after the reset"));
    QSignalSpy reset(&folders(), &QAbstractItemModel::modelReset);
    FixedRepository repository;
    m_library.setRepository(&repository);
    EXPECT_EQ(reset.count(), 1);
    ASSERT_EQ(folders().rowCount(), 2);
    EXPECT_EQ(m_library.rowCount(), 3);

    const QModelIndex all = folders().index(0, 0);
    const QModelIndex slides = folders().index(1, 0);
    EXPECT_EQ(all.data().toString(), QStringLiteral("All (3)"));
    // A built-in title shows translated under its context; the stored title stays as it was.
    EXPECT_EQ(slides.data().toString(), QStringLiteral("Сдвиг (2)"));
    // The Russian text appears only if a translation for this context is installed before the test
    // runs. The tooltip carries the title without the count.
    EXPECT_EQ(slides.data(Qt::ToolTipRole).toString(), QStringLiteral("Сдвиг"));

    // Built-in folders are fixed.
    QSignalSpy changed(&folders(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(folders().setData(slides, QStringLiteral("Mine"), Qt::EditRole));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(folders().flags(slides) & (Qt::ItemIsEditable | Qt::ItemIsDropEnabled), Qt::NoItemFlags);
    EXPECT_FALSE(slides.data(MediaLibraryModel::CanRemoveRole).toBool());
}
