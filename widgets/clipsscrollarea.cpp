/*
 * Hosts the clip widgets' content in a scroll area that can be flicked with the left button and
 * scrolled from code. A scroll started from code while a button is held gives up the flick gesture
 * first; when the scroller comes to rest, regrabGesture takes it back, polling with a timer until
 * the buttons are released. Selection changes travel from the group to the selection painter
 * through a queued connection.
 */
#include "widgets/clipsscrollarea.h"

#include "uilib/anim/canimationwheel.h"
#include "uilib/events/ceventscroll.h"
#include "uilib/style/cpalette.h"
#include "widgets/abstractclipwidget.h"
#include "widgets/clipwidgetsgroup.h"
#include "widgets/clipwidgetsselectionpainter.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScrollBar>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QTimer>

#include <algorithm>

class ClipsScrollArea::Private
{
public:
    // QPointer members turn null when their object is deleted elsewhere, which is why updateStyle
    // tests the painter before using it.
    QPointer<CEventScroll> hoverResync;
    ClipWidgetsGroup *group = nullptr;
    QPointer<ClipWidgetsSelectionPainter> painter;
    CAnimationWheel *wheel = nullptr;
    // True from the start because the constructor grabs the gesture; afterwards ungrabGesture and
    // regrabGesture keep it in step.
    bool gestureGrabbed = true;
    Qt::GestureType gestureType = Qt::CustomGesture;
    QTimer regrabTimer;
};

ClipsScrollArea::ClipsScrollArea(QWidget *contentWidget, QWidget *parent)
    : QScrollArea(parent)
    , d(std::make_unique<Private>())
{
    // A queued connection can carry only argument types known to the meta-object system, so the
    // registration comes before the queued connect below.
    qRegisterMetaType<AbstractClipWidgetPtr>();
    // The scroll area takes ownership of the content widget.
    setWidget(contentWidget);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    d->hoverResync = new CEventScroll(this);
    d->gestureType = QScroller::grabGesture(this, QScroller::LeftMouseButtonGesture);
    d->wheel = new CAnimationWheel(this);
    d->wheel->setStepFactor(1.0);
    // Scrolling normally shifts the pixels already painted and repaints just the strip that
    // appears; this asks for a repaint of the whole visible content.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (QWidget *content = widget())
            content->update();
    });
    d->group = new ClipWidgetsGroup(this);
    d->painter = new ClipWidgetsSelectionPainter(contentWidget);
    connect(d->group, &ClipWidgetsGroup::selectionChanged, d->painter.data(), &ClipWidgetsSelectionPainter::setWidget,
            Qt::QueuedConnection);

    d->regrabTimer.setSingleShot(true);
    d->regrabTimer.setInterval(RegrabIntervalMs);
    connect(&d->regrabTimer, &QTimer::timeout, this, &ClipsScrollArea::regrabGesture);
    connect(QScroller::scroller(viewport()), &QScroller::stateChanged, this, [this](QScroller::State state) {
        if (state == QScroller::Inactive)
            regrabGesture();
    });
}

ClipsScrollArea::~ClipsScrollArea() = default;

ClipWidgetsGroup *ClipsScrollArea::clipWidgetsGroup() const
{
    return d->group;
}

ClipWidgetsSelectionPainter *ClipsScrollArea::selectionPainter() const
{
    return d->painter;
}

void ClipsScrollArea::updateStyle()
{
    if (Cpalette *palette = Cpalette::current())
        palette->applyScrollView(this, 39);
    if (d->painter)
        d->painter->updateStyle();
}

void ClipsScrollArea::setWheelOrientation(Qt::Orientation orientation)
{
    d->wheel->setOrientationSwapped(orientation == Qt::Horizontal);
}

bool ClipsScrollArea::isGestureGrabbed() const
{
    return d->gestureGrabbed;
}

void ClipsScrollArea::ungrabGesture()
{
    viewport()->ungrabGesture(d->gestureType);
    d->gestureGrabbed = false;
}

void ClipsScrollArea::regrabGesture()
{
    // Reached both from the timer and from the scroller's stop. Stopping the timer first leaves a
    // single pending retry at most, and a gesture already grabbed makes the call a no-op.
    d->regrabTimer.stop();
    if (d->gestureGrabbed)
        return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        d->regrabTimer.start();
        return;
    }
    viewport()->grabGesture(d->gestureType);
    d->gestureGrabbed = true;
}

bool ClipsScrollArea::event(QEvent *event)
{
    // The kinetic scroller asks before it takes a press: a press on a tile that the user moves by
    // dragging is left to the tile, neither held back nor turned into a flick, as Qt leaves one on a
    // slider. Presses elsewhere go to the scroller as before.
    if (event->type() == QEvent::ScrollPrepare) {
        auto *prepare = static_cast<QScrollPrepareEvent *>(event);
        if (isOnTileMovedByDrag(prepare->startPos().toPoint())) {
            // An ignored prepare event keeps the scroller from starting. It must not go on to the
            // base class, which would accept it.
            prepare->ignore();
            return true;
        }
    }
    return QScrollArea::event(event);
}

bool ClipsScrollArea::isOnTileMovedByDrag(const QPoint &point) const
{
    const QPoint inViewport = viewport()->mapFrom(this, point);
    // The press may land on a child inside a tile, so the search climbs from the deepest widget to
    // the nearest tile, whose answer is final. Empty space yields false.
    for (QWidget *at = viewport()->childAt(inViewport); at && at != viewport(); at = at->parentWidget()) {
        if (auto *tile = qobject_cast<AbstractClipWidget *>(at))
            return tile->movesByDrag();
    }
    return false;
}

QRect ClipsScrollArea::visibleContentRect() const
{
    return QRect(horizontalScrollBar()->value(), verticalScrollBar()->value(), viewport()->width(),
                 viewport()->height());
}

void ClipsScrollArea::ensureRectVisible(const QRect &rect)
{
    const QRect grown = rect.adjusted(-VisibleMargin, -VisibleMargin, VisibleMargin, VisibleMargin);
    const QRect visible = visibleContentRect();
    if (visible.contains(grown))
        return;
    int x = visible.x();
    // Just the horizontal position follows the rectangle; y keeps its current value.
    const int y = visible.y();
    const bool leftOutside = grown.left() < visible.left() || grown.left() > visible.right();
    // A rectangle wider than the viewport can't be shown whole. Its left edge is brought to the
    // viewport's left, unless that edge is already in view, in which case nothing moves.
    if (viewport()->width() < grown.width()) {
        if (leftOutside)
            x = grown.left();
    } else if (grown.left() < visible.left()) {
        x = grown.left();
    } else if (grown.right() > visible.right()) {
        // QRect::right is the last column inside, hence the 1. With a viewport 300 wide at
        // position 100, a grown rectangle from 380 to 479 gives 180, and columns 180 to 479 become
        // visible.
        x = grown.right() + 1 - viewport()->width();
    }
    x = std::clamp(x, horizontalScrollBar()->minimum(), horizontalScrollBar()->maximum());
    const int clampedY = std::clamp(y, verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
    // Near the ends of the content the clamped target can equal the current position. Leaving
    // before the ungrab below matters: the gesture is taken back when the scroller stops, and no
    // scroll would have started.
    if (x == horizontalScrollBar()->value() && clampedY == verticalScrollBar()->value())
        return;
    // The user's held button must not turn into a kinetic flick of the scroll just started.
    if (QGuiApplication::mouseButtons() != Qt::NoButton && d->gestureGrabbed)
        ungrabGesture();
    QScroller::scroller(viewport())->scrollTo(QPointF(x, clampedY));
}

void ClipsScrollArea::ensureWidgetVisible(QWidget *widget)
{
    if (!widget || !isAncestorOf(widget))
        return;
    // geometry() is relative to the widget's parent, so it matches content coordinates for direct
    // children of the content widget.
    ensureRectVisible(widget->geometry());
}

bool ClipsScrollArea::isWidgetFullyVisible(QWidget *widget) const
{
    if (!widget || !isAncestorOf(widget))
        return false;
    // No margin is added here, so a widget touching the viewport's edge counts as fully visible,
    // although ensureWidgetVisible may still scroll for it.
    return visibleContentRect().contains(widget->geometry());
}
