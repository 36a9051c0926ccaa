#include "library/medialibraryproxymodel.h"

#include "foundation/time.h"
#include "library/medialibrarymodel.h"

#include <QDateTime>

MediaLibraryProxyModel::MediaLibraryProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // filtersChanged may reach receivers through queued connections.
    qRegisterMetaType<FilterTypes>("MediaLibraryProxyModel::FilterTypes");
}

MediaLibraryProxyModel::FilterTypes MediaLibraryProxyModel::activeFilterTypes() const
{
    FilterTypes types;
    if (!m_alwaysShowUuids.isEmpty())
        types |= AlwaysShowUuids;
    if (!m_folderUuid.isEmpty())
        types |= CertainFolder;
    if (!m_excludedFolders.isEmpty())
        types |= ExcludeFolder;
    if (m_filterClipType != Enums::ClipTypes(Enums::UndefinedClip))
        types |= ClipType;
    return types;
}

void MediaLibraryProxyModel::setFolderUuid(const QString &folderUuid)
{
    if (folderUuid == m_folderUuid)
        return;
    const FilterTypes before = activeFilterTypes();
    m_folderUuid = folderUuid;
    invalidateFilter();
    emit folderUuidChanged(m_folderUuid);
    filterChanged(before);
}

void MediaLibraryProxyModel::setExcludedFolders(const QStringList &folders)
{
    if (folders == m_excludedFolders)
        return;
    const FilterTypes before = activeFilterTypes();
    m_excludedFolders = folders;
    invalidateFilter();
    emit excludedFoldersChanged(m_excludedFolders);
    filterChanged(before);
}

void MediaLibraryProxyModel::setFilterClipType(Enums::ClipTypes types)
{
    if (types == m_filterClipType)
        return;
    const FilterTypes before = activeFilterTypes();
    m_filterClipType = types;
    invalidateFilter();
    emit filterClipTypeChanged(m_filterClipType);
    filterChanged(before);
}

void MediaLibraryProxyModel::filterChanged(FilterTypes before)
{
    const FilterTypes now = activeFilterTypes();
    if (now != before)
        emit filtersChanged(now);
}

void MediaLibraryProxyModel::setSortMode(int mode)
{
    m_sortMode = mode;
    sort(0, Qt::AscendingOrder);
    invalidate();
}

void MediaLibraryProxyModel::setHideUsed(bool hide)
{
    m_hideUsed = hide;
    invalidate();
}

bool MediaLibraryProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // The library is a flat list: every row sits under the invalid parent.
    const auto *library = qobject_cast<const MediaLibraryModel *>(sourceModel());
    if (!library || !library->hasIndex(sourceRow, 0))
        return true;
    const MediaLibraryItem item = library->item(library->index(sourceRow, 0));
    if (m_alwaysShowUuids.contains(item.uuid))
        return true;
    if (!m_folderUuid.isEmpty() && !item.folders.contains(m_folderUuid))
        return false;
    for (const QString &excluded : m_excludedFolders) {
        if (item.folders.contains(excluded))
            return false;
    }
    // testFlag: every bit of the kind is in the filter, and a kind of 0 passes only a filter of 0.
    if (m_filterClipType != Enums::ClipTypes(Enums::UndefinedClip) && !m_filterClipType.testFlag(item.clipType))
        return false;
    return !(m_hideUsed && item.isUsed);
}

bool MediaLibraryProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    switch (m_sortMode) {
    case ByTimeAdded: {
        const QDateTime leftTime = left.data(MediaLibraryModel::TimeAddedRole).toDateTime();
        const QDateTime rightTime = right.data(MediaLibraryModel::TimeAddedRole).toDateTime();
        if (leftTime == rightTime)
            return left.row() < right.row();
        return leftTime < rightTime;
    }
    case ByTitle:
        return left.data(MediaLibraryModel::TitleRole).toString().toLower() <
               right.data(MediaLibraryModel::TitleRole).toString().toLower();
    case ByDuration:
        // No "Duration" reads as a zero time; the unset time is the smallest value of all.
        return left.data(MediaLibraryModel::DurationRole).value<Time>() <
               right.data(MediaLibraryModel::DurationRole).value<Time>();
    case ByClipType:
        return left.data(MediaLibraryModel::ClipTypeRole).toInt() < right.data(MediaLibraryModel::ClipTypeRole).toInt();
    default:
        // Source order, also for a mode nobody knows: the sort needs a strict order whatever the mode.
        return left.row() < right.row();
    }
}
