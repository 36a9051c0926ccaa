/*
 * Draws a one-sided gradient strip and works out where it lies. Placement mode 0 leaves the
 * position to the owner and fixes just the strip's thickness; in any other mode the strip is laid
 * out again from its stored reference rectangle whenever the size or placement is changed. Without
 * a valid colour it paints nothing.
 */
#include "uilib/widgets/cshadowedge.h"

#include <QLinearGradient>
#include <QPainter>

CShadowEdge::CShadowEdge(int side, QWidget *parent)
    : QWidget(parent)
    , CAnimationShow2(this)
    , m_side(side)
{
    // The strip can lie over content, so mouse events have to pass through to what is below.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void CShadowEdge::setShadowSize(int size)
{
    if (m_size == size)
        return;
    m_size = size;
    if (m_mode != 0) {
        updateGeometryFromPlacement();
    } else if (m_side == Top || m_side == Bottom) {
        setFixedHeight(size);
        // QWIDGETSIZE_MAX lifts Qt's limit on the length, so only the thickness stays fixed.
        setFixedWidth(QWIDGETSIZE_MAX);
    } else {
        setFixedWidth(size);
        setFixedHeight(QWIDGETSIZE_MAX);
    }
}

void CShadowEdge::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void CShadowEdge::setPlacement(int mode, const QRect &reference)
{
    m_mode = mode;
    m_reference = reference;
    updateGeometryFromPlacement();
}

// For a reference at (0, 0) of 100 x 50 and a size of 6, Right gives x = 94 in mode 2 and x = 100
// otherwise, and Top gives y = 0 or y = -6. The far edges use left() + width() because
// QRect::right() is one pixel less.
QRect CShadowEdge::edgeGeometry(int side, int mode, const QRect &r, int s)
{
    const bool inside = mode == 2;
    switch (side) {
    case Top:
        return QRect(r.left(), r.top() - (inside ? 0 : s), r.width(), s);
    case Left:
        return QRect(r.left() - (inside ? 0 : s), r.top(), s, r.height());
    case Right:
        return QRect(r.left() + r.width() - (inside ? s : 0), r.top(), s, r.height());
    default:
        return QRect(r.left(), r.top() + r.height() - (inside ? s : 0), r.width(), s);
    }
}

void CShadowEdge::updateGeometryFromPlacement()
{
    if (m_mode != 0)
        setGeometry(edgeGeometry(m_side, m_mode, m_reference, m_size));
}

void CShadowEdge::paintEvent(QPaintEvent *)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    const QRectF r = rect();
    QLinearGradient gradient;
    switch (m_side) {
    case Top:
        // Stop 0 lies on the strip's named side and stop 1 on the opposite one, so the colour
        // fades across the thickness.
        gradient = QLinearGradient(r.topLeft(), r.bottomLeft());
        break;
    case Bottom:
        gradient = QLinearGradient(r.bottomLeft(), r.topLeft());
        break;
    case Left:
        gradient = QLinearGradient(r.topLeft(), r.topRight());
        break;
    default:
        gradient = QLinearGradient(r.topRight(), r.topLeft());
        break;
    }
    gradient.setColorAt(0, m_color);
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(r, gradient);
}
