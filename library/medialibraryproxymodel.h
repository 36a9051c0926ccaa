#pragma once

#include "foundation/enums.h"
#include "foundation/time.h"

#include <QDateTime>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVector>

#include <vector>

// The view-side filter and sorter over one MediaLibraryModel: the folder to show, the folders to
// hide, the clip kinds to show, whether used items are hidden, and the order. Every decision reads
// the row's library item from the source model. GUI thread only.
class MediaLibraryProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // The filters that are active; computed from the members, never stored.
    enum FilterType { AlwaysShowUuids = 1, CertainFolder = 2, ExcludeFolder = 4, ClipType = 8 };
    Q_DECLARE_FLAGS(FilterTypes, FilterType)
    Q_FLAG(FilterTypes)

    // The view sorts column 0 ascending, so these are the orders the user sees.
    enum SortMode { ByTimeAdded = 0, ByTitle = 1, ByDuration = 2, ByClipType = 3, SourceOrder = 4 };
    Q_ENUM(SortMode)

    explicit MediaLibraryProxyModel(QObject *parent = nullptr);

    void setSourceModel(QAbstractItemModel *sourceModel) override;

    QString folderUuid() const { return m_folderUuid; }
    void setFolderUuid(const QString &folderUuid);
    QStringList excludedFolders() const { return m_excludedFolders; }
    void setExcludedFolders(const QStringList &folders);
    Enums::ClipTypes filterClipType() const { return m_filterClipType; }
    // The value UndefinedClip alone means every kind passes.
    void setFilterClipType(Enums::ClipTypes types);
    QStringList alwaysShowUuids() const { return m_alwaysShowUuids; }
    int sortMode() const { return m_sortMode; }
    void setSortMode(int mode);
    bool hideUsed() const { return m_hideUsed; }
    void setHideUsed(bool hide);

    FilterTypes activeFilterTypes() const;

Q_SIGNALS:
    void alwaysShowUuidsChanged(const QStringList &uuids);
    void folderUuidChanged(const QString &folderUuid);
    void excludedFoldersChanged(const QStringList &folders);
    void filterClipTypeChanged(Enums::ClipTypes types);
    void filtersChanged(MediaLibraryProxyModel::FilterTypes filterTypes);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    // Re-filters, then announces the filters when the set of active ones changed.
    void filterChanged(FilterTypes before);
    // Filters and sorts the whole view again in one pass. QSortFilterProxyModel's own re-filtering
    // removes and inserts every run of changed rows separately, rebuilding its row map each time,
    // which grows with the square of the library when the runs are many (a folder change).
    void refilter();

    // The sort key of every source row for the current mode, read once per row instead of twice
    // per comparison, as an integer: times, durations and kinds as they are, titles as their rank
    // among the lower-cased titles, found by one sort of the titles. Qt's sort then compares
    // integers only, instead of strings that share their first characters by the thousand.
    // Rebuilt when the source's rows change; updated in place for changed data.
    struct TitleKey
    {
        quint64 prefix = 0;
        QString text;
    };
    void ensureSortKeys() const;
    void dropSortKeys();
    void storeSortKey(int row) const;
    void rankTitles() const;
    int sortKeyCount() const;
    bool rowLessThan(int leftRow, int rightRow) const;
    void onSourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);

    // What the folder filters say of every source row, with the row's kind beside it, kept in one
    // small array: a filter pass (a change of the kinds shown, of "hide used", a sort) then reads
    // it instead of following every library item into its list of folders. Worked out again when
    // the folders asked for change; kept in step with rows inserted, removed and changed.
    struct FilterKey
    {
        Enums::ClipType clipType = Enums::UndefinedClip;
        bool inShownFolders = true;
    };
    FilterKey makeFilterKey(int sourceRow) const;
    const FilterKey &filterKey(int sourceRow) const;
    void dropFilterKeys();
    void onSourceRowsInserted(int first, int last);
    void onSourceRowsRemoved(int first, int last);

    bool m_hideUsed = false;
    QStringList m_alwaysShowUuids;
    QString m_folderUuid;
    QStringList m_excludedFolders;
    Enums::ClipTypes m_filterClipType = Enums::UndefinedClip;
    int m_sortMode = SourceOrder;

    mutable bool m_sortKeysValid = false;
    // Times added (milliseconds since the epoch), durations (ticks), kinds or the titles' ranks.
    mutable std::vector<qint64> m_numberKeys;
    mutable std::vector<TitleKey> m_titleKeys;
    mutable bool m_filterKeysValid = false;
    mutable std::vector<FilterKey> m_filterKeys;
    QVector<QMetaObject::Connection> m_sourceConnections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MediaLibraryProxyModel::FilterTypes)
