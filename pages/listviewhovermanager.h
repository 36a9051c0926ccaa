#pragma once

#include <QObject>
#include <QPersistentModelIndex>

class QAbstractItemView;

// Follows the item under the mouse in one item view and calls indexLeft and indexEntered when it
// changes. The item is kept as an index of the source model when the view shows a proxy, so that a
// re-sort or re-filter of the view does not lose it. The hover is re-tested from the cursor when the
// view scrolls (a wheel under a still mouse brings another item under it), gains focus or shows;
// leaving or hiding the view clears it. GUI thread only.
class ListViewHoverManager : public QObject
{
public:
    ListViewHoverManager(QAbstractItemView *view, QObject *parent);
    ~ListViewHoverManager() override;

    // Takes an index of the view's model (invalid: nothing hovered).
    virtual void setHoveredIndex(const QModelIndex &viewIndex);

    QModelIndex hoveredIndex() const { return m_hoveredIndex; }
    QModelIndex viewIndex(const QModelIndex &sourceIndex) const;
    QAbstractItemView *view() const { return m_view; }
    // The item under the cursor, when the cursor is over the visible viewport.
    void updateFromCursor();

protected:
    // Both take source-model indexes; nothing here.
    virtual void indexEntered(const QModelIndex &sourceIndex);
    virtual void indexLeft(const QModelIndex &sourceIndex);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPersistentModelIndex m_hoveredIndex;
    bool m_hasHover = false;
    QAbstractItemView *m_view = nullptr;
};
