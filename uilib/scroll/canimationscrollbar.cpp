/*
 * Draws and drives a scroll bar that floats over the edge of a scroll area. A private proxy style
 * does the painting and holds the look and two animations, while the bar turns hover, press and
 * enabled events into changes of them. Hovering passes through two single-shot timers, of which
 * starting one stops the other, before the expansion animation is told. Availability comes from
 * the base class: its signal enables or disables the bar, and the resulting event shows or hides
 * it. Setters write straight into the style and ask for a repaint.
 */
#include "uilib/scroll/canimationscrollbar.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/events/ceventgeom.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QScrollArea>
#include <QStyleOptionSlider>
#include <QTimer>

#include <cmath>

namespace {

// Draws the overlay bar: a rounded groove and a rounded handle inside margins, the margin towards the
// content shrinking as the bar widens, the whole bar faded by the disabled animation.
class ScrollBarProxyStyle : public QProxyStyle
{
public:
    explicit ScrollBarProxyStyle(QScrollBar *bar)
        : m_bar(bar)
        , m_expansion(new CAnimationWidget(0, this))
        , m_handle(new CAnimationWidget(0, this))
    {
        // QWidget::setStyle() takes no ownership, so this parent link is what frees the style. The
        // two animations are children of the style and go with it.
        setParent(bar);
        m_expansion->setWidget(bar);
        m_expansion->setHoveredAnimation(
            AnimationParams(QEasingCurve::OutQuad, 150, QEasingCurve::OutQuad, 150, 0.0, 1.0));
        m_handle->setWidget(bar);
        m_handleColors = CStateColors(Qt::transparent, Qt::transparent, Qt::transparent, QColor(), Qt::transparent,
                                      Qt::transparent, Qt::transparent, QColor());
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !slider)
            return;
        const bool enabled = slider->state.testFlag(State_Enabled);
        const bool animated = m_bar->isVisible();
        // The option carries which part Qt holds active and whether it is pressed, so each paint
        // passes that on to the handle's animation before its colour is read below. A disabled bar
        // counts as neither hovered nor pressed.
        m_handle->setHovered(enabled && slider->activeSubControls.testFlag(SC_ScrollBarSlider), animated);
        m_handle->setPressed(enabled && slider->state.testFlag(State_Sunken), animated);

        CPaintContext context(painter, *option);
        QPainter *p = context.painter();
        p->setPen(Qt::NoPen);
        const double opacity = m_expansion->opacity();
        p->setOpacity(opacity);
        // The handle's states are already updated here, so a fully faded bar skips only the
        // drawing.
        if (opacity == 0.0)
            return;
        const double ratio = context.devicePixelRatio();
        const QMarginsF margins = paintMargins(slider->orientation, ratio);
        // Rounded to whole device pixels: a radius of 3 at ratio 1.5 is 4.5, rounded to 5, which
        // gives 3.33 logical units.
        const double radius = std::round(m_cornerRadius * ratio) / ratio;
        const QRectF groove =
            snapRectToPixels(ratio, baseStyle()->subControlRect(CC_ScrollBar, slider, SC_ScrollBarGroove, widget))
                .marginsRemoved(margins);
        // The colour starts out invalid, so no groove is painted until setGrooveColor() is given a
        // valid one. Margins wider than the bar make the rectangle invalid, which also skips it.
        if (groove.isValid() && m_grooveColor.isValid()) {
            p->setBrush(m_grooveColor);
            drawRoundedRect(p, groove, radius);
        }
        const QRectF handle =
            snapRectToPixels(ratio, baseStyle()->subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget))
                .marginsRemoved(margins);
        if (handle.isValid()) {
            p->setBrush(stateColor(m_handleColors, m_handle));
            drawRoundedRect(p, handle, radius);
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // This width reaches QScrollBar::sizeHint(), from which place() takes the bar's thickness,
        // so it covers the margins as well as the painted part.
        if (metric == PM_ScrollBarExtent)
            return m_barWidth;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // For a transient bar Qt's common style leaves no room for arrow buttons, so the groove
        // runs the whole length.
        if (hint == SH_ScrollBar_Transient)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QMarginsF paintMargins(Qt::Orientation orientation, double ratio) const
    {
        QMarginsF margins(m_margins);
        // At a fractional ratio each margin is moved to a whole device pixel: 6 at 1.25 is 7.5,
        // rounded to 8, which gives 6.4 logical units.
        if (isFractionalRatio(ratio)) {
            margins = QMarginsF(std::round(margins.left() * ratio) / ratio, std::round(margins.top() * ratio) / ratio,
                                std::round(margins.right() * ratio) / ratio,
                                std::round(margins.bottom() * ratio) / ratio);
        }
        // Only the inner margin shrinks, so the outer edge stays put. In a rectangle 18 thick with
        // margins of 6, the handle is 18 - 6 - 6 = 6 thick at progress 0 and 18 - 0 - 6 = 12 at
        // progress 1.
        if (m_expandOnHover) {
            // The bar grows towards the content under the mouse.
            const double shrink = 1.0 - m_expansion->hoveredProgress();
            if (orientation == Qt::Horizontal)
                margins.setTop(margins.top() * shrink);
            else
                margins.setLeft(margins.left() * shrink);
        }
        return margins;
    }

    QScrollBar *m_bar;
    CAnimationWidget *m_expansion;
    CAnimationWidget *m_handle;
    int m_barWidth = 18;
    QMargins m_margins = QMargins(6, 6, 6, 6);
    QColor m_grooveColor;
    bool m_expandOnHover = true;
    int m_cornerRadius = 3;
    CStateColors m_handleColors;
};

} // namespace

class CAnimationScrollBar::Private
{
public:
    CAnimationScrollBar *bar = nullptr;
    int reserveMode = NoReserve;
    QPointer<QAbstractScrollArea> area;
    // Owned by the bar as its QObject child, not by this object.
    ScrollBarProxyStyle *style = nullptr;
    QTimer showTimer;
    QTimer hideTimer;
    bool hovered = false;
    bool pressed = false;

    // Pins the bar to the bottom or right edge over the area's full length: in an area 200 high, a
    // bar 18 thick starts at 182. The geometry is in the area's coordinates, so the bar has to be
    // a direct child of the area. Raising it keeps it above the viewport.
    void place()
    {
        if (!area)
            return;
        const QRect r = area->rect();
        if (bar->orientation() == Qt::Horizontal)
            bar->setGeometry(r.adjusted(0, r.height() - bar->sizeHint().height(), 0, 0));
        else
            bar->setGeometry(r.adjusted(r.width() - bar->sizeHint().width(), 0, 0, 0));
        bar->raise();
    }

    // Gives the content a bottom or right margin as wide as the bar, or 0 when nothing can scroll,
    // replacing what that side had. The other sides keep their values, and equal margins are not
    // set again, which spares the content a needless layout.
    void reserve(bool available)
    {
        auto *scrollArea = qobject_cast<QScrollArea *>(area.data());
        if (reserveMode != ReserveMargin || !scrollArea || !scrollArea->widget())
            return;
        QWidget *content = scrollArea->widget();
        QMargins margins = content->contentsMargins();
        const int room = available ? style->m_barWidth : 0;
        if (bar->orientation() == Qt::Horizontal)
            margins.setBottom(room);
        else
            margins.setRight(room);
        if (margins != content->contentsMargins())
            content->setContentsMargins(margins);
    }

    // Stopping the opposite timer first means a quick leave and return never lets an old timeout
    // narrow the bar again. Starting a running timer restarts its delay.
    void startShowing()
    {
        hideTimer.stop();
        showTimer.start();
    }

    void startHiding()
    {
        showTimer.stop();
        hideTimer.start();
    }
};

// The base gets AlwaysVisible, as showing and hiding is done in event(), and true for skipStyle,
// as the theme may only be applied once the private data and the style exist. The base also binds
// to the area, so the range is already copied when availability is read below.
CAnimationScrollBar::CAnimationScrollBar(int styleType, QAbstractScrollArea *area, int reserveMode,
                                         Qt::Orientation orientation, QWidget *parent, bool skipStyle)
    : CScrollBar(styleType, area, orientation, AlwaysVisible, parent, true)
    , d(new Private)
{
    d->bar = this;
    d->reserveMode = reserveMode;
    d->area = area;
    d->style = new ScrollBarProxyStyle(this);
    setStyle(d->style);
    setAttribute(Qt::WA_Hover);
    if (area) {
        auto *watcher = new CEventGeom(area, CEventGeom::InParent);
        connect(watcher, &CEventGeom::geometryChanged, this, [this] { d->place(); });
        d->place();
    }
    d->showTimer.setSingleShot(true);
    d->showTimer.setInterval(kShowDelayMs);
    d->hideTimer.setSingleShot(true);
    d->hideTimer.setInterval(kHideDelayMs);
    connect(&d->showTimer, &QTimer::timeout, this, [this] { d->style->m_expansion->setHovered(true, true); });
    connect(&d->hideTimer, &QTimer::timeout, this, [this] { d->style->m_expansion->setHovered(false, true); });
    // Has to follow the creation of the style: a change of the enabled state sends EnabledChange,
    // and event() then uses the style's animation.
    setEnabled(isScrollAvailable());
    // A bar made for an area already on screen is not shown with it; an unavailable one stays hidden.
    setVisible(isEnabled());
    connect(this, &CScrollBar::scrollAvailableChanged, this, &QWidget::setEnabled);
    if (reserveMode == ReserveMargin) {
        d->reserve(isScrollAvailable());
        connect(this, &CScrollBar::scrollAvailableChanged, this, [this](bool available) { d->reserve(available); });
    }
    setContextMenuPolicy(Qt::NoContextMenu);
    if (!skipStyle && hasStyleType())
        applyStyle();
}

CAnimationScrollBar::~CAnimationScrollBar()
{
    // The style is a child of the bar and goes with it; the bar must not paint through it meanwhile.
    delete d;
}

bool CAnimationScrollBar::event(QEvent *event)
{
    switch (event->type()) {
    // Also reached when a parent is disabled, so the bar hides then too. Visibility is set first
    // because it decides whether the fade is animated: a bar just hidden switches at once.
    case QEvent::EnabledChange:
        setVisible(isEnabled());
        d->style->m_expansion->setDisabled(!isEnabled(), isVisible());
        break;
    case QEvent::HoverEnter:
        d->hovered = true;
        if (!d->pressed)
            d->startShowing();
        break;
    // While a button holds the bar the narrowing is put off; mouseReleaseEvent() starts it if the
    // mouse is still outside.
    case QEvent::HoverLeave:
        d->hovered = false;
        if (!d->pressed)
            d->startHiding();
        break;
    default:
        break;
    }
    return QScrollBar::event(event);
}

void CAnimationScrollBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton)
        d->pressed = true;
    QScrollBar::mousePressEvent(event);
}

void CAnimationScrollBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts as released only when no button is left down, so letting go of one of several keeps
    // the bar wide.
    if (event->buttons() == Qt::NoButton) {
        d->pressed = false;
        if (!d->hovered)
            d->startHiding();
    }
    QScrollBar::mouseReleaseEvent(event);
}

void CAnimationScrollBar::setExpandOnHover(bool expand)
{
    d->style->m_expandOnHover = expand;
    update();
}

void CAnimationScrollBar::setGrooveColor(const QColor &color)
{
    d->style->m_grooveColor = color;
    update();
}

void CAnimationScrollBar::setMargins(const QMargins &margins)
{
    d->style->m_margins = margins;
    update();
}

// The width affects the reserved margin, the size hint and the geometry, so all three are renewed,
// unlike in the other setters, which only repaint.
void CAnimationScrollBar::setBarWidth(int width)
{
    if (d->style->m_barWidth != width) {
        d->style->m_barWidth = width;
        d->reserve(isScrollAvailable());
        updateGeometry();
        d->place();
    }
    update();
}

void CAnimationScrollBar::setHandleColors(const CStateColors &colors)
{
    d->style->m_handleColors = colors;
    update();
}

void CAnimationScrollBar::setCornerRadius(int radius)
{
    d->style->m_cornerRadius = radius;
    update();
}

bool CAnimationScrollBar::expandOnHover() const
{
    return d->style->m_expandOnHover;
}

QColor CAnimationScrollBar::grooveColor() const
{
    return d->style->m_grooveColor;
}

QMargins CAnimationScrollBar::barMargins() const
{
    return d->style->m_margins;
}

int CAnimationScrollBar::barWidth() const
{
    return d->style->m_barWidth;
}

CStateColors CAnimationScrollBar::handleColors() const
{
    return d->style->m_handleColors;
}

int CAnimationScrollBar::cornerRadius() const
{
    return d->style->m_cornerRadius;
}

CAnimationWidget *CAnimationScrollBar::expansionAnimation() const
{
    return d->style->m_expansion;
}

CAnimationWidget *CAnimationScrollBar::handleAnimation() const
{
    return d->style->m_handle;
}

// The timers live inside the bar's private data, so the pointers are valid only as long as the
// bar.
QTimer *CAnimationScrollBar::showTimer() const
{
    return &d->showTimer;
}

QTimer *CAnimationScrollBar::hideTimer() const
{
    return &d->hideTimer;
}

bool CAnimationScrollBar::isHovered() const
{
    return d->hovered;
}

bool CAnimationScrollBar::isPressedByMouse() const
{
    return d->pressed;
}

void installAnimationScrollBars(int styleType, QAbstractScrollArea *area, int reserveMode)
{
    if (!area || area->findChild<CScrollBar *>())
        return;
    // Creating a bar switches the area's own bar of that orientation to always-off, so each policy
    // is read before its bar is made. The new bars are children of the area and are freed with it.
    if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        new CAnimationScrollBar(styleType, area, reserveMode, Qt::Vertical, area);
    if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        new CAnimationScrollBar(styleType, area, reserveMode, Qt::Horizontal, area);
}
