/*
 * Turns box metrics and state colours into a content rectangle, an optional outline path and a
 * painted background and border. Setters compare first, then store; metric changes mark the layout
 * dirty, while colour changes only call appearanceChanged(). The layout is recomputed lazily:
 * paint() picks the state colours, and paintPanel() calls updateLayout() before drawing. A valid
 * paint rectangle has to be set first, since without one the layout stays dirty and nothing is
 * painted.
 */
#include "uilib/draw/cpaneldraw.h"

#include "uilib/draw/widgetmask.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/paintprimitives.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

CPanelDraw::CPanelDraw(QWidget *widget)
    : CAnimationShow2(widget)
    , m_widget(widget)
{
}

CPanelDraw::~CPanelDraw() = default;

// Margins affect both the size hint and the content's place, so the content and geometry hooks
// both run. The equality test spares an unchanged value the relayout and repaint.
void CPanelDraw::setMargins(const QMargins &margins)
{
    if (m_margins == margins)
        return;
    m_margins = margins;
    invalidateContent();
    invalidateGeometry();
}

void CPanelDraw::setPadding(const QMargins &padding)
{
    if (m_padding == padding)
        return;
    m_padding = padding;
    invalidateContent();
    invalidateGeometry();
}

void CPanelDraw::setBorderWidths(const QMargins &widths)
{
    if (m_borderWidths == widths)
        return;
    m_borderWidths = widths;
    invalidateContent();
    invalidateGeometry();
}

void CPanelDraw::setCornerRadii(const CornerRadii &radii)
{
    if (m_cornerRadii == radii)
        return;
    m_cornerRadii = radii;
    invalidateContent();
    invalidateGeometry();
}

// The outline enters neither sizeHint() nor the content rectangle, so only geometry is
// invalidated. Null brings back the plain box.
void CPanelDraw::setShapePathCallback(ShapePathCallback callback)
{
    if (m_shapePathCallback == callback)
        return;
    m_shapePathCallback = callback;
    invalidateGeometry();
}

void CPanelDraw::setPaintRect(const QRect &rect)
{
    // Callers such as CDrawArrow::paintArrow() set the rectangle on each paint; without this test
    // every paint would request another one.
    if (m_paintRect == rect)
        return;
    m_paintRect = rect;
    invalidateGeometry();
}

void CPanelDraw::setPaintSize(const QSize &size)
{
    if (m_paintRect.size() == size)
        return;
    // The top-left corner stays; the right and bottom edges move.
    m_paintRect.setSize(size);
    invalidateGeometry();
}

void CPanelDraw::setBorderColors(const CStateColors &colors)
{
    if (m_borderColors == colors)
        return;
    m_borderColors = colors;
    // Colours do not enter the layout, so it stays clean.
    appearanceChanged();
}

void CPanelDraw::setBackgroundColors(const CStateColors &colors)
{
    if (m_backgroundColors == colors)
        return;
    m_backgroundColors = colors;
    appearanceChanged();
}

void CPanelDraw::setFillInsideBorder(bool inside)
{
    if (m_fillInsideBorder == inside)
        return;
    m_fillInsideBorder = inside;
    appearanceChanged();
}

void CPanelDraw::setOpacity(double opacity)
{
    // Written so that NaN fails the comparison and becomes 0.0; 1.5 becomes 1.0.
    const double clamped = opacity > 0.0 ? std::min(opacity, 1.0) : 0.0;
    // The tolerance is relative to the smaller value. When either is 0 it shrinks to nothing, so
    // 0.5 to 0 counts as a change and 0 to 0 does not.
    if (std::abs(m_opacity - clamped) * 1e12 <= std::min(std::abs(m_opacity), std::abs(clamped)))
        return;
    m_opacity = clamped;
    repaintWidget();
}

void CPanelDraw::invalidateGeometry()
{
    // Set before the hook runs, so an override that asks for the layout gets a fresh one.
    m_layoutDirty = true;
    geometryChanged();
}

void CPanelDraw::invalidateContent(const QVariant &value)
{
    m_layoutDirty = true;
    contentChanged(value);
}

void CPanelDraw::geometryChanged()
{
    repaintWidget();
}

void CPanelDraw::appearanceChanged()
{
    repaintWidget();
}

void CPanelDraw::repaintWidget()
{
    if (m_widget)
        m_widget->update();
}

QSize CPanelDraw::sizeHint() const
{
    // Frame only: margins of 2, borders of 1 and padding of 8 on each side give 22 by 22.
    const int width = m_margins.left() + m_margins.right() + m_borderWidths.left() + m_borderWidths.right() +
                      m_padding.left() + m_padding.right();
    const int height = m_margins.top() + m_margins.bottom() + m_borderWidths.top() + m_borderWidths.bottom() +
                       m_padding.top() + m_padding.bottom();
    return QSize(width, height);
}

void CPanelDraw::updateLayout()
{
    if (!m_layoutDirty)
        return;
    // The dirty flag is left set here, which paintPanel() reads as a sign that there is nothing to
    // draw.
    if (!m_paintRect.isValid()) {
        m_contentRect = QRect();
        m_outlinePath = QPainterPath();
        return;
    }
    // Has to be read before the path is replaced. It limits mask clearing to a panel that just
    // lost its outline, so a plain box leaves the widget's mask alone.
    const bool outlineWasEmpty = m_outlinePath.isEmpty();
    // With margins of 2, borders of 1 and padding of 8, a 100 by 40 rectangle at the origin leaves
    // 78 by 18 at (11, 11).
    m_contentRect = m_paintRect.marginsRemoved(m_margins).marginsRemoved(m_borderWidths).marginsRemoved(m_padding);
    // The callback receives the full paint rectangle, margins included, and its path is painted
    // and used as the mask without an offset.
    m_outlinePath = m_shapePathCallback ? m_shapePathCallback(this, m_paintRect) : QPainterPath();
    m_layoutDirty = false;
    if (!m_widget)
        return;
    if (m_outlinePath.isEmpty()) {
        if (!outlineWasEmpty)
            clearWidgetMask(m_widget);
    } else {
        // The stroke lets the mask reach half a border beyond the outline, so antialiased edges survive.
        setWidgetMaskFromPath(m_widget, m_widget->size(), QPoint(0, 0), m_outlinePath, m_borderWidths.left() + 1.0);
    }
}

void CPanelDraw::paint(CPaintContext &context, const CAnimationWidget *animation)
{
    paintPanel(context, stateColor(m_borderColors, animation), stateColor(m_backgroundColors, animation));
}

void CPanelDraw::paintPanel(CPaintContext &context, const QColor &border, const QColor &background)
{
    updateLayout();
    if (m_layoutDirty)
        return;
    const bool fill = background.isValid() && background.alpha() > 0;
    const bool hasBorderWidth = m_borderWidths.left() != 0 || m_borderWidths.top() != 0 ||
                                m_borderWidths.right() != 0 || m_borderWidths.bottom() != 0;
    // One non-zero side is enough, but an invalid colour turns the whole border off.
    const bool drawBorder = border.isValid() && hasBorderWidth;
    if (!fill && !drawBorder)
        return;
    const QPen pen = drawBorder ? borderPen(border, context.devicePixelRatio()) : QPen(Qt::NoPen);
    QPainter *painter = context.painter();
    if (!m_outlinePath.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(pen);
        painter->setBrush(fill ? QBrush(background) : QBrush(Qt::NoBrush));
        painter->drawPath(m_outlinePath);
        painter->restore();
        return;
    }
    paintBox(context, pen, background, fill, drawBorder);
}

// Takes the left width for the whole pen. At ratio 1.25 a width of 1 covers 1.25 device pixels; if
// that snaps to 1, the pen becomes 0.8 units wide, one device pixel.
QPen CPanelDraw::borderPen(const QColor &border, double ratio) const
{
    // Whole device pixels keep a thin border crisp at fractional ratios.
    return QPen(border, nearestPixel(ratio * m_borderWidths.left()) / ratio, Qt::SolidLine, Qt::SquareCap,
                Qt::MiterJoin);
}

void CPanelDraw::paintBox(CPaintContext &context, const QPen &pen, const QColor &background, bool fill, bool border)
{
    const double ratio = context.devicePixelRatio();
    // Margins come off after clipping to the context's rectangle, so they are measured from the
    // clipped edges.
    const QRectF box = snapRectToPixels(ratio, QRectF(m_paintRect))
                           .intersected(context.rect())
                           .marginsRemoved(context.snapMargins(QMarginsF(m_margins)));
    if (box.isEmpty())
        return;
    QPainter *painter = context.painter();
    painter->save();
    painter->setPen(pen);
    painter->setBrush(fill ? QBrush(background) : QBrush(Qt::NoBrush));
    const bool rounded = m_cornerRadii != CornerRadii();
    const bool equalWidths = m_borderWidths.left() == m_borderWidths.top() &&
                             m_borderWidths.top() == m_borderWidths.right() &&
                             m_borderWidths.right() == m_borderWidths.bottom();
    // Rounded and equal-sided boxes are stroked with the pen. A square box with unequal sides
    // cannot be, so its border is built from filled strips.
    if (rounded) {
        drawRoundedRectRadii(painter, box, m_cornerRadii, m_fillInsideBorder);
    } else if (equalWidths) {
        drawRectOutlined(painter, box, m_fillInsideBorder);
    } else {
        const QMarginsF w = context.snapMargins(QMarginsF(m_borderWidths));
        if (fill)
            painter->fillRect(m_fillInsideBorder ? box.marginsRemoved(w) : box, background);
        if (border) {
            const QColor color = pen.color();
            // The top and bottom strips own the corners and the side strips fill the gap between,
            // so a translucent colour is not applied twice. With height 40, top 1 and bottom 3,
            // the sides are 36 high.
            const double middleTop = box.top() + w.top();
            const double middleHeight = box.height() - w.top() - w.bottom();
            if (w.left() > 1e-12)
                painter->fillRect(QRectF(box.left(), middleTop, w.left(), middleHeight), color);
            if (w.top() > 1e-12)
                painter->fillRect(QRectF(box.left(), box.top(), box.width(), w.top()), color);
            if (w.right() > 1e-12)
                painter->fillRect(QRectF(box.right() - w.right(), middleTop, w.right(), middleHeight), color);
            if (w.bottom() > 1e-12)
                painter->fillRect(QRectF(box.left(), box.bottom() - w.bottom(), box.width(), w.bottom()), color);
        }
    }
    painter->restore();
}
