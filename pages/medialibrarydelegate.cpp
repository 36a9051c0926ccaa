/*
 * Computes one size for all tiles and paints each tile in layers. updateStyle() loads the theme
 * values; the view's item count and width then feed tileSizeFor(), whose result is cached until
 * one of these inputs changes. paint() goes to paintTile(), which first lays the shared frame over
 * the item's rectangle and then derives every other rectangle from it. Later layers cover earlier
 * ones, so the order of the drawing steps matters.
 */
#include "pages/medialibrarydelegate.h"

#include "foundation/enums.h"
#include "foundation/time.h"
#include "library/medialibrarymodel.h"
#include "pages/librarytile.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// A pixmap of 400x200 pixels with a ratio of 2 takes 200x100 in painter coordinates.
QSize logicalSize(const QPixmap &pixmap)
{
    const double ratio = pixmap.devicePixelRatio();
    return QSize(qRound(pixmap.width() / ratio), qRound(pixmap.height() / ratio));
}

// Draws the pixmap at its logical size, placed in the area by the alignment and cut at its edges.
void drawAligned(QPainter *painter, const QRect &area, int alignment, const QPixmap &pixmap)
{
    painter->save();
    painter->setClipRect(area);
    painter->drawPixmap(alignRect(alignment, area, logicalSize(pixmap), false).topLeft(), pixmap);
    painter->restore();
}

// What the frame adds around a tile's content: borders of 1 and margins of 4 on every side make
// 10x10.
QSize chrome(const CPanelDraw &frame)
{
    const QMargins borders = frame.borderWidths();
    const QMargins margins = frame.margins();
    return QSize(borders.left() + borders.right() + margins.left() + margins.right(),
                 borders.top() + borders.bottom() + margins.top() + margins.bottom());
}

} // namespace

MediaLibraryDelegate::MediaLibraryDelegate(QAbstractItemView *view)
    : QAbstractItemDelegate(view)
    , CPanelDraw(nullptr)
{
    setDevicePixelRatio(view ? view->devicePixelRatioF() : 1.0);
    updateStyle();
}

MediaLibraryDelegate::~MediaLibraryDelegate() = default;

// Each kind of theme value has its own numbering: 1002 is one entry among the margins and another
// among the colours.
void MediaLibraryDelegate::updateStyle()
{
    ClipPainter::updateStyle();
    Cpalette *palette = Cpalette::current();
    m_maxColumns = palette->metric(1027);
    m_tileSize = palette->defaultSize(1004);
    // The lower limit for shrinking: a 160x90 tile may go down to 112x63.
    m_minTileSize = QSize(qRound(m_tileSize.width() * 0.7), qRound(m_tileSize.height() * 0.7));
    m_labelMargins = palette->margins(1002);
    m_markMargins = palette->margins(1006);
    m_markSpacing = palette->metric(1026);
    m_outlineColor = palette->color(1015);
    m_otherColor = palette->color(1002);
    m_videoColor = palette->color(1003);
    m_photoColor = palette->color(1004);
    m_audioColor = palette->color(1005);
    m_deleteButtonSize = palette->defaultSize(1000);
    m_usedIcon = CIconRepo::instance().icon(QStringLiteral(":/svg/library-item-is-used.svg"));
    m_noAudioIcon = CIconRepo::instance().icon(QStringLiteral(":/svg/library-item-no-audio.svg"));
    setBackgroundColors(palette->stateColors(1011));
    setBorderWidths(
        QMargins(palette->metric(1023), palette->metric(1023), palette->metric(1023), palette->metric(1023)));
    setMargins(palette->margins(1007));
    setFillInsideBorder(true);
    // The cache must be empty before the signal, or a view asking again at once would get the old
    // size.
    m_cachedTileSize = QSize();
    emit sizeHintChanged(QModelIndex());
}

// Only drops the cache and emits nothing; the new size takes effect when the view next asks for
// sizeHint().
void MediaLibraryDelegate::setItemCount(int count)
{
    m_itemCount = count;
    m_cachedTileSize = QSize();
}

void MediaLibraryDelegate::setAvailableWidth(int viewportWidth)
{
    // A viewport of 303 leaves 300 to share out. The value 0 means no width is known yet, and
    // tileSizeFor() then keeps the theme's size.
    m_availableWidth = viewportWidth - 3;
    m_cachedTileSize = QSize();
}

// Stores the list without asking for a repaint; titles change when their tiles are next painted.
void MediaLibraryDelegate::setDeleteButtonUuids(const QStringList &uuids)
{
    if (uuids != m_deleteButtonUuids)
        m_deleteButtonUuids = uuids;
}

// Returns one of the state bits stateColor() understands: 8 disabled, 4 selected, 1 otherwise.
// Selection counts only while the view has focus or a modal window or popup is open, so a context
// menu does not make the selected tiles look unselected.
int MediaLibraryDelegate::itemState(const QStyleOptionViewItem &option) const
{
    if (!option.state.testFlag(QStyle::State_Enabled))
        return 8;
    const bool selected = option.state.testFlag(QStyle::State_Selected) || option.state.testFlag(QStyle::State_On);
    const auto *view = qobject_cast<const QWidget *>(parent());
    const bool focused =
        (view && view->hasFocus()) || QApplication::activeModalWidget() || QApplication::activePopupWidget();
    return selected && focused ? 4 : 1;
}

void MediaLibraryDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The frame and the painter keep the geometry and ratio of the tile being painted.
    const_cast<MediaLibraryDelegate *>(this)->paintTile(painter, option, index);
}

void MediaLibraryDelegate::paintTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const int state = itemState(option);
    // The painter may draw on a device with another ratio than the view had at construction, so
    // the frame follows the painter.
    const double painterRatio = painter->device()->devicePixelRatioF();
    if (painterRatio != devicePixelRatio())
        setDevicePixelRatio(painterRatio);
    const int radius = tileCornerRadius();
    // Has to come before innerRect() and contentRect(), which depend on the frame as laid out for
    // this tile.
    librarytile::placeFrame(*this, option.rect, radius);

    QColor fill;
    switch (index.data(MediaLibraryModel::ClipTypeRole).toInt()) {
    case Enums::VideoClip:
        fill = m_videoColor;
        break;
    case Enums::AudioClip:
        fill = m_audioColor;
        break;
    case Enums::PhotoClip:
        fill = m_photoColor;
        break;
    default:
        fill = m_otherColor;
        break;
    }

    CPaintContext context(painter, option);
    paintPanel(context, librarytile::stateColor(backgroundColors(), state), fill);
    const QRectF inner = librarytile::innerRect(context, option.rect, *this);
    const QRect content = contentRect();

    bool isPicture = true;
    // thumbnailForIndex() also reports through isPicture, which decides at the end whether the
    // title is drawn.
    const QPixmap thumbnail = thumbnailForIndex(inner.size().toSize(), index, &isPicture);
    librarytile::fillRounded(painter, inner, thumbnail, radius);

    // The normal state gets a thin outline just outside the thumbnail; selected and disabled tiles
    // have none.
    if (state == 1) {
        const double ratio = context.devicePixelRatio();
        const double pixel = 1.0 / ratio;
        const QRectF ring = context.snapEdges(inner.adjusted(-pixel, -pixel, pixel, pixel));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // The pen is a whole number of device pixels wide: at a ratio of 1.5 it is 2 / 1.5 logical
        // units, which is 2 device pixels.
        painter->setPen(
            QPen(QBrush(m_outlineColor), std::round(ratio) / ratio, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        drawRoundedRect(painter, ring, radius);
        painter->restore();
    }

    const QVariant duration = index.data(MediaLibraryModel::DurationRole);
    // Items whose duration is not a Time get no label.
    if (duration.canConvert<Time>())
        drawAligned(painter, content.marginsRemoved(m_labelMargins), Qt::AlignRight | Qt::AlignBottom,
                    durationLabel(duration.value<Time>()));

    QRect marks = content.marginsRemoved(m_markMargins);
    if (index.data(MediaLibraryModel::IsUsedRole).toBool() && m_usedIcon) {
        m_usedIcon->paint(painter, marks, Qt::AlignLeft | Qt::AlignBottom, QSize(), QColor(), CIcon::Normal);
        // Moves the next mark to the right of this one: from left 10, an icon 16 wide and a
        // spacing of 4 give 30. Without the used mark, the no-audio mark takes the first place.
        marks.setLeft(marks.left() + m_usedIcon->defaultSize().width() + m_markSpacing);
    }
    // An invalid value means the model gave no answer, and that must not be shown as a video
    // without sound.
    const QVariant hasAudio = index.data(MediaLibraryModel::HasAudioRole);
    if (index.data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::VideoClip && hasAudio.isValid() &&
        !hasAudio.toBool() && m_noAudioIcon) {
        m_noAudioIcon->paint(painter, marks, Qt::AlignLeft | Qt::AlignBottom, QSize(), QColor(), CIcon::Normal);
        marks.setLeft(marks.left() + m_noAudioIcon->defaultSize().width() + m_markSpacing);
    }

    // Drawn over the thumbnail, duration and marks, but before the title, which therefore stays on
    // top.
    if (index.data(MediaLibraryModel::FileMissingRole).toBool())
        librarytile::fillRounded(painter, inner, drawPlaceholder(content.size(), missingFileText()), radius);

    const QString title = index.data(MediaLibraryModel::TitleRole).toString();
    if (isPicture && !title.isEmpty()) {
        QRect area = content.marginsRemoved(m_labelMargins);
        // Keeps the title clear of the button in the top-right corner: an area 140 wide with a
        // button of 24 leaves 116.
        if (m_deleteButtonUuids.contains(index.data(MediaLibraryModel::ItemUuidRole).toString()))
            area.setRight(area.right() - m_deleteButtonSize.width());
        if (!area.isEmpty())
            drawAligned(painter, area, Qt::AlignLeft | Qt::AlignTop, nameLabel(title, area.size()));
    }
}

// Both arguments are ignored because every tile has the same size. The cache holds the content
// size alone; the frame is added on each call.
QSize MediaLibraryDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    if (!m_cachedTileSize.isValid())
        m_cachedTileSize = tileSizeFor();
    return m_cachedTileSize + chrome(*this);
}

// Tiles keep the theme's size until a row of them no longer fits; then a row of as many tiles as
// fit, each at least 70 % of that size, is stretched over the width.
QSize MediaLibraryDelegate::tileSizeFor() const
{
    if (m_availableWidth == 0)
        return m_tileSize;
    const int extraWidth = chrome(*this).width();
    // Starts from the most columns that could be needed, but at least one, so an empty library
    // does not divide by zero.
    int columns = std::max(1, std::min(m_itemCount, m_maxColumns));
    int width = m_availableWidth / columns - extraWidth;
    if (width > m_tileSize.width())
        return m_tileSize;
    // With 5 items, a width of 500, a frame of 10 and a 160x90 theme tile, 5 columns give 90,
    // below the minimum of 112; 4 columns give 115, and the tile becomes 115x65. A single column
    // is accepted even below the minimum.
    while (width < m_minTileSize.width() && columns > 1) {
        --columns;
        width = m_availableWidth / columns - extraWidth;
    }
    const double factor = double(width) / m_tileSize.width();
    const QSize scaled(int(std::floor(m_tileSize.width() * factor + 0.5)),
                       int(std::floor(m_tileSize.height() * factor + 0.5)));
    // A viewport narrower than the frame would give no tile at all; the view needs some size.
    return scaled.expandedTo(QSize(1, 1));
}

bool MediaLibraryDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    if (!event || !view)
        return false;
    if (event->type() != QEvent::ToolTip)
        return QAbstractItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::ToolTipRole).toString();
    if (!text.isEmpty()) {
        const QMargins frame = margins();
        // The view's height limits the position for a tile cut off at the bottom: with a tile
        // bottom of 620, a margin of 4 and a view 600 high, the tip goes to 592.
        const QPoint at(option.rect.left() + frame.left() - 4,
                        std::min(option.rect.bottom() - frame.bottom(), view->height()) - 8);
        // Passing the tile's rectangle makes Qt hide the tip once the mouse leaves the tile.
        QToolTip::showText(view->viewport()->mapToGlobal(at), text, view->viewport(), option.rect);
    }
    return true;
}
