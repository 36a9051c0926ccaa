/*
 * Arranges items in rows and reports the height needed for a width. doLayout() serves both
 * purposes: setGeometry() lets it move the items, heightForWidth() lets it only measure. The
 * measured height and the minimum size are cached, and changes to the items or spacings call
 * invalidate() to drop them. The layout owns its items and deletes them when it is destroyed.
 */
#include "uilib/lists/ccustomlayout.h"

#include <QStyle>
#include <QWidget>

class CCustomLayout::Private
{
public:
    // The width for which cachedHeight was measured; -1 means nothing is cached.
    int cachedWidth = -1;
    int cachedHeight = -1;
    QSize cachedMinimumSize;
    QList<QLayoutItem *> items;
    int horizontalSpacing = -1;
    int verticalSpacing = -1;
};

CCustomLayout::CCustomLayout(QWidget *parent, const QMargins &margins, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent)
    , d(new Private)
{
    d->horizontalSpacing = horizontalSpacing;
    d->verticalSpacing = verticalSpacing;
    setContentsMargins(margins);
}

CCustomLayout::~CCustomLayout()
{
    // takeAt() calls invalidate(), which uses d, so the items have to go before d is deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
    delete d;
}

void CCustomLayout::insertWidget(int index, QWidget *widget)
{
    if (!widget)
        return;
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    if (index < 0 || index > d->items.size())
        d->items.append(item);
    else
        d->items.insert(index, item);
    invalidate();
}

QWidget *CCustomLayout::widgetAt(int index) const
{
    QLayoutItem *item = itemAt(index);
    return item ? item->widget() : nullptr;
}

int CCustomLayout::horizontalSpacing() const
{
    return d->horizontalSpacing;
}

int CCustomLayout::verticalSpacing() const
{
    return d->verticalSpacing;
}

void CCustomLayout::setHorizontalSpacing(int spacing)
{
    if (d->horizontalSpacing == spacing)
        return;
    d->horizontalSpacing = spacing;
    invalidate();
}

void CCustomLayout::setVerticalSpacing(int spacing)
{
    if (d->verticalSpacing == spacing)
        return;
    d->verticalSpacing = spacing;
    invalidate();
}

void CCustomLayout::addItem(QLayoutItem *item)
{
    d->items.append(item);
    invalidate();
}

QLayoutItem *CCustomLayout::itemAt(int index) const
{
    return index >= 0 && index < d->items.size() ? d->items.at(index) : nullptr;
}

QLayoutItem *CCustomLayout::takeAt(int index)
{
    // The null result past the end is what stops the destructor's loop. A returned item belongs to
    // the caller.
    if (index < 0 || index >= d->items.size())
        return nullptr;
    QLayoutItem *item = d->items.takeAt(index);
    invalidate();
    return item;
}

int CCustomLayout::count() const
{
    return d->items.size();
}

QSize CCustomLayout::sizeHint() const
{
    return minimumSize();
}

QSize CCustomLayout::minimumSize() const
{
    if (!d->cachedMinimumSize.isValid()) {
        // Width and height may come from different items: minimums of 80 by 20 and 30 by 50 give
        // 80 by 50 before the margins.
        QSize size(0, 0);
        for (QLayoutItem *item : d->items)
            size = size.expandedTo(item->minimumSize());
        const QMargins margins = contentsMargins();
        d->cachedMinimumSize =
            size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    return d->cachedMinimumSize;
}

Qt::Orientations CCustomLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

void CCustomLayout::setGeometry(const QRect &rect)
{
    if (rect == geometry())
        return;
    QLayout::setGeometry(rect);
    doLayout(rect, d->items, false);
}

bool CCustomLayout::hasHeightForWidth() const
{
    return true;
}

int CCustomLayout::heightForWidth(int width) const
{
    if (width != d->cachedWidth) {
        // The height of 0 does no harm, because doLayout() never reads the rectangle's height.
        d->cachedHeight = doLayout(QRect(0, 0, width, 0), d->items, true);
        d->cachedWidth = width;
    }
    return d->cachedHeight;
}

int CCustomLayout::minimumHeightForWidth(int width) const
{
    return heightForWidth(width);
}

void CCustomLayout::invalidate()
{
    d->cachedWidth = -1;
    d->cachedHeight = -1;
    d->cachedMinimumSize = QSize();
    QLayout::invalidate();
}

int CCustomLayout::spacingOf(int stored, QStyle::PixelMetric metric) const
{
    // A spacing of 0 is a real value; only negative ones are looked up, in the parent widget's
    // style or the parent layout.
    if (stored >= 0)
        return stored;
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int CCustomLayout::doLayout(const QRect &rect, const QList<QLayoutItem *> &items, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const int hs = spacingOf(d->horizontalSpacing, QStyle::PM_LayoutHorizontalSpacing);
    const int vs = spacingOf(d->verticalSpacing, QStyle::PM_LayoutVerticalSpacing);
    // Computed from the width because QRect::right() is one less than x + width.
    const int rightLimit = rect.x() + rect.width() - margins.right();
    int x = rect.x() + margins.left();
    int y = rect.y() + margins.top();
    int rowHeight = 0;
    for (QLayoutItem *item : items) {
        const QSize s = item->sizeHint();
        // With a width of 100, no margins, spacings of 10 and three 40 by 20 items, the first two
        // start at 0 and 50. The third would end at 140, so it wraps to y = 30 and the height is
        // 50. The rowHeight test keeps an item that is too wide from leaving an empty row above
        // it.
        if (x + s.width() > rightLimit && rowHeight > 0) {
            x = rect.x() + margins.left();
            y += rowHeight + vs;
            rowHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), s));
        rowHeight = qMax(rowHeight, s.height());
        x += s.width() + hs;
    }
    // Subtracting rect.y() turns the bottom position into a height that does not depend on where
    // the rectangle lies.
    return y + rowHeight + margins.bottom() - rect.y();
}
