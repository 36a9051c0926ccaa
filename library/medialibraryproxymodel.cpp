#include "library/medialibraryproxymodel.h"

#include "foundation/time.h"
#include "library/medialibrarymodel.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <limits>
#include <numeric>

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
    dropFilterKeys();
    // Connected before the base class connects its own handlers, so that the keys are current by
    // the time it filters new or changed rows and places them in the order.
    if (model) {
        const auto drop = [this] {
            dropSortKeys();
            dropFilterKeys();
        };
        m_sourceConnections = {
            connect(model, &QAbstractItemModel::dataChanged, this, &MediaLibraryProxyModel::onSourceDataChanged),
            connect(model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex &, int first, int last) {
                        dropSortKeys();
                        onSourceRowsInserted(first, last);
                    }),
            connect(model, &QAbstractItemModel::rowsRemoved, this,
                    [this](const QModelIndex &, int first, int last) {
                        dropSortKeys();
                        onSourceRowsRemoved(first, last);
                    }),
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
    dropFilterKeys();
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
    dropFilterKeys();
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
    if (!m_alwaysShowUuids.isEmpty() && m_alwaysShowUuids.contains(library->itemAt(sourceRow).uuid))
        return true;
    const FilterKey &key = filterKey(sourceRow);
    if (!key.inShownFolders)
        return false;
    // testFlag: every bit of the kind is in the filter, and a kind of 0 passes only a filter of 0.
    if (m_filterClipType != Enums::ClipTypes(Enums::UndefinedClip) && !m_filterClipType.testFlag(key.clipType))
        return false;
    // The used mark is read from the item itself: the model may change it without announcing it.
    return !(m_hideUsed && library->itemAt(sourceRow).isUsed);
}

MediaLibraryProxyModel::FilterKey MediaLibraryProxyModel::makeFilterKey(int sourceRow) const
{
    const auto *library = static_cast<const MediaLibraryModel *>(sourceModel());
    const MediaLibraryItem &item = library->itemAt(sourceRow);
    FilterKey key;
    key.clipType = item.clipType;
    key.inShownFolders = m_folderUuid.isEmpty() || item.folders.contains(m_folderUuid);
    for (const QString &excluded : m_excludedFolders)
        key.inShownFolders = key.inShownFolders && !item.folders.contains(excluded);
    return key;
}

const MediaLibraryProxyModel::FilterKey &MediaLibraryProxyModel::filterKey(int sourceRow) const
{
    const int rows = sourceModel()->rowCount();
    if (!m_filterKeysValid || int(m_filterKeys.size()) != rows) {
        m_filterKeys.clear();
        m_filterKeys.reserve(size_t(rows));
        for (int row = 0; row < rows; ++row)
            m_filterKeys.push_back(makeFilterKey(row));
        m_filterKeysValid = true;
    }
    return m_filterKeys[size_t(sourceRow)];
}

void MediaLibraryProxyModel::dropFilterKeys()
{
    m_filterKeysValid = false;
    m_filterKeys.clear();
}

void MediaLibraryProxyModel::onSourceRowsInserted(int first, int last)
{
    const int count = last - first + 1;
    if (!m_filterKeysValid || first < 0 || count <= 0 || first > int(m_filterKeys.size()) ||
        int(m_filterKeys.size()) + count != sourceModel()->rowCount()) {
        dropFilterKeys();
        return;
    }
    std::vector<FilterKey> inserted;
    inserted.reserve(size_t(count));
    for (int row = first; row <= last; ++row)
        inserted.push_back(makeFilterKey(row));
    m_filterKeys.insert(m_filterKeys.begin() + first, inserted.cbegin(), inserted.cend());
}

void MediaLibraryProxyModel::onSourceRowsRemoved(int first, int last)
{
    const int count = last - first + 1;
    if (!m_filterKeysValid || first < 0 || count <= 0 || last >= int(m_filterKeys.size()) ||
        int(m_filterKeys.size()) - count != sourceModel()->rowCount()) {
        dropFilterKeys();
        return;
    }
    m_filterKeys.erase(m_filterKeys.begin() + first, m_filterKeys.begin() + last + 1);
}

namespace {

// The first four UTF-16 units of the text, the first in the highest bits and missing ones as zero,
// so that a smaller prefix means a smaller text in QString's order; equal prefixes say nothing.
quint64 titlePrefix(const QString &text)
{
    quint64 prefix = 0;
    const int count = qMin(text.size(), 4);
    for (int i = 0; i < 4; ++i)
        prefix = (prefix << 16) | (i < count ? text.at(i).unicode() : 0u);
    return prefix;
}

} // namespace

bool MediaLibraryProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    return rowLessThan(left.row(), right.row());
}

bool MediaLibraryProxyModel::rowLessThan(int leftRow, int rightRow) const
{
    if (m_sortMode < ByTimeAdded || m_sortMode > ByClipType)
        // Source order, also for a mode nobody knows: the sort needs a strict order whatever the mode.
        return leftRow < rightRow;
    if (!m_sortKeysValid || qMax(leftRow, rightRow) >= sortKeyCount())
        ensureSortKeys();
    // Equal keys keep the source order, so the order is the same however the rows arrived.
    // No "Duration" reads as a zero time; the unset time is the smallest value of all.
    const qint64 leftKey = m_numberKeys[size_t(leftRow)];
    const qint64 rightKey = m_numberKeys[size_t(rightRow)];
    return leftKey != rightKey ? leftKey < rightKey : leftRow < rightRow;
}

void MediaLibraryProxyModel::dropSortKeys()
{
    m_sortKeysValid = false;
    m_numberKeys.clear();
    m_titleKeys.clear();
}

namespace {

// The instants of times added, in milliseconds since the epoch, as QDateTime orders them. A local
// time asks the C library for its offset from UTC, and the C library looks at the system's time-zone
// file on each such call: a library of ten thousand files took as many file look-ups every time it
// was sorted. The offset is asked once per local day instead; a day whose offset differs between its
// start, middle and end (a daylight-saving switch) has each of its times converted on its own.
class LocalInstants
{
public:
    qint64 msecsSinceEpoch(const QDateTime &time)
    {
        if (!time.isValid() || time.timeSpec() != Qt::LocalTime)
            return time.toMSecsSinceEpoch();
        const qint64 day = time.date().toJulianDay();
        auto found = m_dayOffsets.constFind(day);
        if (found == m_dayOffsets.constEnd())
            found = m_dayOffsets.insert(day, steadyOffset(time.date()));
        if (*found == Unsteady)
            return time.toMSecsSinceEpoch();
        const qint64 wallClock = (day - EpochDay) * MSecsPerDay + time.time().msecsSinceStartOfDay();
        return wallClock - qint64(*found) * 1000;
    }

private:
    static constexpr int Unsteady = std::numeric_limits<int>::min();
    static constexpr qint64 EpochDay = 2440588; // the Julian day of 1970-01-01
    static constexpr qint64 MSecsPerDay = 86400000;

    static int steadyOffset(const QDate &date)
    {
        const int start = QDateTime(date, QTime(0, 0)).offsetFromUtc();
        const int middle = QDateTime(date, QTime(12, 0)).offsetFromUtc();
        const int end = QDateTime(date.addDays(1), QTime(0, 0)).offsetFromUtc();
        return start == middle && middle == end ? start : Unsteady;
    }

    QHash<qint64, int> m_dayOffsets;
};

} // namespace

void MediaLibraryProxyModel::ensureSortKeys() const
{
    const QAbstractItemModel *source = sourceModel();
    const int rows = source ? source->rowCount() : 0;
    if (m_sortKeysValid && sortKeyCount() == rows)
        return;
    m_numberKeys.clear();
    m_titleKeys.clear();
    if (m_sortMode == ByTitle)
        m_titleKeys.resize(size_t(rows));
    if (m_sortMode >= ByTimeAdded && m_sortMode <= ByClipType)
        m_numberKeys.resize(size_t(rows));
    if (m_sortMode == ByTimeAdded) {
        LocalInstants instants;
        for (int row = 0; row < rows; ++row)
            m_numberKeys[size_t(row)] =
                instants.msecsSinceEpoch(source->index(row, 0).data(MediaLibraryModel::TimeAddedRole).toDateTime());
    } else {
        for (int row = 0; row < rows; ++row)
            storeSortKey(row);
    }
    if (m_sortMode == ByTitle)
        rankTitles();
    m_sortKeysValid = true;
}

void MediaLibraryProxyModel::rankTitles() const
{
    // Sorted by value, each entry carrying its prefix and a view of its text, so that the
    // comparisons read neighbouring memory instead of following every row into its key.
    struct Entry
    {
        quint64 prefix;
        QStringView text;
        int row;
    };
    std::vector<Entry> entries;
    entries.reserve(m_titleKeys.size());
    for (size_t row = 0; row < m_titleKeys.size(); ++row)
        entries.push_back(Entry{m_titleKeys[row].prefix, QStringView(m_titleKeys[row].text), int(row)});
    std::sort(entries.begin(), entries.end(), [](const Entry &left, const Entry &right) {
        if (left.prefix != right.prefix)
            return left.prefix < right.prefix;
        const int order = left.text.compare(right.text);
        return order != 0 ? order < 0 : left.row < right.row;
    });
    for (size_t rank = 0; rank < entries.size(); ++rank)
        m_numberKeys[size_t(entries[rank].row)] = qint64(rank);
}

int MediaLibraryProxyModel::sortKeyCount() const
{
    return int(m_numberKeys.size());
}

void MediaLibraryProxyModel::storeSortKey(int row) const
{
    const QModelIndex index = sourceModel()->index(row, 0);
    switch (m_sortMode) {
    case ByTimeAdded:
        // QDateTime orders by this same count, whatever the time spec.
        m_numberKeys[size_t(row)] = index.data(MediaLibraryModel::TimeAddedRole).toDateTime().toMSecsSinceEpoch();
        break;
    case ByTitle: {
        TitleKey &key = m_titleKeys[size_t(row)];
        key.text = index.data(MediaLibraryModel::TitleRole).toString().toLower();
        key.prefix = titlePrefix(key.text);
        break;
    }
    case ByDuration:
        m_numberKeys[size_t(row)] = index.data(MediaLibraryModel::DurationRole).value<Time>().ticks();
        break;
    case ByClipType:
        m_numberKeys[size_t(row)] = index.data(MediaLibraryModel::ClipTypeRole).toInt();
        break;
    default:
        break;
    }
}

void MediaLibraryProxyModel::onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (m_filterKeysValid) {
        if (topLeft.row() < 0 || bottomRight.row() >= int(m_filterKeys.size())) {
            dropFilterKeys();
        } else {
            // A folder change of an item comes as a change of its data.
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                m_filterKeys[size_t(row)] = makeFilterKey(row);
        }
    }
    if (!m_sortKeysValid)
        return;
    if (topLeft.row() < 0 || bottomRight.row() >= sortKeyCount()) {
        dropSortKeys();
        return;
    }
    if (m_sortMode == ByTitle) {
        // A changed title moves the ranks of the titles between its old and new place: ranked
        // again on the next comparison. Other changes (a used mark) leave the ranks as they are.
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
            const QString title = sourceModel()->index(row, 0).data(MediaLibraryModel::TitleRole).toString().toLower();
            if (title != m_titleKeys[size_t(row)].text) {
                dropSortKeys();
                return;
            }
        }
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        storeSortKey(row);
}
