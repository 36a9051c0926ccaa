/*
 * Keeps a row of tiles in a horizontal box layout that ends in an expanding spacer, and shows a
 * drop place by inserting a dashed widget among them. A tile drag starts with beginPress, which
 * grabs the mouse; a library drag starts with dragEnterEvent. Both then pass moves through
 * updateHover, which finds the layout item under the point, updateDropTarget, which picks an
 * index, and placeDropTarget, which changes the layout. Tiles, target and spacer share one set of
 * layout indexes, so an index depends on what is in the row just then. cancelDrag puts the row
 * back and resets the drag state.
 */
#include "timeline/simpletimelinetrackwidget.h"

#include "document/propertyfunctions.h"
#include "library/librarydragdata.h"
#include "timeline/simpletimelineclipwidget.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"
#include "widgets/dndvisualizer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMaintenanceMs = 5000;
constexpr int kSpacingMetric = 1051;
constexpr int kTargetColor = 0;
constexpr int kTargetPenMetric = 1014;
constexpr int kTargetRadiusMetric = 1016;
constexpr int kVideoTargetMarginMetric = 1015;
constexpr int kVideoTileSize = 1007;
constexpr int kAudioTileSize = 1006;
constexpr double kTargetFillAlpha = 0.1;
const QMargins kAudioTargetMargins(4, 2, 4, 2);

// The move request may travel queued to the timeline.
const int kTileMetaType = qRegisterMetaType<SimpleTimelineClipWidget *>("SimpleTimelineClipWidget*");

// The dashed frame that stands where a drop would land.
class DropTargetWidget : public QWidget
{
public:
    explicit DropTargetWidget(QWidget *parent)
        : QWidget(parent)
    {
    }

    QBrush brush;
    QPen pen;
    QMargins margins;
    int radius = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect r = rect().marginsRemoved(margins);
        painter.setBrush(brush);
        painter.setPen(pen);
        if (radius < 1) {
            painter.drawRect(r);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawRoundedRect(r, radius, radius);
    }
};

} // namespace

class SimpleTimelineTrackWidget::Private
{
public:
    struct Hover
    {
        QPoint point;
        bool visible = false;
        bool overStretch = false;
        bool overTarget = false;
        QPointer<SimpleTimelineClipWidget> tile;
        int tileIndex = -1;
        QPoint pointInTile;
    };

    explicit Private(SimpleTimelineTrackWidget *row)
        : q(row)
    {
    }

    void keepStretchLast();
    void updateHover(const QPoint &point);
    bool updateDropTarget();
    void placeDropTarget(int index);
    void takeOut(QWidget *widget) { layout->removeWidget(widget); }
    void moveTo(QWidget *widget, int index);
    // Turns false when the dragged tile is deleted, since the pointer clears itself, while
    // dragState stays TileDrag until cancelDrag.
    bool tileDragActive() const { return dragState == TileDrag && dragged; }
    SimpleTimelineClipWidget *tileAt(int index) const;
    SimpleTimelineClipWidget *findTile(int from, int step) const;

    SimpleTimelineTrackWidget *q;
    int kind = VideoTrack;
    QPointer<QAbstractScrollArea> scrollArea;
    QHBoxLayout *layout = nullptr;
    QSpacerItem *stretch = nullptr;
    int standardTileWidth = 180;
    Hover hover;
    int dragState = NoDrag;
    bool dragsEnabled = true;
    QPoint pressPoint = QPoint(-1, -1);
    bool started = false;
    QPointer<SimpleTimelineClipWidget> dragged;
    // The tile's size before placeDropTarget squeezes it to width 0; an invalid size means there
    // is no tile to put back.
    QSize savedSize;
    int savedIndex = -1;
    QMetaObject::Connection focusLostConnection;
    bool delivered = false;
    DropTargetWidget *target = nullptr;
    QTimer maintenance;
};

// Inserting with a negative index appends after the spacer: A, spacer, B becomes A, B, spacer
// here. Code that takes count() - 2 as the last tile relies on this order.
void SimpleTimelineTrackWidget::Private::keepStretchLast()
{
    const int count = layout->count();
    if (count > 0 && layout->itemAt(count - 1) == stretch)
        return;
    layout->removeItem(stretch);
    layout->addItem(stretch);
}

// The index is applied after the widget has left the row: in A B C D, moving B to 3 gives A C D B.
void SimpleTimelineTrackWidget::Private::moveTo(QWidget *widget, int index)
{
    // A widget inserted while it is still in the layout would be there twice. One never laid out is in
    // no layout: looking for it would cost a pass over the row for every new tile.
    if (widget->testAttribute(Qt::WA_LaidOut))
        takeOut(widget);
    layout->insertWidget(index, widget);
}

SimpleTimelineClipWidget *SimpleTimelineTrackWidget::Private::tileAt(int index) const
{
    QLayoutItem *item = index >= 0 && index < layout->count() ? layout->itemAt(index) : nullptr;
    return item ? qobject_cast<SimpleTimelineClipWidget *>(item->widget()) : nullptr;
}

// Starts at from itself and skips the spacer, the target and disabled tiles. A start outside the
// row, such as -1, gives null at once; step must not be 0.
SimpleTimelineClipWidget *SimpleTimelineTrackWidget::Private::findTile(int from, int step) const
{
    for (int i = from; i >= 0 && i < layout->count(); i += step) {
        SimpleTimelineClipWidget *tile = tileAt(i);
        if (tile && tile->isEnabled())
            return tile;
    }
    return nullptr;
}

void SimpleTimelineTrackWidget::Private::updateHover(const QPoint &point)
{
    hover = Hover();
    QPoint p = point;
    const QRect contents = q->contentsRect();
    // A point on the row's own margin is pulled to the nearest edge of the contents; a point
    // outside the row stays as it is and finds nothing.
    if (q->rect().contains(p) && !contents.contains(p)) {
        p.setX(std::clamp(p.x(), contents.left(), contents.right()));
        p.setY(std::clamp(p.y(), contents.top(), contents.bottom()));
    }
    hover.point = p;
    if (!contents.contains(p))
        return;
    // With the mouse grabbed, points arrive from beyond the scrolled view too; those must not
    // count as a hover.
    hover.visible = q->visibleRegion().contains(p);
    if (!hover.visible)
        return;
    const int spacing = layout->spacing();
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // Each item also owns the gap to its right, so the cursor finds a tile between two tiles:
        // with spacing 10, one covering x 0 to 179 answers up to 189.
        if (!item->geometry().adjusted(0, 0, spacing, 0).contains(p))
            continue;
        if (item == stretch) {
            hover.overStretch = true;
            return;
        }
        QWidget *widget = item->widget();
        if (!widget)
            continue;
        if (widget == target) {
            hover.overTarget = true;
        } else if (auto *tile = qobject_cast<SimpleTimelineClipWidget *>(widget)) {
            hover.tile = tile;
            hover.tileIndex = i;
            hover.pointInTile = p - tile->pos();
        }
        return;
    }
}

bool SimpleTimelineTrackWidget::Private::updateDropTarget()
{
    const auto answer = [](bool accepted) {
        DndVisualizer::instance()->setDragIconEnabled(accepted);
        return accepted;
    };
    if (!hover.visible) {
        placeDropTarget(-1);
        return answer(false);
    }
    // Leaving the target where it is when the cursor is on it keeps it from jumping back and
    // forth.
    if (hover.overTarget)
        return answer(true);
    int index = -1;
    if (hover.tile && hover.tileIndex != -1) {
        const int i = hover.tileIndex;
        if (hover.tile->isAudioTile()) {
            // A strip takes the target on the side of the half the cursor is in.
            const int x = hover.pointInTile.x();
            const int half = hover.tile->width() / 2;
            // placeDropTarget takes the target out before it inserts, so tiles right of it move
            // down by one. In T A B C with the cursor on B, i is 2: the left half gives 1 and A T
            // B C, the right half gives 2 and A B T C.
            const int d = layout->indexOf(target);
            if (d == -1)
                index = x < half ? i : i + 1;
            else if (x < half)
                index = d > i ? i : i - 1;
            else
                index = d < i ? i : i + 1;
            index = std::max(std::min(index, layout->count() - 2), -1);
        } else {
            // The target takes the hovered tile's place: it jumps to the tile's other side.
            index = i;
        }
    } else if (hover.overStretch) {
        // Starts from the spacer's index and subtracts the target and the dragged tile, as both
        // leave the row before the insertion. With A, B, target and spacer, 3 becomes 2, so the
        // target stays after B.
        index = layout->count() - 1;
        if (layout->indexOf(target) != -1)
            --index;
        if (dragged && layout->indexOf(dragged) != -1)
            --index;
        index = std::max(index, 0);
    } else {
        return answer(false);
    }
    placeDropTarget(index);
    updateHover(hover.point);
    return answer(true);
}

void SimpleTimelineTrackWidget::Private::placeDropTarget(int index)
{
    if (index < 0) {
        // The target leaves first: the saved index counts the row without it.
        takeOut(target);
        if (tileDragActive() && savedSize.isValid() && layout->indexOf(dragged) == -1) {
            layout->insertWidget(savedIndex, dragged);
            dragged->setFixedWidth(savedSize.width());
        }
        if (target->isVisible()) {
            target->hide();
            emit q->dropTargetVisibilityChanged(false);
        }
        keepStretchLast();
        return;
    }
    takeOut(target);
    if (tileDragActive()) {
        // Out of the layout the tile is still a child of the row and would keep painting at its
        // old place, so its width goes to 0.
        if (dragged->width() != 0 || layout->indexOf(dragged) != -1) {
            takeOut(dragged);
            dragged->setFixedWidth(0);
        }
        // A long strip gets a target of at most three standard tiles: with a standard width of
        // 180, a tile 900 wide gets 540.
        target->setFixedWidth(std::min(savedSize.width(), 3 * standardTileWidth));
    } else if (dragState == LibraryDrag) {
        target->setFixedWidth(standardTileWidth);
    }
    layout->insertWidget(index, target);
    keepStretchLast();
    if (!target->isVisible()) {
        target->show();
        emit q->dropTargetVisibilityChanged(true);
    }
    // Lays the row out now instead of at the next layout event; otherwise the geometry sent below,
    // and the one updateHover reads next, would be the old one.
    layout->activate();
    emit q->dropTargetGeometryChanged(target->geometry());
}

SimpleTimelineTrackWidget::SimpleTimelineTrackWidget(int trackKind, QAbstractScrollArea *scrollArea, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>(this))
{
    Q_UNUSED(kTileMetaType)
    d->kind = trackKind;
    d->scrollArea = scrollArea;
    d->layout = new QHBoxLayout(this);
    d->layout->setContentsMargins(0, 0, 0, 0);
    d->stretch = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Fixed);
    d->layout->addItem(d->stretch);
    d->target = new DropTargetWidget(this);
    d->target->hide();
    d->maintenance.setSingleShot(true);
    d->maintenance.setInterval(kMaintenanceMs);
    // Inserting, removing or clearing tiles restarts the timer, so the check runs five seconds
    // after the last such change unless a press or library drag stops it.
    connect(&d->maintenance, &QTimer::timeout, this, [this] { d->keepStretchLast(); });
    setAcceptDrops(true);
    setSizePolicy(QSizePolicy::MinimumExpanding, trackKind == VideoTrack ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateStyle();
}

SimpleTimelineTrackWidget::~SimpleTimelineTrackWidget()
{
    // Child tiles are destroyed by the base class after d is gone. A focusLost sent then would
    // reach cancelDrag without its state.
    QObject::disconnect(d->focusLostConnection);
}

int SimpleTimelineTrackWidget::trackKind() const
{
    return d->kind;
}

QAbstractScrollArea *SimpleTimelineTrackWidget::scrollArea() const
{
    return d->scrollArea;
}

void SimpleTimelineTrackWidget::insertTile(int index, SimpleTimelineClipWidget *tile)
{
    // The target has to leave before the insertion, because the index sent with the drop names a
    // place in the row without it.
    if (d->delivered) {
        d->delivered = false;
        cancelDrag();
    }
    d->moveTo(tile, index);
    d->keepStretchLast();
    updateGeometry();
    d->maintenance.start();
}

void SimpleTimelineTrackWidget::removeTile(SimpleTimelineClipWidget *tile)
{
    d->takeOut(tile);
    d->keepStretchLast();
    d->maintenance.start();
}

void SimpleTimelineTrackWidget::repositionTile(SimpleTimelineClipWidget *tile)
{
    const int rc = tileIndex(tile);
    if (rc == -1)
        return;
    const Time p = tile->clipPos();
    const int lastTileIndex = d->layout->count() - 2;
    int n = lastTileIndex;
    for (; n >= 0; --n) {
        SimpleTimelineClipWidget *other = d->tileAt(n);
        if (!other || other == tile)
            continue;
        const Time q = other->clipPos();
        // Before the first tile the answer is index 0; going on would run the loop to -1 and read
        // as no place found.
        if (n == 0 && p < q)
            break;
        if (p == q)
            break;
        if (p < q)
            continue;
        // The end counts as inside, so a tile that starts where another ends goes right after it.
        if (p <= q + other->clipDuration()) {
            ++n;
            break;
        }
        if (n == lastTileIndex)
            break;
    }
    if (n < 0)
        return;
    // moveTo takes the tile out first, which shifts later places down by one. With A at 0, B at 10
    // and C at 20, each 10 long, A given 30 stops at C with n 3, which becomes 2, and the row
    // reads B C A.
    if (rc < n)
        --n;
    if (n != rc) {
        d->moveTo(tile, n);
        d->keepStretchLast();
    }
    d->maintenance.start();
}

void SimpleTimelineTrackWidget::clear()
{
    while (d->layout->count() > 1) {
        QLayoutItem *item = d->layout->takeAt(0);
        // The spacer is put back at the end, so it is the one item left: spacer, A becomes A,
        // spacer, then spacer.
        if (item == d->stretch) {
            d->layout->addItem(item);
            continue;
        }
        // Deletes the layout's wrapper, not the widget in it.
        delete item;
    }
    d->maintenance.start();
}

int SimpleTimelineTrackWidget::tileIndex(QWidget *widget) const
{
    return widget ? d->layout->indexOf(widget) : -1;
}

// Includes the spacer and, while it is placed, the drop target: two tiles give 3, or 4 during a
// library drag.
int SimpleTimelineTrackWidget::itemCount() const
{
    return d->layout->count();
}

QWidget *SimpleTimelineTrackWidget::widgetAt(int index) const
{
    QLayoutItem *item = index >= 0 && index < d->layout->count() ? d->layout->itemAt(index) : nullptr;
    return item ? item->widget() : nullptr;
}

bool SimpleTimelineTrackWidget::isDropTargetVisible() const
{
    return d->target->isVisible();
}

QWidget *SimpleTimelineTrackWidget::dropTarget() const
{
    return d->target;
}

int SimpleTimelineTrackWidget::dragState() const
{
    return d->dragState;
}

// Read when a press or a library drag comes in; one already under way goes on.
void SimpleTimelineTrackWidget::setDragsEnabled(bool enabled)
{
    d->dragsEnabled = enabled;
}

bool SimpleTimelineTrackWidget::dragsEnabled() const
{
    return d->dragsEnabled;
}

void SimpleTimelineTrackWidget::finishDrop()
{
    if (!d->delivered)
        return;
    d->delivered = false;
    cancelDrag();
}

void SimpleTimelineTrackWidget::updateStyle()
{
    const Cpalette *palette = Cpalette::current();
    if (!palette)
        return;
    d->layout->setSpacing(palette->metric(kSpacingMetric));
    const QColor colour = palette->color(kTargetColor);
    QPen pen(colour, palette->metric(kTargetPenMetric), Qt::DashLine, Qt::SquareCap, Qt::MiterJoin);
    pen.setDashPattern({8, 8});
    d->target->pen = pen;
    QColor fill = colour;
    fill.setAlphaF(kTargetFillAlpha);
    d->target->brush = QBrush(fill);
    d->target->radius = palette->metric(kTargetRadiusMetric);
    const int m = palette->metric(kVideoTargetMarginMetric);
    d->target->margins = d->kind == VideoTrack ? QMargins(m, m, m, m) : kAudioTargetMargins;
    d->standardTileWidth = palette->defaultSize(d->kind == VideoTrack ? kVideoTileSize : kAudioTileSize).width();
    d->target->update();
}

int SimpleTimelineTrackWidget::selectedIndex() const
{
    for (int i = 0; i < d->layout->count(); ++i) {
        auto *tile = qobject_cast<AbstractClipWidget *>(d->layout->itemAt(i)->widget());
        if (tile && tile->isEnabled() && tile->isChecked())
            return i;
    }
    return -1;
}

void SimpleTimelineTrackWidget::beginPress(const QPoint &point)
{
    // The mouse may already be held by another widget, or by this row from an earlier press.
    if (!d->dragsEnabled || QWidget::mouseGrabber())
        return;
    // From here the moves and the release come to the row instead of the tile; dragState changes
    // with the first move.
    grabMouse();
    d->pressPoint = point;
    d->started = false;
    d->savedSize = QSize();
    d->savedIndex = -1;
    d->maintenance.stop();
}

void SimpleTimelineTrackWidget::cancelDrag()
{
    // Comes first because it needs dragState, dragged and the saved size and index to put the tile
    // back; clearing them earlier would leave the tile out of the layout with width 0.
    d->placeDropTarget(-1);
    if (d->dragState == TileDrag) {
        DndVisualizer::instance()->resetDragParams();
        QObject::disconnect(d->focusLostConnection);
        d->dragged = nullptr;
        d->savedSize = QSize();
    }
    d->pressPoint = QPoint(-1, -1);
    d->started = false;
    d->dragState = NoDrag;
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
}

bool SimpleTimelineTrackWidget::event(QEvent *event)
{
    // A modal window took the input: a drag cannot go on under it.
    if (event->type() == QEvent::WindowBlocked)
        cancelDrag();
    return QWidget::event(event);
}

void SimpleTimelineTrackWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (d->pressPoint == QPoint(-1, -1) || QWidget::mouseGrabber() != this) {
        event->ignore();
        return;
    }
    if (d->dragState == NoDrag) {
        QWidget *child = childAt(d->pressPoint);
        // childAt gives the deepest child, perhaps one inside a tile, so the climb ends at the
        // row's direct child.
        while (child && child->parentWidget() != this)
            child = child->parentWidget();
        auto *tile = qobject_cast<SimpleTimelineClipWidget *>(child);
        if (tile && !tile->isLoop() && tile->isEnabled()) {
            d->dragged = tile;
            d->dragState = TileDrag;
            d->savedSize = tile->size();
            d->savedIndex = tileIndex(tile);
            // A direct connection ends the drag inside the tile's emit, before control returns to
            // it.
            d->focusLostConnection = connect(tile, &AbstractClipWidget::focusLost, this,
                                             &SimpleTimelineTrackWidget::cancelDrag, Qt::DirectConnection);
        } else {
            d->dragged = nullptr;
            return;
        }
        // The same move goes on to start the drag: a quick flick may bring no other move before the
        // release (the platform merges the moves that queue up while the interface thread is busy).
    }
    if (!d->tileDragActive())
        return;
    d->updateHover(event->pos());
    if (d->started) {
        d->updateDropTarget();
    } else if ((event->pos() - d->pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // The distance adds both directions: with a start distance of 10, 6 across and 4 down are
        // enough.
        d->started = true;
        SimpleTimelineClipWidget *tile = d->dragged;
        DragParams params;
        params.type = DndVisualizer::DragFromTimeline;
        params.picture = tile->isPictureTile();
        params.audio = tile->isAudioTile();
        // The picture is taken while the tile still has its size; updateDropTarget below may
        // squeeze it to width 0.
        params.pixmap = grabWidgetPixmap(tile);
        params.hotSpot = tile->mapFrom(this, d->pressPoint);
        DndVisualizer::instance()->setDragParams(params);
        d->updateDropTarget();
    }
    event->accept();
}

void SimpleTimelineTrackWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || QWidget::mouseGrabber() != this) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    releaseMouse();
    d->pressPoint = QPoint(-1, -1);
    if (!d->tileDragActive())
        return;
    // Painting is held back so that the tile is not seen jumping to its old place and then to the
    // new one.
    QWidget *parent = parentWidget();
    if (parent)
        parent->setUpdatesEnabled(false);
    // Copied now, because cancelDrag clears the pointer and takes the target out of the row.
    const QPointer<SimpleTimelineClipWidget> tile = d->dragged;
    const int oldIndex = d->savedIndex;
    // Counts the row without the dragged tile, as moveTo does. Dragging A to the end of A B C
    // leaves B C and the target at 2; cancelDrag restores A B C, and moving A to 2 gives B C A.
    const int newIndex = tileIndex(d->target);
    cancelDrag();
    event->accept();
    if (tile && newIndex != -1 && oldIndex != -1 && newIndex != oldIndex) {
        d->moveTo(tile, newIndex);
        emit clipMoveRequested(tile, oldIndex, newIndex);
        d->keepStretchLast();
    }
    if (parent)
        parent->setUpdatesEnabled(true);
}

void SimpleTimelineTrackWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    cancelDrag();
    // The row held the mouse for a drag that never began: the tile under the pointer still gets its
    // double click.
    QWidget *child = childAt(event->pos());
    while (child && child->parentWidget() != this)
        child = child->parentWidget();
    if (auto *tile = qobject_cast<SimpleTimelineClipWidget *>(child)) {
        QMouseEvent forwarded(event->type(), tile->mapFrom(this, event->pos()), event->windowPos(), event->screenPos(),
                              event->button(), event->buttons(), event->modifiers(), event->source());
        QCoreApplication::sendEvent(tile, &forwarded);
        event->setAccepted(forwarded.isAccepted());
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void SimpleTimelineTrackWidget::keyPressEvent(QKeyEvent *event)
{
    // Ignored by default, so keys the row does not use go on to its parent.
    event->ignore();
    if (event->modifiers() != Qt::NoModifier)
        return;
    if (d->tileDragActive()) {
        if (event->matches(QKeySequence::Cancel)) {
            event->accept();
            cancelDrag();
        }
        return;
    }
    SimpleTimelineClipWidget *found = nullptr;
    const int count = d->layout->count();
    switch (event->key()) {
    case Qt::Key_Home:
        found = d->findTile(0, 1);
        break;
    case Qt::Key_End:
        found = d->findTile(count - 1, -1);
        break;
    case Qt::Key_Left: {
        const int selected = selectedIndex();
        if (selected != -1)
            found = d->findTile(selected - 1, -1);
        break;
    }
    case Qt::Key_Right:
        // With nothing selected, -1 + 1 starts at the first item, so Right selects the first
        // enabled tile, while Left does nothing.
        found = d->findTile(selectedIndex() + 1, 1);
        break;
    default:
        break;
    }
    if (found) {
        found->setChecked(true);
        // Sent by hand so that the listeners of a click also follow the keyboard.
        emit found->clicked();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Delete)) {
        if (SimpleTimelineClipWidget *selected = d->tileAt(selectedIndex())) {
            emit selected->closeClicked();
            event->accept();
        }
    }
}

void SimpleTimelineTrackWidget::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!d->dragsEnabled || !mimeDataHasFormat(data, LibraryItemListKind)) {
        event->ignore();
        return;
    }
    bool visual = false;
    bool audio = false;
    for (const LibraryDragItem &item : libraryItemsFromMimeData(data)) {
        const auto type = Enums::ClipType(item.clipType);
        visual = visual || isVisualClipType(type);
        audio = audio || type == Enums::AudioClip;
    }
    // A picture together with a sound sets both flags and fits neither row; a list with neither
    // sort is refused too.
    const bool accepted = (visual && !audio && d->kind == VideoTrack) || (!visual && audio && d->kind == AudioTrack);
    if (!accepted) {
        event->ignore();
        return;
    }
    d->maintenance.stop();
    d->dragState = LibraryDrag;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SimpleTimelineTrackWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (d->dragState != LibraryDrag) {
        event->ignore();
        return;
    }
    d->updateHover(event->pos());
    event->setAccepted(d->updateDropTarget());
}

void SimpleTimelineTrackWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    Q_UNUSED(event)
    if (d->dragState == LibraryDrag)
        cancelDrag();
}

void SimpleTimelineTrackWidget::dropEvent(QDropEvent *event)
{
    const int index = tileIndex(d->target);
    if (index == -1) {
        cancelDrag();
        event->ignore();
        return;
    }
    // Set before the signal, because a direct receiver may call insertTile during the emit.
    // cancelDrag is not called on this path, so the target holds the place.
    d->delivered = true;
    event->acceptProposedAction();
    emit placeOnTimelineRequested(event->mimeData(), index);
}
