#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "widgets/clippainter.h"

#include <QAbstractItemDelegate>
#include <QStringList>

class CIcon;
class QAbstractItemView;

// Paints the tiles of the media library: a frame coloured by clip type, the thumbnail, the duration,
// the used-on-timeline and no-audio marks, the placeholder of a missing file and the title, and sizes
// the tiles so that a row fills the view's width. The frame is a panel without a widget.
class MediaLibraryDelegate : public QAbstractItemDelegate, public ClipPainter, public CPanelDraw
{
    Q_OBJECT

public:
    explicit MediaLibraryDelegate(QAbstractItemView *view);
    ~MediaLibraryDelegate() override;

    void updateStyle() override;

    // The view hands over its row count and its viewport width; both drop the computed tile size.
    void setItemCount(int count);
    void setAvailableWidth(int viewportWidth);
    int availableWidth() const { return m_availableWidth; }
    // Items whose delete button shows: their titles leave room for it.
    void setDeleteButtonUuids(const QStringList &uuids);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    int itemState(const QStyleOptionViewItem &option) const;
    void paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);
    QSize tileSizeFor() const;

    int m_availableWidth = 0;
    int m_itemCount = 0;
    int m_maxColumns = 0;
    mutable QSize m_cachedTileSize;
    QSize m_minTileSize;
    QSize m_tileSize;
    QMargins m_labelMargins;
    QMargins m_markMargins;
    int m_markSpacing = 0;
    QColor m_outlineColor;
    QColor m_otherColor;
    QColor m_videoColor;
    QColor m_photoColor;
    QColor m_audioColor;
    QSize m_deleteButtonSize;
    CIcon *m_usedIcon = nullptr;
    CIcon *m_noAudioIcon = nullptr;
    QStringList m_deleteButtonUuids;
};
