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

void MediaLibraryProxyModel::setSourceModel(QAbstractItemModel *model)
{
    for (const QMetaObject::Connection &connection : qAsConst(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    dropSortKeys();
    // Connected before the base class connects its own handlers, so that the keys are current by
    // the time it places new or changed rows in the order.
    if (model) {
        const auto drop = [this] { dropSortKeys(); };
        m_sourceConnections = {
            connect(model, &QAbstractItemModel::dataChanged, this, &MediaLibraryProxyModel::onSourceDataChanged),
            connect(model, &QAbstractItemModel::rowsInserted, this, drop),
            connect(model, &QAbstractItemModel::rowsRemoved, this, drop),
            connect(model, &QAbstractItemModel::rowsMoved, this, drop),
            connect(model, &QAbstractItemModel::modelReset, this, drop),
            connect(model, &QAbstractItemModel::layoutChanged, this, drop),
        };
    }
    QSortFilterProxyModel::setSourceModel(model);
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
    refilter();
    emit folderUuidChanged(m_folderUuid);
    filterChanged(before);
}

void MediaLibraryProxyModel::setExcludedFolders(const QStringList &folders)
{
    if (folders == m_excludedFolders)
        return;
    const FilterTypes before = activeFilterTypes();
    m_excludedFolders = folders;
    refilter();
    emit excludedFoldersChanged(m_excludedFolders);
    filterChanged(before);
}

void MediaLibraryProxyModel::setFilterClipType(Enums::ClipTypes types)
{
    if (types == m_filterClipType)
        return;
    const FilterTypes before = activeFilterTypes();
    m_filterClipType = types;
    refilter();
    emit filterClipTypeChanged(m_filterClipType);
    filterChanged(before);
}

void MediaLibraryProxyModel::filterChanged(FilterTypes before)
{
    const FilterTypes now = activeFilterTypes();
    if (now != before)
        emit filtersChanged(now);
}

void MediaLibraryProxyModel::refilter()
{
    invalidate();
}

void MediaLibraryProxyModel::setSortMode(int mode)
{
    m_sortMode = mode;
    dropSortKeys();
    // A view already sorted by the column only needs its order rebuilt; one pass either way.
    if (sortColumn() == 0 && sortOrder() == Qt::AscendingOrder)
        invalidate();
    else
        sort(0, Qt::AscendingOrder);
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
    const MediaLibraryItem &item = library->itemAt(sourceRow);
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
    const int leftRow = left.row();
    const int rightRow = right.row();
    if (m_sortMode < ByTimeAdded || m_sortMode > ByClipType)
        // Source order, also for a mode nobody knows: the sort needs a strict order whatever the mode.
        return leftRow < rightRow;
    const int known = sortKeyCount();
    if (!m_sortKeysValid || leftRow >= known || rightRow >= known)
        ensureSortKeys();
    switch (m_sortMode) {
    case ByTimeAdded: {
        const QDateTime &leftTime = m_timeKeys.at(leftRow);
        const QDateTime &rightTime = m_timeKeys.at(rightRow);
        if (leftTime == rightTime)
            return leftRow < rightRow;
        return leftTime < rightTime;
    }
    case ByTitle:
        return m_titleKeys.at(leftRow) < m_titleKeys.at(rightRow);
    case ByDuration:
        // No "Duration" reads as a zero time; the unset time is the smallest value of all.
        return m_durationKeys.at(leftRow) < m_durationKeys.at(rightRow);
    default:
        return m_kindKeys.at(leftRow) < m_kindKeys.at(rightRow);
    }
}

void MediaLibraryProxyModel::dropSortKeys()
{
    m_sortKeysValid = false;
    m_timeKeys.clear();
    m_titleKeys.clear();
    m_durationKeys.clear();
    m_kindKeys.clear();
}

void MediaLibraryProxyModel::ensureSortKeys() const
{
    const QAbstractItemModel *source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    if (m_sortKeysValid && sortKeyCount() == rows)
        return;
    m_timeKeys.clear();
    m_titleKeys.clear();
    m_durationKeys.clear();
    m_kindKeys.clear();
    switch (m_sortMode) {
    case ByTimeAdded:
        m_timeKeys.resize(rows);
        break;
    case ByTitle:
        m_titleKeys.resize(rows);
        break;
    case ByDuration:
        m_durationKeys.resize(rows);
        break;
    case ByClipType:
        m_kindKeys.resize(rows);
        break;
    default:
        break;
    }
    for (int row = 0; row < rows; ++row)
        storeSortKey(row);
    m_sortKeysValid = true;
}

int MediaLibraryProxyModel::sortKeyCount() const
{
    switch (m_sortMode) {
    case ByTimeAdded:
        return m_timeKeys.size();
    case ByTitle:
        return m_titleKeys.size();
    case ByDuration:
        return m_durationKeys.size();
    case ByClipType:
        return m_kindKeys.size();
    default:
        return 0;
    }
}

void MediaLibraryProxyModel::storeSortKey(int row) const
{
    const QModelIndex index = sourceModel()->index(row, 0);
    switch (m_sortMode) {
    case ByTimeAdded:
        m_timeKeys[row] = index.data(MediaLibraryModel::TimeAddedRole).toDateTime();
        break;
    case ByTitle:
        m_titleKeys[row] = index.data(MediaLibraryModel::TitleRole).toString().toLower();
        break;
    case ByDuration:
        m_durationKeys[row] = index.data(MediaLibraryModel::DurationRole).value<Time>();
        break;
    case ByClipType:
        m_kindKeys[row] = index.data(MediaLibraryModel::ClipTypeRole).toInt();
        break;
    default:
        break;
    }
}

void MediaLibraryProxyModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!m_sortKeysValid)
        return;
    if (topLeft.row() < 0 || bottomRight.row() >= sortKeyCount()) {
        dropSortKeys();
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        storeSortKey(row);
}
