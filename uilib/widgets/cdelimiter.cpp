/*
 * Paints a single straight line across a widget, horizontal or vertical, with colour, width and
 * offset that the palette can set for the style type. The setters skip equal values and otherwise
 * schedule a repaint; a new orientation also changes the size policy and the layout. Painting
 * rounds the line to device pixels and applies the animation's opacity.
 */
#include "uilib/widgets/cdelimiter.h"

#include "uilib/anim/canimationinactive.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"
#include "uilib/style/cpalette.h"

#include <QPainter>

CDelimiter::CDelimiter(int styleType, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , CDrawable(styleType)
{
    setAutoFillBackground(false);
    // Starts from the opposite orientation because setOrientation() returns early on an equal
    // value, and would then never set the size policy.
    m_orientation = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    setOrientation(orientation);
    m_animation = new CAnimationInactive(1, this);
    m_animation->setWidget(this);
    applyStyle();
}

CDelimiter::~CDelimiter() = default;

void CDelimiter::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyDelimiter(this, styleType());
}

void CDelimiter::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void CDelimiter::setLineWidth(int width)
{
    if (m_lineWidth == width)
        return;
    m_lineWidth = width;
    // A repaint is enough: the size hint depends on m_thickness, not on the line width.
    update();
}

void CDelimiter::setLineOffset(int offset)
{
    if (m_lineOffset == offset)
        return;
    m_lineOffset = offset;
    update();
}

void CDelimiter::setOrientation(Qt::Orientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    if (orientation == Qt::Horizontal)
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    else
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    updateGeometry();
    update();
}

QSize CDelimiter::sizeHint() const
{
    // The length is hinted as 0 because the expanding policy lets the layout stretch the line.
    return m_orientation == Qt::Horizontal ? QSize(0, m_thickness) : QSize(m_thickness, 0);
}

void CDelimiter::paintEvent(QPaintEvent *)
{
    CPaintContext context(this);
    paint(context);
}

void CDelimiter::paint(CPaintContext &context)
{
    QPainter *painter = context.painter();
    const double ratio = context.devicePixelRatio();
    // Rounds in device pixels and converts back, so edges fall on whole pixels. A width of 1 at
    // ratio 1.25 is 1.25 device pixels; rounded to 1, it returns as 0.8.
    auto snap = [ratio](double v) { return nearestPixel(v * ratio) / ratio; };
    painter->setOpacity(m_animation->opacity());
    const bool horizontal = m_orientation == Qt::Horizontal;
    const double length = snap(horizontal ? width() : height());
    const double offset = snap(m_lineOffset);
    const double lineWidth = snap(m_lineWidth);
    // The offset moves the line across its direction: down from the top when horizontal, right
    // from the left edge when vertical.
    const QRectF line = horizontal ? QRectF(0, offset, length, lineWidth) : QRectF(offset, 0, lineWidth, length);
    painter->fillRect(line, m_color);
}
