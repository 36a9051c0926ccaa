/*
 * Reads the top-level rows of a model into bare items that carry just uuid and folders.
 */
#include "storage/favoritessaver.h"

namespace {
// The library roles shared by the item and folder models.
constexpr int UuidRole = 256;
// Qt::UserRole is 256, so this is UserRole + 5; both numbers must match the models' roles.
constexpr int FoldersRole = 261;
} // namespace

QVector<MediaLibraryItem> favoritesStateOf(const QAbstractItemModel *model)
{
    QVector<MediaLibraryItem> items;
    const int rows = model->rowCount();
    items.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0);
        MediaLibraryItem item;
        item.uuid = index.data(UuidRole).toString();
        const QVariantList folders = index.data(FoldersRole).toList();
        for (const QVariant &folder : folders)
            item.folders << folder.toString();
        items << item;
    }
    return items;
}
