#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "widgets/clippainter.h"

#include <QAbstractItemDelegate>

class QAbstractItemView;

// Paints the tiles of the short library lists (colour samples, the properties panel's presets): the
// thumbnail in a thin frame, the order in which a preset is applied as a badge, and the placeholder of
// a missing file. Tiles have the size of the item's icon.
class SimpleLibraryDelegate : public QAbstractItemDelegate, public ClipPainter, public CPanelDraw
{
    Q_OBJECT

public:
    explicit SimpleLibraryDelegate(QAbstractItemView *view);
    ~SimpleLibraryDelegate() override;

    void updateStyle() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    QSize m_iconSize;
    QColor m_badgeTextColor;
};
