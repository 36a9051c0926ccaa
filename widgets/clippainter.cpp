/*
 * Turns theme values, library items and texts into ready pixmaps. updateStyle caches fonts,
 * colours and metrics in the fields, and the drawing methods read them together with the current
 * device pixel ratio; painting is done in logical units, because each blank pixmap already carries
 * its ratio. Library pictures come from thumbnailForIndex, which asks the thumbnail cache or falls
 * through to iconPicture. dragPixmap sits on top of all this: it switches the ratio to the view's,
 * has dragTile build the tiles, stacks them and puts the old ratio back.
 */
#include "widgets/clippainter.h"

#include "foundation/enums.h"
#include "foundation/timeformat.h"
#include "library/medialibrarymodel.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/draw/cpaneldraw.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "widgets/thumbcache.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>
#include <QTransform>

#include <cmath>

namespace {

constexpr int kDragTiles = 3;
constexpr double kDragTurnDegrees = 0.75;
const QPoint kDragTileStep(10, 8);
constexpr int kEffectTitleInset = 4;
constexpr int kEffectTitleOutline = 4;

// The widest part of a text that a line cannot break inside: a word, or a part of a hyphenated word
// up to and with its hyphen.
int widestPiece(const QFontMetrics &metrics, const QString &text)
{
    // For "Cross-fade in" the pieces measured are "Cross-", "fade" and "in". Taking the hyphen
    // into the piece also moves start past it, which is what lets the inner loop end. A text
    // without words gives 0.
    int widest = 0;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        int start = 0;
        while (start < word.size()) {
            const int hyphen = word.indexOf(QLatin1Char('-'), start);
            const int end = hyphen < 0 ? word.size() : hyphen + 1;
            widest = qMax(widest, metrics.horizontalAdvance(word.mid(start, end - start)));
            start = end;
        }
    }
    return widest;
}

QPixmap blankAt(const QSize &size, double ratio)
{
    // A size of 101 by 51 at ratio 1.5 becomes 152 by 77 pixels. The lower bound of one pixel each
    // way means an empty size still yields a pixmap that a QPainter can open.
    QPixmap pixmap(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)).expandedTo(QSize(1, 1)));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QSize logicalSize(const QPixmap &pixmap)
{
    // Undoes the scaling of blankAt up to rounding: 152 by 77 pixels at ratio 1.5 give 101 by 51
    // again.
    const double ratio = pixmap.devicePixelRatio();
    return QSize(qRound(pixmap.width() / ratio), qRound(pixmap.height() / ratio));
}

QPen outlinePen(const QColor &color, double width)
{
    // Bevel joins cut the corners of a wide outline; miter joins would shoot out in spikes at the
    // sharp corners of letters.
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

ClipPainter::ClipPainter() = default;

ClipPainter::~ClipPainter() = default;

void ClipPainter::updateStyle()
{
    // Each palette getter has its own numbering: metric(1008) is a font size here, while
    // color(1008) is the label's text colour. Until this method has run, the fields hold invalid
    // colours and zero sizes.
    Cpalette *palette = Cpalette::current();
    const QString family = QStringLiteral("Tahoma");
    m_tileCornerRadius = palette->metric(1005);
    m_labelPadding = palette->margins(1003);
    m_labelFillColor = palette->color(1007);
    m_labelTextColor = palette->color(1008);
    m_labelFont = makeFont(palette->metric(1008), 50, family);
    m_labelCornerRadius = palette->metric(1001);
    m_placeholderColor = palette->color(1009);
    m_placeholderOpacity = palette->opacity(1000);
    m_placeholderOutlineWidth = palette->metric(1006);
    m_placeholderTextPadding = palette->margins(1004);
    m_placeholderTextBoxColor = palette->color(1010);
    m_placeholderTextColor = palette->color(1011);
    m_placeholderFont = makeFont(palette->metric(1008), 50, family);
    m_placeholderTextBoxRadius = palette->metric(1007);
    m_smallTitleFont = makeFont(palette->metric(1064), 50, family);
    m_effectTitleFont = makeFont(palette->metric(1068), 50, family);
}

void ClipPainter::retranslate()
{
    m_missingFileText = QStringLiteral("Файл был переименован или перемещен");
}

double ClipPainter::setDevicePixelRatio(double ratio)
{
    // The old value is handed back so that a caller can switch the ratio for a while and then
    // restore it, as dragPixmap does.
    const double previous = m_devicePixelRatio;
    if (ratio != m_devicePixelRatio)
        m_devicePixelRatio = ratio;
    return previous;
}

QPixmap ClipPainter::blankPixmap(const QSize &size) const
{
    return blankAt(size, m_devicePixelRatio);
}

QPixmap ClipPainter::drawLabelPixmap(const QColor &fill, const QColor &pen, const QColor &textColor, int radius,
                                     const QString &text, const QSize &size) const
{
    return drawLabelPixmap(fill, pen, textColor, radius, text, size, m_labelPadding);
}

QPixmap ClipPainter::drawLabelPixmap(const QColor &fill, const QColor &pen, const QColor &textColor, int radius,
                                     const QString &text, const QSize &size, const QMargins &padding) const
{
    const QFontMetrics metrics(m_labelFont);
    QString shown = text;
    // QSize::isEmpty is true as soon as one side is zero or less, so a size with a width but no
    // height also turns eliding off.
    if (!size.isEmpty())
        shown = metrics.elidedText(text, Qt::ElideRight, size.width() - padding.left() - padding.right());
    const QSize textSize = metrics.size(Qt::TextSingleLine, shown);
    // The label shrinks to its text; the requested size limits the width but never stretches the
    // label. A text of 40 by 14 with a padding of 6 at the sides and 2 above and below gives 52 by
    // 18.
    const QSize labelSize(textSize.width() + padding.left() + padding.right(),
                          textSize.height() + padding.top() + padding.bottom());
    QPixmap pixmap = blankPixmap(labelSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // An invalid pen colour means no outline; nameLabel and the drag badge pass a default QColor
    // for this.
    painter.setPen(pen.isValid() ? QPen(pen) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    const QRect whole(QPoint(0, 0), labelSize);
    if (radius > 0)
        painter.drawRoundedRect(whole, radius, radius);
    else
        painter.drawRect(whole);
    painter.setPen(textColor);
    painter.setFont(m_labelFont);
    // Without the padding the rectangle is exactly as wide as the measured text. One extra unit on
    // the left and two on the right give the text some slack against clipping, and move its centre
    // half a unit to the right.
    painter.drawText(whole.marginsRemoved(padding).adjusted(-1, 0, 2, 0), Qt::AlignCenter, shown);
    return pixmap;
}

QPixmap ClipPainter::nameLabel(const QString &text, const QSize &size) const
{
    return drawLabelPixmap(m_labelFillColor, QColor(), m_labelTextColor, m_labelCornerRadius, text, size);
}

QPixmap ClipPainter::durationLabel(const Time &time, const QString &format) const
{
    const QString text = format.isEmpty() ? formatRoundedTime(time) : time.toQTime().toString(format);
    // The empty size means that a time is never elided: the label grows to fit it.
    return nameLabel(text, QSize());
}

QPixmap ClipPainter::drawPlaceholder(const QSize &size, const QString &text) const
{
    QPixmap pixmap = blankPixmap(size);
    QPainter painter(&pixmap);
    const QRect whole(QPoint(0, 0), size);
    painter.setOpacity(m_placeholderOpacity);
    painter.fillRect(whole, m_placeholderColor);
    if (!text.isEmpty()) {
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        // Three paddings are kept free around the text because the box behind it is one padding
        // larger than the text. A text that fits this room therefore leaves two paddings between
        // its box and the tile's edge.
        const QMargins room = m_placeholderTextPadding * 3;
        painter.setFont(m_placeholderFont);
        // Drawing at opacity 0 measures the text where it will stand.
        painter.setOpacity(0);
        QRect bounds;
        painter.drawText(whole.marginsRemoved(room), flags, text, &bounds);
        painter.setOpacity(m_placeholderOpacity);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_placeholderTextBoxColor);
        // The box lies under the text but is sized by it, hence the order: measure, draw the box,
        // then draw the text over it.
        painter.drawRoundedRect(bounds.marginsAdded(m_placeholderTextPadding), m_placeholderTextBoxRadius,
                                m_placeholderTextBoxRadius);
        painter.setOpacity(1);
        painter.setPen(m_placeholderTextColor);
        // The measured rectangle and the same flags are used again, so that the visible text lands
        // inside the box made for it.
        painter.drawText(bounds, flags, text);
    }
    painter.setPen(
        QPen(QBrush(m_placeholderColor), m_placeholderOutlineWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    drawRectOutlined(&painter, QRectF(whole));
    return pixmap;
}

QPixmap ClipPainter::textPixmap(const QString &text, const QSize &size, QRect *boundingRect) const
{
    const QFontMetrics metrics(m_labelFont);
    const QString shown = size.isEmpty() ? text : metrics.elidedText(text, Qt::ElideRight, size.width());
    const QSize textSize = metrics.size(Qt::TextSingleLine, shown);
    QPixmap pixmap = blankPixmap(textSize);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(m_labelFont);
    painter.setPen(m_labelTextColor);
    // Receives the rectangle drawText used, in logical units from the pixmap's top left corner.
    QRect drawn;
    painter.drawText(QRect(QPoint(0, 0), textSize), Qt::AlignLeft | Qt::AlignVCenter, shown, &drawn);
    if (boundingRect)
        *boundingRect = drawn;
    return pixmap;
}

QPixmap ClipPainter::thumbnailForIndex(const QSize &size, const QModelIndex &index, bool *isPicture) const
{
    // Set up front because the branches below can only lower it; a colour clip leaves it true.
    if (isPicture)
        *isPicture = true;
    const int kind = index.data(MediaLibraryModel::ClipTypeRole).toInt();
    ThumbCache *cache = ThumbCache::instance();
    switch (kind) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip: {
        // Any state other than ThumbReady is reported as a placeholder, including the ThumbNone
        // set here, should the cache leave it untouched.
        int state = ThumbCache::ThumbNone;
        const QPixmap pixmap = cache->libraryThumbnail(index, size, m_devicePixelRatio, &state);
        if (isPicture && state != ThumbCache::ThumbReady)
            *isPicture = false;
        return pixmap;
    }
    case Enums::ColorClip:
        return cache->thumbnail(index.data(MediaLibraryModel::ItemUuidRole).toString(),
                                index.data(MediaLibraryModel::BrushRole).value<QBrush>(), size, m_devicePixelRatio);
    default:
        return iconPicture(size, index, isPicture);
    }
}

// Effects, titles and transitions show their preset's icon; an effect writes its title over it.
QPixmap ClipPainter::iconPicture(const QSize &size, const QModelIndex &index, bool *isPicture) const
{
    const int kind = index.data(MediaLibraryModel::ClipTypeRole).toInt();
    const QString iconName = index.data(Qt::DecorationRole).toString();
    // Without an icon name the cache's placeholder for this kind is returned as it is, with no
    // title written on it, even for an effect.
    if (iconName.isEmpty()) {
        if (isPicture)
            *isPicture = false;
        return ThumbCache::instance()->noThumbPlaceholder(kind, size, m_devicePixelRatio);
    }
    QPixmap picture = blankPixmap(size);
    {
        // The block ends this painter before writeEffectTitle opens its own: a pixmap can be
        // painted by one QPainter at a time.
        QPainter painter(&picture);
        CIcon *icon = CIconRepo::instance().icon(iconName);
        icon->paint(&painter, QRect(QPoint(0, 0), size), Qt::AlignCenter, QSize(), QColor(), CIcon::Normal);
    }
    const QString title = index.data(MediaLibraryModel::TitleRole).toString();
    if (kind == Enums::EffectClip && !title.isEmpty())
        writeEffectTitle(picture, size, title);
    return picture;
}

// The theme's title font, made smaller (down to three quarters of its size) until the title's longest
// word fits the width: on narrow tiles a long name keeps its words whole.
QFont ClipPainter::effectTitleFont(int width, const QString &title) const
{
    QFont font = m_effectTitleFont;
    // A font sized in points reports a pixel size of -1. It has no pixel steps to try, so it is
    // returned unchanged.
    const int full = font.pixelSize();
    if (full <= 0)
        return font;
    // For a full size of 16 the sizes tried are 16, 15, 14, 13 and 12; the integer division rounds
    // the limit down, so 15 goes down to 11. If none fits, the font keeps the last size tried. The
    // check against zero matters for a full size of 1, whose limit is 0.
    for (int size = full; size >= full * 3 / 4 && size > 0; --size) {
        font.setPixelSize(size);
        if (widestPiece(QFontMetrics(font), title) <= width)
            return font;
    }
    return font;
}

// The title stands at the bottom of the picture, white with a black outline, one line above the other.
void ClipPainter::writeEffectTitle(QPixmap &picture, const QSize &size, const QString &title) const
{
    // The inset leaves room for the outline, half of which lies outside the letters.
    const QRect area = QRect(QPoint(0, 0), size)
                           .adjusted(kEffectTitleInset, kEffectTitleInset, -kEffectTitleInset, -kEffectTitleInset);
    const QFont font = effectTitleFont(area.width(), title);
    const QFontMetrics metrics(font);
    // Lines break between words only: a word wider than the line, even in the smallest font, is
    // elided rather than cut in two.
    QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words) {
        // A hyphenated word is judged by its widest piece, not by its whole width, so it stays
        // complete when each piece fits on a line.
        if (widestPiece(metrics, word) > area.width())
            word = metrics.elidedText(word, Qt::ElideRight, area.width());
    }
    const QStringList lines = layoutTextLines(font, area.size(), words.join(QLatin1Char(' ')));
    const int lineHeight = metrics.height();
    const int count = lines.size();
    QPainterPath path;
    for (int i = 0; i < count; ++i) {
        const QString &line = lines.at(i);
        const int width = metrics.horizontalAdvance(line);
        // Lines are stacked up from the bottom. In a picture 100 high the area ends at 96; two
        // lines of height 14 get the tops 68 and 82. addText takes a baseline, here 82 and 96, so
        // the last line's descenders hang into the inset.
        const int top = area.y() + area.height() - lineHeight * (count - i);
        const int left = area.x() + (area.width() - width) / 2;
        path.addText(QPointF(left, top + lineHeight), font, line);
    }
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The pen is centred on the letters' edges, so 2 of its 4 units fall inside them. Filling the
    // same path in white afterwards covers that inner half; in the other order the outline would
    // eat into the letters.
    painter.setPen(outlinePen(Qt::black, kEffectTitleOutline));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(path);
}

QPixmap ClipPainter::dragPixmap(QAbstractItemView *view, const QModelIndexList &indexes)
{
    if (!view || indexes.isEmpty())
        return QPixmap();
    const double viewRatio = view->devicePixelRatioF();
    // thumbnailForIndex and the badge read the painter's own ratio, while blankAt takes the ratio
    // as an argument. Both have to be the view's for the parts to match, so the member is changed
    // for the duration of this call.
    const double previousRatio = setDevicePixelRatio(viewRatio);
    const QPixmap front = dragTile(view, indexes.at(0), viewRatio);
    QList<QPixmap> turned;
    // The first index is the front tile and stays straight. With five items dragged, the second
    // tile is turned by 1.5 degrees and the third by 2.25; the others get no tile.
    for (int i = 1; i < std::min<int>(kDragTiles, indexes.size()); ++i)
        turned.append(rotatedPixmap(dragTile(view, indexes.at(i), viewRatio), (i + 1) * kDragTurnDegrees));

    QRect bounds(QPoint(0, 0), logicalSize(front));
    // The steps are positive, so the union always starts at the origin and its size alone is
    // enough to place everything. The tiles behind stand at (10, 8) and (20, 16).
    for (int j = 0; j < turned.size(); ++j)
        bounds |= QRect(kDragTileStep * (j + 1), logicalSize(turned.at(j)));
    QPixmap picture = blankAt(bounds.size(), viewRatio);
    {
        QPainter painter(&picture);
        // Painted from the back forward, so that each tile covers the one behind it and the front
        // tile comes last.
        for (int j = turned.size() - 1; j >= 0; --j)
            painter.drawPixmap(kDragTileStep * (j + 1), turned.at(j));
        painter.drawPixmap(QPoint(0, 0), front);
        if (indexes.size() > 1) {
            // The badge counts all dragged items, not the tiles shown: twelve items give three
            // tiles and the number 12.
            const QPixmap badge = drawLabelPixmap(m_labelFillColor, QColor(), m_labelTextColor, m_labelCornerRadius,
                                                  QString::number(indexes.size()), QSize());
            const QRect frontRect(QPoint(0, 0), logicalSize(front));
            painter.drawPixmap(alignRect(Qt::AlignCenter, frontRect, logicalSize(badge), false).topLeft(), badge);
        }
    }
    setDevicePixelRatio(previousRatio);
    return picture;
}

QPixmap ClipPainter::dragTile(QAbstractItemView *view, const QModelIndex &index, double viewRatio)
{
    // A delegate is not necessarily a panel, hence the checked cast; without one the tile has no
    // borders and a transparent background.
    auto *frame = dynamic_cast<CPanelDraw *>(view->itemDelegate());
    const QMargins borders = frame ? frame->borderWidths() : QMargins();
    const QColor background = frame ? frame->backgroundColors().pressed() : QColor(Qt::transparent);
    Cpalette *palette = Cpalette::current();
    QPixmap content;
    QSize contentSize;
    if (index.data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::AudioClip) {
        // An audio clip is shown as a strip of the theme's own size with its title, so neither the
        // view's size hint nor the thumbnail cache is asked.
        contentSize = palette->defaultSize(1006);
        content = blankAt(contentSize, viewRatio);
        content.fill(palette->color(1005));
        const QString title = index.data(MediaLibraryModel::TitleRole).toString();
        if (!title.isEmpty()) {
            const QRect area = QRect(QPoint(0, 0), contentSize).marginsRemoved(palette->margins(1020));
            const QString shown = QFontMetrics(m_smallTitleFont).elidedText(title, Qt::ElideRight, area.width());
            QPainter painter(&content);
            painter.setFont(m_smallTitleFont);
            painter.setPen(palette->color(1022));
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        }
    } else {
        QSize hint = view->itemDelegate()->sizeHint(QStyleOptionViewItem(), index);
        if (frame) {
            const QMargins margins = frame->margins();
            // The hint covers the whole cell. A hint 120 wide with margins of 4 and borders of 2
            // on each side leaves 108 for the picture; the tile below adds just the borders back
            // and becomes 112 wide.
            hint -= QSize(margins.left() + margins.right() + borders.left() + borders.right(),
                          margins.top() + margins.bottom() + borders.top() + borders.bottom());
        }
        contentSize = hint;
        content = thumbnailForIndex(contentSize, index);
    }
    const QSize tileSize(contentSize.width() + borders.left() + borders.right(),
                         contentSize.height() + borders.top() + borders.bottom());
    QPixmap tile = blankAt(tileSize, viewRatio);
    tile.fill(background);
    QPainter painter(&tile);
    painter.drawPixmap(QPoint(borders.left(), borders.top()), content);
    return tile;
}

QPixmap rotatedPixmap(const QPixmap &pixmap, double degrees)
{
    QTransform turn;
    turn.rotate(degrees);
    // All the geometry here is in device pixels. A pixmap of 200 by 100 turned by 2.25 degrees
    // spans about 203.8 by 107.8, and aligning outwards to whole pixels makes the result 204 by
    // 108.
    const QRect bounds = turn.mapRect(QRectF(pixmap.rect())).toAlignedRect();
    QPixmap result(bounds.size());
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The transforms reach the pixmap in reverse order: its centre is moved to the origin, it
        // is turned there, then carried to the centre of the result.
        painter.translate(bounds.width() / 2.0, bounds.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-pixmap.width() / 2.0, -pixmap.height() / 2.0);
        QPixmap source = pixmap;
        // The copy is drawn pixel for pixel at ratio 1, as the result still has that ratio too;
        // the caller's pixmap keeps its own. The real ratio is put on the result once painting is
        // over.
        source.setDevicePixelRatio(1.0);
        painter.drawPixmap(0, 0, source);
    }
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}
