#pragma once

#include "library/medialibraryitem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QSet>
#include <QVector>

class BaseMediaRepository;
class MediaFolderModel;

// The flat item model of one media library: the rows are library items, the folders live in the
// child folder model. GUI thread only.
class MediaLibraryModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // Shared with the folder model; the numbers are part of what views and delegates ask for.
    enum Roles {
        UuidRole = 256,
        ItemUuidRole = 257,
        TitleRole = 258,
        ClipTypeRole = 259,
        DurationRole = 260,
        FoldersRole = 261,
        FilePathRole = 262,
        FileMissingRole = 263,
        IsUsedRole = 264,
        TimeAddedRole = 265,
        ImageSizeRole = 266,
        RotationRole = 267,
        HasAudioRole = 268,
        PropertiesRole = 269,
        FavoriteRole = 270,
        BrushRole = 271,
        ItemCountRole = 272,
        CanPlayRole = 273,
        CanPlaceOnTimelineRole = 274,
        CanRenameRole = 275,
        CanRemoveRole = 276,
        DropEnabledRole = 277,
        CanShowInShellRole = 278,
        IsMediaFileRole = 279,
        IsPresetRole = 280,
        SourcePathRole = 281,
        PreviewStartRole = 282,
        IsVideoRole = 283,
        PreviewEnabledRole = 284,
        AppliedOrderRole = 285
    };
    Q_ENUM(Roles)

    // Modes of setItemFolder.
    enum FolderMode { AddToFolder = 1, MoveToFolder = 2 };

    explicit MediaLibraryModel(QObject *parent = nullptr);
    ~MediaLibraryModel() override;

    MediaFolderModel *folderModel() const { return m_folderModel; }
    // Fills a fresh, empty model: the folders, then the repository's items appended as they come.
    void setRepository(BaseMediaRepository *repository);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Library drags carry the item list; the model takes no drops.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    void mergeItems(const QVector<MediaLibraryItem> &incoming);

    MediaLibraryItem item(const QModelIndex &index) const;
    // The item of a valid row without a copy, for passes over every row; valid until the next change.
    const MediaLibraryItem &itemAt(int row) const { return m_items.at(row < m_gapStart ? row : row + m_gapSize); }
    MediaLibraryItem itemByUuid(const QString &uuid) const;
    QModelIndex indexByUuid(const QString &uuid) const;
    QVariant dataByUuid(const QString &uuid, int role) const;
    int itemCountInFolder(const QString &folderUuid) const;
    // Whether an item lies in the colour-samples folder and in neither the hidden nor the users
    // folder; answered from a count kept with every change of the rows, so it costs nothing however
    // large the library is.
    bool hasColorSamples() const { return m_colorSampleCount > 0; }
    qint64 mediaFilesSize(bool usedOnly) const;
    QSet<QString> filePathSet() const;

    void setItemFolder(int mode, const QString &itemUuid, const QString &folderUuid, bool keepUsersFolder);
    void removeItem(const QString &uuid);
    void removeItemsInFolder(const QString &folderUuid);
    void clearAppliedOrder();
    // Marks exactly the items whose uuids are given as used, without notifications: the project
    // reader recomputes the marks while it builds the project, before anything shows them.
    void setUsedMarks(const QSet<QString> &usedUuids);
    void setAudioPlacementAllowed(bool allowed) { m_audioPlacementAllowed = allowed; }

    // Brings the user's files into the library: files already in it are selected (and taken back
    // from the removed items), new ones are probed on a worker and appended, and up to three message
    // boxes list what was already there, what could not be opened and what came with limitations.
    // Shows the progress window when the work takes longer than half a second. Returns when all is
    // done, message boxes included. GUI thread.
    void addFiles(const QStringList &paths);
    // The message with its placeholder filled: one entry as it is; more as numbered lines after a
    // line break, at most ten, and "..." when some were left out.
    static QString formatFileList(const QString &text, const QStringList &list);

Q_SIGNALS:
    void favoritesChanged();
    void itemFolderChanged(const QString &itemUuid, const QString &newFolderUuid);
    void selectRequest(const QVector<QPersistentModelIndex> &indexes);
    bool isUsedChanged(const QString &itemUuid);

private:
    int rowOf(const QString &uuid) const;
    void rebuildRowHints() const;
    bool isValidRow(const QModelIndex &index) const;
    QString toolTip(const MediaLibraryItem &item) const;
    bool writeRole(MediaLibraryItem &item, const QVariant &value, int role);
    void removeRow(int row);
    MediaLibraryItem &itemAtRow(int row) { return m_items[row < m_gapStart ? row : row + m_gapSize]; }
    // The gap of a removal of many rows: emptied slots between the rows before m_gapStart and the
    // rest; every read maps rows around it, and every other change closes it first.
    void moveGapTo(int row);
    void dropRowIntoGap(int row);
    void closeGap();
    // Runs on the event loop after an item of the removed-items folder stopped being used.
    void dropRemovedItemIfUnused(const QString &uuid);
    // Keeps m_colorSampleCount: an item counted in or out as it comes, goes or changes folders.
    static bool isShownColorSample(const MediaLibraryItem &item);
    void countColorSample(const MediaLibraryItem &item, int sign);
    void recountColorSamples();

    QVector<MediaLibraryItem> m_items;
    // Where each uuid was last seen. A hint, never trusted: a hit is checked against the row, and
    // a miss falls back to the scan, so the edits of m_items need not keep it up to date.
    mutable QHash<QString, int> m_rowHints;
    int m_gapStart = 0;
    int m_gapSize = 0;
    // The rows for which isShownColorSample holds.
    int m_colorSampleCount = 0;
    MediaFolderModel *m_folderModel = nullptr;
    bool m_audioPlacementAllowed = true;
};
