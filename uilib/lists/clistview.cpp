/*
 * Configures a list view that scrolls by pixels, can take its size from its contents and can glide
 * to an item. m_sizeToContents switches both size hints, and updateGeometries() then tells the
 * parent layout to ask for them again. scrollTargetFor() only computes scroll bar values;
 * scrollTo() passes them to the scroller.
 */
#include "uilib/lists/clistview.h"

#include "uilib/anim/canimationwheel.h"
#include "uilib/style/cmenudraw.h"

#include <QScrollBar>
#include <QScroller>

CListView::CListView(QWidget *parent)
    : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    // scrollTargetFor() adds pixel distances to the scroll bar values, which needs this mode.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    new CMenuDraw(horizontalScrollBar(), 41);
    new CMenuDraw(verticalScrollBar(), 41);
    m_wheel = new CAnimationWheel(this);
}

CListView::~CListView() = default;

void CListView::setSizeToContents(bool on)
{
    if (m_sizeToContents == on)
        return;
    m_sizeToContents = on;
    updateGeometry();
}

QSize CListView::sizeHint() const
{
    if (!m_sizeToContents)
        return QListView::sizeHint();
    if (!model())
        return QSize(0, 0);
    const QMargins margins = contentsMargins();
    const int width = margins.left() + margins.right() + sizeHintForColumn(0);
    const int rows = model()->rowCount(rootIndex());
    int height = 0;
    // Spacing counts only between rows: three rows of 20 with spacing 4 give 68. Each row is asked
    // for its size, so the cost grows with the model.
    for (int row = 0; row < rows; ++row)
        height += sizeHintForRow(row) + (row > 0 ? spacing() : 0);
    // An empty list gets no margins either and collapses to height 0 unless a minimum size is set.
    if (height > 0)
        height += margins.top() + margins.bottom();
    else
        height = 0;
    return QSize(width, height).expandedTo(minimumSize()).boundedTo(maximumSize());
}

QSize CListView::minimumSizeHint() const
{
    if (m_sizeToContents)
        return minimumSize();
    return QListView::minimumSizeHint();
}

void CListView::updateGeometries()
{
    QListView::updateGeometries();
    if (m_sizeToContents)
        updateGeometry();
}

void CListView::dropEvent(QDropEvent *event)
{
    // The list view's own drop moves items around in icon mode; the model decides here.
    QAbstractItemView::dropEvent(event);
}

QPoint CListView::scrollTargetFor(const QModelIndex &index, ScrollHint hint) const
{
    int h = horizontalScrollBar()->value();
    int v = verticalScrollBar()->value();
    // The rectangle is relative to the viewport, so its offsets are added to the current scroll
    // values.
    const QRect r = visualRect(index);
    const QRect area = viewport()->rect();
    const bool wrapping = isWrapping();
    if (flow() == TopToBottom || wrapping) {
        const bool above = hint == EnsureVisible && r.top() < area.top();
        const bool below = hint == EnsureVisible && r.bottom() > area.bottom();
        const QRect a = r.adjusted(-spacing(), -spacing(), spacing(), spacing());
        // For a viewport 100 high, an item from 150 to 169 adds 70 at the bottom, which puts its
        // last pixel at 99. Centring an item of height 20 at 160 adds 120. qMin() keeps the top of
        // an item taller than the viewport in view.
        if (hint == PositionAtTop || above)
            v += a.top();
        else if (hint == PositionAtBottom || below)
            v += qMin(a.top(), a.bottom() - area.height() + 1);
        else if (hint == PositionAtCenter)
            v += a.top() - (area.height() - a.height()) / 2;
    }
    if (flow() == LeftToRight || wrapping) {
        if (!isRightToLeft()) {
            const bool leftOf = r.left() < area.left();
            // An item wider than the viewport that already starts at its left edge is left where
            // it is.
            const bool rightOf = r.right() > area.right() && r.left() > area.left();
            if (hint == PositionAtCenter)
                h += r.left() - (area.width() - r.width()) / 2;
            else if (leftOf)
                h += r.left();
            else if (rightOf)
                h += qMin(r.left(), r.right() - area.width());
        } else {
            // Here a larger scroll value moves the contents to the right, so the signs are
            // reversed: a left edge at -30 adds 30.
            const bool leftOf = r.left() < area.left() && r.right() < area.right();
            const bool rightOf = r.right() > area.right();
            if (hint == PositionAtCenter)
                h += (area.width() - r.width()) / 2 - r.left();
            else if (leftOf)
                h -= r.left();
            else if (rightOf)
                h += qMin(r.left(), area.width() - r.right());
        }
    }
    return QPoint(h, v);
}

void CListView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!m_smoothScrollToItem)
        QListView::scrollTo(index, hint);
    // Only items directly under the shown root and in the shown column have a place to glide to.
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != modelColumn())
        return;
    const QRect r = visualRect(index);
    // A fully visible item needs no movement, just a repaint.
    if (hint == EnsureVisible && viewport()->rect().contains(r)) {
        viewport()->update(r);
        return;
    }
    // The scroller glides the viewport to the place instead of jumping.
    QScroller::scroller(viewport())->scrollTo(scrollTargetFor(index, hint));
}
