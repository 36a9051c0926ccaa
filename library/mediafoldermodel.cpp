/*
 * Presents the folders of a library as a flat list with editable titles. The rows live in one
 * vector, which resetFolders fills from a repository and which setData, insertRows and removeRows
 * then change. Item counts are not stored: data asks the library model on each read, and nothing
 * in this class signals that a count has changed.
 */
#include "library/mediafoldermodel.h"

#include "library/basemediarepository.h"
#include "library/builtinnames.h"
#include "library/medialibrarymodel.h"

#include <QUuid>

// The library is also the QObject parent, so it deletes this model, and the raw pointer needs no
// cleanup here.
MediaFolderModel::MediaFolderModel(MediaLibraryModel *library)
    : QAbstractListModel(library)
    , m_library(library)
{
}

MediaFolderModel::~MediaFolderModel() = default;

int MediaFolderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_folders.size();
}

bool MediaFolderModel::isValidRow(const QModelIndex &index) const
{
    // The model check rejects an index of another model, such as a proxy, whose row might be in
    // range but mean a different folder.
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < m_folders.size();
}

QString MediaFolderModel::title(const MediaFolder &folder) const
{
    // Translation happens only on reading. A user folder has no context, so one named "Blur" keeps
    // that name.
    if (!folder.translationContext.isEmpty() && !folder.title.isEmpty())
        return translateBuiltinName(folder.translationContext, folder.title);
    return folder.title;
}

QVariant MediaFolderModel::data(const QModelIndex &index, int role) const
{
    if (!isValidRow(index))
        return QVariant();
    const MediaFolder &folder = m_folders.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1 (%2)")
            .arg(title(folder))
            .arg(m_library ? m_library->itemCountInFolder(folder.uuid) : 0);
    // The editor gets the bare title. With the display text, a folder shown as "Trips (4)" would
    // be saved with the count in its name.
    case Qt::EditRole:
    case Qt::ToolTipRole:
    case MediaLibraryModel::TitleRole:
        return title(folder);
    case MediaLibraryModel::UuidRole:
    case MediaLibraryModel::ItemUuidRole:
        return folder.uuid;
    case MediaLibraryModel::ItemCountRole:
        return m_library ? m_library->itemCountInFolder(folder.uuid) : 0;
    case MediaLibraryModel::CanRenameRole:
        return folder.canRename;
    case MediaLibraryModel::CanRemoveRole:
        return folder.canRemove;
    case MediaLibraryModel::DropEnabledRole:
        return folder.dropEnabled;
    default:
        return QVariant();
    }
}

bool MediaFolderModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isValidRow(index) || (role != Qt::EditRole && role != MediaLibraryModel::TitleRole))
        return false;
    MediaFolder &folder = m_folders[index.row()];
    // Checked here as well as in flags, because code can call setData without going through a
    // view.
    if (!folder.canRename)
        return false;
    folder.title = value.toString();
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags MediaFolderModel::flags(const QModelIndex &index) const
{
    if (!isValidRow(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    const MediaFolder &folder = m_folders.at(index.row());
    if (folder.canRename)
        result |= Qt::ItemIsEditable;
    if (folder.dropEnabled)
        result |= Qt::ItemIsDropEnabled;
    return result;
}

bool MediaFolderModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // A list has no children: rows under a parent would be announced where they do not exist.
    if (parent.isValid() || count < 1 || row < 0 || row > rowCount(parent))
        return false;
    // Callers insert one folder at a time; every folder of a larger insert still gets its own uuid,
    // since two folders sharing one would share their items too.
    beginInsertRows(parent, row, row + count - 1);
    for (int i = 0; i < count; ++i) {
        MediaFolder folder;
        folder.uuid = QUuid::createUuid().toString();
        folder.title = QStringLiteral("New Folder");
        folder.canRename = true;
        folder.canRemove = true;
        folder.dropEnabled = true;
        // Adding i keeps the new folders in the announced range: two inserted at row 1 land in
        // rows 1 and 2.
        m_folders.insert(row + i, folder);
    }
    endInsertRows();
    return true;
}

bool MediaFolderModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Refused before anything is announced, since views would otherwise expect a removal that
    // never comes. With three folders, row 1 and count 2 pass, and rows 1 to 2 go.
    if (parent.isValid() || count < 1 || row < 0 || row + count > rowCount(parent))
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    m_folders.remove(row, count);
    endRemoveRows();
    return true;
}

void MediaFolderModel::resetFolders(BaseMediaRepository *repository)
{
    beginResetModel();
    // loadFolders appends, so without the clear the old folders would stay in front. A null
    // repository leaves the list empty.
    m_folders.clear();
    if (repository)
        repository->loadFolders(m_folders);
    endResetModel();
}
