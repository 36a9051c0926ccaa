/*
 * Paints one frame of a radio button for a given animation state: the bordered circle first, then
 * the dot on top. Colours, inset and border width are read from members at paint time, so a frame
 * shows the values that were set last.
 */
#include "uilib/icons/canimationradioicon.h"

#include "uilib/icons/animatediconpainting.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

CAnimationIcon::RadioIcon::RadioIcon()
    : CDrawable(-1)
{
}

void CAnimationIcon::RadioIcon::applyStyle()
{
    Cpalette::current()->applyToggleIcons(this);
}

QPixmap CAnimationIcon::RadioIcon::animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &,
                                                  const CAnimationState &state) const
{
    const QSize logical = logicalSize(size);
    if (!logical.isValid())
        return QPixmap();
    AnimatedIconCanvas canvas(logical, devicePixelRatio);
    QPainter painter(&canvas.pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);

    painter.setPen(QPen(stateColor(m_borderColors, state), snappedStrokeWidth(devicePixelRatio, m_borderWidth),
                        Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(stateColor(m_fillColors, state));
    drawRoundedRect(&painter, canvas.box, canvas.box.height() / 2, false);

    QRectF dot = canvas.box.adjusted(m_dotInset, m_dotInset, -m_dotInset, -m_dotInset);
    // While checked, the dot grows out of a zero-sized rectangle at its centre. Otherwise it keeps
    // its full size, and only its colour decides whether it shows.
    if (state.checked)
        dot = interpolateRect(QRectF(dot.center(), QSizeF(0, 0)), dot, state.checkedProgress);
    // Without this the border pen would outline the dot too.
    painter.setPen(Qt::NoPen);
    painter.setBrush(stateColor(m_dotColors, state));
    painter.drawRoundedRect(dot, dot.height() / 2, dot.height() / 2);
    return canvas.pixmap;
}
