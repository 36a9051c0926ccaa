/*
 * Computes rectangles, regions and fonts from the arguments, and applies some of them to widgets.
 * No state is kept between calls. For a window shape, setWidgetShape() has the path painted into a
 * bitmap at the widget's pixel ratio, takes the set pixels as a region, and scales that back to
 * logical units for the mask. Popup placement first finds a screen, then shifts and finally cuts
 * the rectangle. Whole-pixel code has to allow for QRect's right() and bottom() being the last
 * pixel inside, not the edge after it.
 */
#include "uilib/helpers/uihelpers.h"

#include <QBitmap>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <qpa/qplatformscreen.h>

#include <cmath>

QFont makeFont(int pixelSize, int weight, const QString &family)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

void setWidgetFont(QWidget *widget, int pixelSize, int weight, const QString &family)
{
    if (!widget)
        return;
    QFont font = widget->font();
    bool changed = false;
    if (font.family() != family) {
        font.setFamily(family);
        changed = true;
    }
    // A font sized in points reports a pixel size of -1, so it differs from any real pixel size
    // and is replaced.
    if (font.pixelSize() != pixelSize) {
        font.setPixelSize(pixelSize);
        changed = true;
    }
    if (font.weight() != weight) {
        font.setWeight(weight);
        changed = true;
    }
    if (changed)
        widget->setFont(font);
}

// An axis without a flag keeps the container's left or top. A size larger than the container
// overhangs: width 13 centred in width 10 at x 0 starts at -3 / 2 = -1, one pixel out on the left
// and two on the right, unless clip cuts it.
QRect alignRect(int alignment, const QRect &container, QSize size, bool clip)
{
    if (size == container.size())
        return container;
    QRect rect(container.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        rect.moveLeft(container.left());
    if (alignment & Qt::AlignHCenter)
        rect.moveLeft(container.x() + (container.width() - size.width()) / 2);
    if (alignment & Qt::AlignRight)
        rect.moveRight(container.right());
    if (alignment & Qt::AlignTop)
        rect.moveTop(container.top());
    if (alignment & Qt::AlignVCenter)
        rect.moveTop(container.top() + (container.height() - size.height()) / 2);
    if (alignment & Qt::AlignBottom)
        rect.moveBottom(container.bottom());
    return clip ? rect.intersected(container) : rect;
}

namespace {
// Relative comparison, to about one part in 10^12. Zero equals only zero, because the smaller
// magnitude is the right-hand side.
bool fuzzyEqual(qreal a, qreal b)
{
    return std::fabs(a - b) * 1e12 <= std::fmin(std::fabs(a), std::fabs(b));
}
} // namespace

QRectF alignRectF(int alignment, const QRectF &container, QSizeF size, bool clip)
{
    if (fuzzyEqual(size.width(), container.width()) && fuzzyEqual(size.height(), container.height()))
        return container;
    QRectF rect(container.topLeft(), size);
    if (alignment & Qt::AlignLeft)
        rect.moveLeft(container.left());
    // Unlike the whole-pixel version, halves are kept: width 5 in width 10 starts 2.5 in.
    if (alignment & Qt::AlignHCenter)
        rect.moveLeft(container.x() + (container.width() - size.width()) * 0.5);
    if (alignment & Qt::AlignRight)
        rect.moveRight(container.right());
    if (alignment & Qt::AlignTop)
        rect.moveTop(container.top());
    if (alignment & Qt::AlignVCenter)
        rect.moveTop(container.top() + (container.height() - size.height()) * 0.5);
    if (alignment & Qt::AlignBottom)
        rect.moveBottom(container.bottom());
    return clip ? rect.intersected(container) : rect;
}

QRect fitRectInto(const QRect &rect, const QRect &bounds, Qt::AspectRatioMode mode)
{
    if (mode == Qt::IgnoreAspectRatio)
        return rect.intersected(bounds);
    QRect result = rect;
    // Scaling happens only when a side is too long: 400 x 200 into 200 x 200 with KeepAspectRatio
    // gives 200 x 100. The moves below then cannot undo each other. With
    // KeepAspectRatioByExpanding one side may stay too long, and the later right and bottom moves
    // win.
    if (rect.width() > bounds.width() || rect.height() > bounds.height())
        result.setSize(rect.size().scaled(bounds.size(), mode));
    if (result.left() < bounds.left())
        result.moveLeft(bounds.left());
    if (result.top() < bounds.top())
        result.moveTop(bounds.top());
    if (result.right() > bounds.right())
        result.moveRight(bounds.right());
    if (result.bottom() > bounds.bottom())
        result.moveBottom(bounds.bottom());
    return result;
}

QRect globalRect(const QWidget *widget)
{
    if (!widget)
        return QRect();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

QScreen *screenAt(QPoint global)
{
    QSet<QScreen *> visited;
    for (QScreen *screen : QGuiApplication::screens()) {
        // Siblings share one virtual desktop and each list includes the screen itself, so a group
        // already searched is skipped.
        if (visited.contains(screen))
            continue;
        for (QScreen *sibling : screen->virtualSiblings()) {
            visited.insert(sibling);
            // A screen covering x 0 to 1919 also accepts 1920. Where a neighbour starts at 1920,
            // the one listed first gets the point.
            if (sibling->geometry().adjusted(0, 0, 1, 1).contains(global))
                return sibling;
        }
    }
    return nullptr;
}

QScreen *screenAtOrPrimary(QPoint global)
{
    QScreen *screen = screenAt(global);
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect keepOnScreen(const QRect &reference, const QRect &rect, int step, int margin)
{
    QScreen *screen = screenAtOrPrimary(reference.center());
    if (!screen)
        return rect;
    const QRect area = screen->availableGeometry();
    const int left = area.x();
    const int right = area.x() + area.width(); // one past the last pixel
    int top = area.y();
    const int bottom = area.y() + area.height();
    // With top 0, bottom 1000, margin 10 and step 30, 980 % 30 = 20 moves the top to 20, leaving
    // 960 pixels, or 32 whole steps.
    if (step > 1)
        top += (bottom - 2 * margin - top) % step;

    QRect result = rect;
    // QRect's right() is the last pixel: one past it is right() + 1.
    if (result.left() < left)
        result.translate(left - result.left(), 0);
    if (right < result.right() + 1)
        result.translate(-(result.right() + 1 - right), 0);
    // setLeft() cuts where translate() would push the right edge out again. In an area from 0 to
    // 1000, a rect at 200 of width 1200 is shifted to -200 and then cut to 0 with width 1000.
    if (result.left() < left)
        result.setLeft(left);
    if (result.top() < top)
        result.translate(0, top - result.top());
    if (bottom < result.bottom() + 1)
        result.translate(0, -(result.bottom() + 1 - bottom));
    if (result.top() < top)
        result.setTop(top);
    return result;
}

QRect placeBeside(const QRect &anchor, const QRect &rect, int side, int alignment, QPoint offset)
{
    const int gap = offset.x();
    const int shift = offset.y();
    QRect result = rect;
    switch (side) {
    case 1:
        // The extra 1 is there because bottom() is a pixel of the rect: anchor top 100 and gap 4
        // give bottom 95, leaving 96 to 99 free. Left and width, or top and height, already give
        // the pixel after the anchor, so the right and below cases need no such correction.
        result.moveBottom(anchor.top() - gap - 1);
        break;
    case 2:
        result.moveRight(anchor.left() - gap - 1);
        break;
    case 4:
        result.moveLeft(anchor.left() + anchor.width() + gap);
        break;
    case 8:
        result.moveTop(anchor.top() + anchor.height() + gap);
        break;
    default:
        break;
    }
    switch (alignment) {
    case 1:
        result.moveLeft(anchor.left() + shift);
        break;
    case 2:
        result.moveRight(anchor.right() + shift);
        break;
    case 4:
        result.moveCenter(QPoint(anchor.center().x() + shift, result.center().y()));
        break;
    case 32:
        result.moveTop(anchor.top() + shift);
        break;
    case 64:
        result.moveBottom(anchor.bottom() + shift);
        break;
    case 128:
        result.moveCenter(QPoint(result.center().x(), anchor.center().y() + shift));
        break;
    case 8:
        // Works along the edge the rect is attached to, and moves it at most once. A rect reaching
        // past both ends of the anchor stays put. One at 120 to 319 beside an anchor at 100 to 199
        // moves to 100 to 299. A rect shorter than the anchor can only line up with one end.
        if (side == 2 || side == 4) {
            if (anchor.top() + shift < result.top())
                result.moveTop(anchor.top() + shift);
            else if (result.bottom() < anchor.bottom() + shift)
                result.moveBottom(anchor.bottom() + shift);
        } else {
            if (anchor.left() + shift < result.left())
                result.moveLeft(anchor.left() + shift);
            else if (result.right() < anchor.right() + shift)
                result.moveRight(anchor.right() + shift);
        }
        break;
    default:
        break;
    }
    return result;
}

namespace {
void emptyLayout(QLayout *layout)
{
    // The item leaves the layout before its widget is deleted, so the layout cannot react to the
    // lost child by dropping the same item again. Widgets die at once, not through deleteLater(),
    // so a slot of one of them must not call this.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        // Deleting a layout does not delete the widgets it arranges, so a nested one has to be
        // emptied first.
        if (QLayout *nested = item->layout()) {
            emptyLayout(nested);
            // A nested layout is its own item: deleting the item deletes the layout.
        }
        delete item;
    }
}
} // namespace

void clearLayout(QBoxLayout *layout)
{
    if (layout)
        emptyLayout(layout);
}

void invalidateLayoutRecursively(QLayout *layout)
{
    if (!layout)
        return;
    // Inner items forget their cached sizes first, since this layout computes its own size from
    // theirs.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (QLayout *nested = item->layout())
            invalidateLayoutRecursively(nested);
        else
            item->invalidate();
    }
    layout->invalidate();
    layout->activate();
}

void invalidateLayoutsRecursively(QWidget *widget)
{
    if (!widget)
        return;
    // Direct children are enough, as each call descends one level further.
    const auto children = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        invalidateLayoutsRecursively(child);
    if (widget->layout())
        invalidateLayoutRecursively(widget->layout());
    else
        widget->updateGeometry();
}

void setRetainSizeWhenHidden(QWidget *widget, bool retain)
{
    if (!widget)
        return;
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(retain);
    widget->setSizePolicy(policy);
}

QWidget *outermostWindow(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    // window() stops at the nearest window, but a dialog or popup may itself have a parent; the
    // loop climbs until a window has none.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

QRegion regionFromPath(qreal dpr, QSize size, QPoint offset, const QPainterPath &path, qreal penWidth, bool invert,
                       bool excludeOutline)
{
    // Rounded to whole device pixels: a width of 101 at ratio 1.5 is 151.5 and becomes 152.
    const QSize deviceSize(int(std::lround(size.width() * dpr)), int(std::lround(size.height() * dpr)));
    if (deviceSize.isEmpty())
        return QRegion();
    QBitmap bitmap(deviceSize);
    bitmap.setDevicePixelRatio(dpr);
    bitmap.fill(invert ? Qt::color1 : Qt::color0);
    {
        // The block ends the painter before the bitmap is read below.
        QPainter painter(&bitmap);
        // Snaps the outline to whole device pixels: 1 at ratio 1.25 becomes 1 / 1.25 = 0.8
        // logical. A width that rounds to 0 makes a cosmetic pen, which still draws one device
        // pixel.
        const qreal width = std::round(penWidth * dpr) / dpr;
        // The outline's colour depends on excludeOutline alone, so an inverted region also
        // contains the outline unless it is excluded.
        painter.setPen(
            QPen(excludeOutline ? Qt::color0 : Qt::color1, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(invert ? Qt::color0 : Qt::color1);
        painter.translate(offset);
        painter.drawPath(path);
    }
    return QRegion(bitmap);
}

QRegion scaleRegion(const QRegion &region, qreal factor)
{
    QRegion scaled;
    for (const QRect &rect : region) {
        // Rounding the size up keeps thin parts alive: a strip one pixel wide at factor 0.5
        // remains one pixel wide.
        scaled += QRect(int(std::floor(rect.x() * factor)), int(std::floor(rect.y() * factor)),
                        int(std::ceil(rect.width() * factor)), int(std::ceil(rect.height() * factor)));
    }
    return scaled;
}

// On Linux the Qt mask is the native window shape as well: no separate native region is needed.
void setWidgetMask(QWidget *widget, const QRegion &deviceRegion)
{
    if (!widget)
        return;
    // setMask() takes logical units, so a ratio of 2 scales the region by 0.5. An empty region
    // removes the mask instead of hiding the widget.
    widget->setMask(scaleRegion(deviceRegion, 1.0 / widget->devicePixelRatioF()));
}

void setWidgetShape(QWidget *widget, QSize size, QPoint offset, const QPainterPath &path, qreal penWidth, bool invert,
                    bool excludeOutline)
{
    if (!widget)
        return;
    // The mask fits the pixel ratio of this moment; after a change of ratio the shape has to be
    // set again.
    setWidgetMask(widget,
                  regionFromPath(widget->devicePixelRatioF(), size, offset, path, penWidth, invert, excludeOutline));
}

void clearWidgetMask(QWidget *widget)
{
    if (widget)
        widget->setMask(QRegion());
}

QSize screenDeviceSize(const QScreen *screen)
{
    if (!screen)
        return QSize();
    // Qt's own scaling sits above the platform screen, whose geometry is in the window system's
    // pixels; a platform that scales by itself (Wayland) has a ratio of its own on top.
    if (const QPlatformScreen *platform = screen->handle()) {
        const QSize native = platform->geometry().size();
        const qreal own = platform->devicePixelRatio();
        return QSize(qRound(native.width() * own), qRound(native.height() * own));
    }
    // Without a platform screen only the rounded logical size is left to compute from, so the
    // result can be a pixel off.
    const qreal ratio = screen->devicePixelRatio();
    return QSize(qRound(screen->geometry().width() * ratio), qRound(screen->geometry().height() * ratio));
}
