/*
 * Draws one library tile in layers: frame, rounded thumbnail, order badge, then the missing-file
 * placeholder. updateStyle() loads colours, borders and margins from the palette; paintTile() and
 * sizeHint() both rely on them, so the size reported to the view matches the frame that is drawn.
 * The inherited frame object is shared by the tiles and placed anew for each one before it is
 * painted.
 */
#include "pages/simplelibrarydelegate.h"

#include "library/medialibrarymodel.h"
#include "pages/librarytile.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/lists/iconstate.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"

#include <QAbstractItemView>
#include <QPainter>

SimpleLibraryDelegate::SimpleLibraryDelegate(QAbstractItemView *view)
    : QAbstractItemDelegate(view)
    , CPanelDraw(nullptr)
{
    // Without a view the ratio starts at 1.0; paintTile() corrects it from the painter's device.
    setDevicePixelRatio(view ? view->devicePixelRatioF() : 1.0);
    updateStyle();
}

SimpleLibraryDelegate::~SimpleLibraryDelegate() = default;

void SimpleLibraryDelegate::updateStyle()
{
    ClipPainter::updateStyle();
    Cpalette *palette = Cpalette::current();
    m_iconSize = palette->defaultSize(1002);
    m_badgeTextColor = palette->color(16);
    const QColor border = palette->color(1002);
    // Six of the eight entries share one border colour; the other two hold an invalid QColor.
    setBorderColors(CStateColors(border, border, border, QColor(), border, border, border, QColor()));
    setBackgroundColors(palette->stateColors(1011));
    const int width = palette->metric(1048);
    setBorderWidths(QMargins(width, width, width, width));
    setMargins(palette->margins(1019));
    setFillInsideBorder(true);
}

void SimpleLibraryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The frame and the painter keep the geometry and ratio of the tile being painted.
    const_cast<SimpleLibraryDelegate *>(this)->paintTile(painter, option, index);
}

void SimpleLibraryDelegate::paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int state = iconStateFromStyleOption(option.state);
    const double painterRatio = painter->device()->devicePixelRatioF();
    // The ratio follows the device painted on, which may differ from the view's, for instance
    // after a move to another screen. It is set before the frame is placed and the pixmaps are
    // made.
    if (painterRatio != devicePixelRatio())
        setDevicePixelRatio(painterRatio);
    const int radius = tileCornerRadius();
    librarytile::placeFrame(*this, option.rect, radius);

    CPaintContext context(painter, option);
    const QColor background = librarytile::stateColor(backgroundColors(), state);
    paintPanel(context, background, librarytile::stateColor(borderColors(), state));
    const QRectF inner = librarytile::innerRect(context, option.rect, *this);
    librarytile::fillRounded(painter, inner, thumbnailForIndex(inner.size().toSize(), index), radius);

    // The badge needs a value that converts to an integer and is above zero, so a tile without the
    // role, or with order 0, gets none.
    bool numbered = false;
    const int order = index.data(MediaLibraryModel::AppliedOrderRole).toInt(&numbered);
    if (numbered && order > 0) {
        const QPixmap badge =
            drawLabelPixmap(background, QColor(), m_badgeTextColor, 0, QString::number(order), QSize(), QMargins());
        const double ratio = badge.devicePixelRatio();
        // The pixmap's size is in device pixels and the layout works in logical ones: a badge 40
        // pixels wide at ratio 2 takes 20.
        const QSize badgeSize(qRound(badge.width() / ratio), qRound(badge.height() / ratio));
        const QRect area = inner.toAlignedRect();
        painter->save();
        // Keeps a badge larger than the thumbnail off the frame; the restore() lifts the clip
        // again before the placeholder is drawn.
        painter->setClipRect(inner);
        painter->drawPixmap(alignRect(Qt::AlignRight | Qt::AlignTop, area, badgeSize, false).topLeft(), badge);
        painter->restore();
    }

    // Drawn last, so the placeholder lies over the thumbnail and the badge.
    if (index.data(MediaLibraryModel::FileMissingRole).toBool())
        librarytile::fillRounded(painter, inner, drawPlaceholder(inner.size().toSize(), missingFileText()), radius);
}

QSize SimpleLibraryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    QSize tile = m_iconSize;
    const QString iconName = index.data(Qt::DecorationRole).toString();
    // A named icon's own size replaces the palette's. A 100x60 icon with borders of 1 and margins
    // of 4 on every side gives a tile of 110x70.
    if (!iconName.isEmpty())
        tile = CIconRepo::instance().icon(iconName)->defaultSize();
    const QMargins borders = borderWidths();
    const QMargins frame = margins();
    return tile + QSize(borders.left() + borders.right() + frame.left() + frame.right(),
                        borders.top() + borders.bottom() + frame.top() + frame.bottom());
}
