/*
 * Sets up a transparent scroll area with its helpers and turns Qt's event handlers into signals.
 * Move, resize, show, hide and scrolling each run Qt's handler first, then emit their own signals
 * if they have any, and end in one method that works out the visible part of the content and
 * reports it only if it changed. Auto size works separately: the size hints are taken from the
 * content, and an event filter on it tells the layout when they may have changed.
 */
#include "uilib/scroll/cscrollarea.h"

#include "uilib/anim/canimationwheel.h"
#include "uilib/events/ceventscroll.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cmenudraw.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cshadowinner.h"

#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollBar>

// A QObject child of the area, so Qt frees it and the destructor has nothing to delete.
class CScrollArea::Private : public QObject
{
public:
    explicit Private(CScrollArea *owner)
        : QObject(owner)
        , area(owner)
    {
    }

    CScrollArea *area;
    bool autoSize = false;
    CShadowInner *shadow = nullptr;
    CAnimationWheel *wheel = nullptr;
    // Equal to a null QRect, so moves and resizes before the first show report nothing.
    QRect lastVisibleRect = QRect(0, 0, 0, 0);
};

CScrollArea::CScrollArea(int styleType, QWidget *parent, bool skipStyle)
    : QScrollArea(parent)
    , CDrawable(styleType)
    , d(new Private(this))
{
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    new CEventScroll(this);
    d->shadow = new CShadowInner(this, this);
    d->wheel = new CAnimationWheel(this);
    new CMenuDraw(horizontalScrollBar(), 41);
    new CMenuDraw(verticalScrollBar(), 41);
    for (QWidget *widget : {static_cast<QWidget *>(this), viewport()}) {
        setWidgetBackgroundColor(widget, Qt::transparent);
        widget->setAutoFillBackground(false);
    }
    // Named with its class because virtual calls in a constructor do not reach a derived override.
    if (!skipStyle && hasStyleType())
        CScrollArea::applyStyle();
}

CScrollArea::~CScrollArea() = default;

void CScrollArea::applyStyle()
{
    Cpalette::current()->applyScrollView(this, styleType());
}

void CScrollArea::setAutoSizeEnabled(bool enabled)
{
    if (d->autoSize == enabled)
        return;
    d->autoSize = enabled;
    if (QWidget *content = widget()) {
        if (enabled)
            content->installEventFilter(this);
        else
            content->removeEventFilter(this);
    }
    emit autoSizeEnabledChanged(enabled);
}

bool CScrollArea::isAutoSizeEnabled() const
{
    return d->autoSize;
}

CAnimationWheel *CScrollArea::wheelAnimation() const
{
    return d->wheel;
}

CShadowInner *CScrollArea::innerShadow() const
{
    return d->shadow;
}

QRect CScrollArea::visibleWidgetRect() const
{
    return d->lastVisibleRect;
}

QSize CScrollArea::sizeHint() const
{
    if (d->autoSize && widget())
        return widget()->sizeHint();
    return QScrollArea::sizeHint();
}

// Takes the content's width in full but caps the height: content 500 high asks for at least 32,
// content 20 high for 20.
QSize CScrollArea::minimumSizeHint() const
{
    if (d->autoSize && widget()) {
        const QSize hint = widget()->sizeHint();
        return QSize(hint.width(), qMin(hint.height(), kAutoSizeMinimumHeight));
    }
    return QScrollArea::minimumSizeHint();
}

bool CScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A resized content may have a new size hint, so the layout is asked to read it again. The
    // event still goes on to QScrollArea, which adjusts its bars from it.
    if (d->autoSize && watched == widget() && event->type() == QEvent::Resize)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void CScrollArea::moveEvent(QMoveEvent *event)
{
    QScrollArea::moveEvent(event);
    emit moved(event->pos());
    emit geometryChanged(geometry());
    updateVisibleWidgetRect();
}

void CScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    emit resized(event->size());
    emit geometryChanged(geometry());
    updateVisibleWidgetRect();
}

void CScrollArea::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    emit visibilityChanged(true);
    emit showed();
    updateVisibleWidgetRect();
}

void CScrollArea::hideEvent(QHideEvent *event)
{
    QScrollArea::hideEvent(event);
    emit visibilityChanged(false);
    emit hided();
    updateVisibleWidgetRect();
}

// Qt calls this when a bar's value changes; the content is moved first, so listeners find it in
// its new place.
void CScrollArea::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    updateVisibleWidgetRect();
}

void CScrollArea::updateVisibleWidgetRect()
{
    // The bars' values are the content's offset: at 0 and 120 with a 300 by 200 viewport the
    // result is (0, 120, 300 x 200). It is not cut to the content, so it can reach past content
    // smaller than the viewport.
    const QRect rect = isVisible()
        ? QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), viewport()->size())
        : QRect();
    if (rect == d->lastVisibleRect)
        return;
    d->lastVisibleRect = rect;
    emit visibleWidgetRectChanged(rect);
}
