/*
 * Paints a button whose face is one colour. applyColor hands the colour to the base class as
 * border colours, and resizeEvent makes the borders meet in the middle, so the base class's
 * painting fills the swatch. paint then adds, in this order, the checkerboard or the cross, the
 * pressed shade and the hover frames. Both setColor and the constructor go through applyColor,
 * which also derives the enabled state and the tool tip from the colour.
 */
#include "properties/colorbutton.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/paint/cpaintcontext.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {

const QColor kLineGrey(219, 219, 219);
const QColor kOuterHoverFrame(100, 100, 100);
const QColor kInnerHoverFrame(180, 180, 180);
const QColor kPressedShade(0, 0, 0, 64);
constexpr int kCheckerSquare = 5;

// One device pixel wide at whole ratios, the nearest whole number of device pixels otherwise.
double thinLineWidth(double ratio)
{
    // At a ratio of 1.5 this rounds to 2 device pixels, or 1.33 logical units. The lower bound of
    // 1 keeps a ratio under 0.5 from giving a line of no width.
    const double devicePixels = std::max(1.0, std::round(ratio));
    return devicePixels / ratio;
}

QRectF inset(const QRectF &rect, double by)
{
    return rect.adjusted(by, by, -by, -by);
}

// A frame whose outer edge lies on the rectangle.
void strokeInside(QPainter *painter, const QRectF &rect, const QColor &color, double width)
{
    painter->setPen(QPen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its path, so the path moves in by half the width to keep the stroke
    // within the rectangle.
    painter->drawRect(inset(rect, width / 2.0));
}

} // namespace

ColorButton::ColorButton(const QColor &color, const QSize &fixedSize, QWidget *parent)
    : CButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Stored directly rather than through setColor, which would return early for an invalid
    // colour, equal to the member's default, and leave the button enabled.
    m_color = color;
    applyColor();
    if (fixedSize.isValid())
        setFixedSize(fixedSize);
}

ColorButton::~ColorButton() = default;

void ColorButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    applyColor();
    emit colorChanged(m_color);
}

void ColorButton::retranslate()
{
    setToolTip(m_color.name());
}

void ColorButton::applyColor()
{
    const QColor none;
    const QColor clear(Qt::transparent);
    setBorderColors(CStateColors(m_color, clear, clear, none, m_color, clear, clear, none));
    setEnabled(m_color.isValid());
    setToolTip(m_color.name());
    update();
}

void ColorButton::resizeEvent(QResizeEvent *event)
{
    // The border is the swatch: wide enough to cover the whole button.
    const int half = (std::min(event->size().width(), event->size().height()) + 1) / 2;
    // Half the shorter side, rounded up: a side of 15 gives borders of 8, and two of them cover it
    // without a gap in the middle.
    setBorderWidths(QMargins(half, half, half, half));
    CButton::resizeEvent(event);
}

void ColorButton::paint(CPaintContext &context)
{
    CButton::paint(context);
    QPainter *painter = context.painter();
    const double line = thinLineWidth(context.devicePixelRatio());
    const QRectF area = QRectF(rect());
    CAnimationWidget *animation = stateAnimation();
    painter->save();
    painter->setOpacity(animation ? animation->opacity() : 1.0);
    if (m_color.isValid() && m_color == QColor(Qt::transparent))
        paintCheckerboard(painter, area, line);
    else if (!m_color.isValid())
        paintCross(painter, area, line);
    if (isPressed())
        painter->fillRect(area, kPressedShade);
    const double hover = animation ? animation->hoveredProgress() : 0.0;
    // A press shows the frames at full strength, even when the hover animation is missing or has
    // not started.
    if (hover > 0.0 || isPressed())
        paintHoverFrames(painter, area, line, isPressed() ? std::max(hover, 1.0) : hover);
    painter->restore();
}

void ColorButton::paintCheckerboard(QPainter *painter, const QRectF &rect, double lineWidth) const
{
    painter->fillRect(rect, Qt::white);
    const QRectF board = inset(rect, 1.0);
    painter->save();
    painter->setClipRect(board);
    int row = 0;
    for (double y = board.top(); y < board.bottom(); y += kCheckerSquare, ++row) {
        // Odd rows start one square further in: grey squares lie at 0, 10, 20 in the first row and
        // at 5, 15 in the second, with the white fill showing between them. The clip cuts those
        // that reach past the board.
        const double shift = (row % 2) ? kCheckerSquare : 0.0;
        for (double x = board.left() + shift; x < board.right(); x += 2 * kCheckerSquare)
            painter->fillRect(QRectF(x, y, kCheckerSquare, kCheckerSquare), kLineGrey);
    }
    painter->restore();
    strokeInside(painter, rect, kLineGrey, lineWidth);
}

void ColorButton::paintCross(QPainter *painter, const QRectF &rect, double lineWidth) const
{
    strokeInside(painter, rect, kLineGrey, lineWidth);
    // Only the diagonals are smoothed; the frame is already drawn, so its straight lines stay
    // sharp.
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(kLineGrey, lineWidth));
    const QRectF inner = inset(rect, lineWidth / 2.0);
    painter->drawLine(inner.topLeft(), inner.bottomRight());
    painter->drawLine(inner.topRight(), inner.bottomLeft());
    painter->setRenderHint(QPainter::Antialiasing, false);
}

void ColorButton::paintHoverFrames(QPainter *painter, const QRectF &rect, double lineWidth, double progress) const
{
    painter->save();
    // Multiplied into the opacity that paint has set, so a button at 0.5 with hover at 0.5 draws
    // its frames at 0.25.
    painter->setOpacity(painter->opacity() * std::min(progress, 1.0));
    strokeInside(painter, rect, kOuterHoverFrame, lineWidth);
    strokeInside(painter, inset(rect, lineWidth), kInnerHoverFrame, lineWidth);
    painter->restore();
}
