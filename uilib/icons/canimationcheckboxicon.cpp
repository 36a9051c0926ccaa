/*
 * Paints one frame of a check box into a new pixmap: the box first, then the check mark over it,
 * in colours chosen by the given animation state. The object itself holds only the shared sizes,
 * path and colours, which the palette sets through applyStyle. Painting does not change them.
 */
#include "uilib/icons/canimationcheckboxicon.h"

#include "uilib/icons/animatediconpainting.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

CAnimationIcon::CheckBoxIcon::CheckBoxIcon()
    : CDrawable(-1)
{
}

void CAnimationIcon::CheckBoxIcon::setCheckPath(const QPainterPath &path)
{
    m_checkPath = path;
    // Measured once here, since every checked frame needs the length for its dash.
    m_checkLength = path.length();
}

void CAnimationIcon::CheckBoxIcon::applyStyle()
{
    Cpalette::current()->applyToggleIcons(this);
}

QPixmap CAnimationIcon::CheckBoxIcon::animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &,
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
    drawRoundedRect(&painter, canvas.box, m_cornerRadius, false);

    const double penWidth = devicePixelRatio * m_checkWidth;
    QPen check(stateColor(m_checkColors, state), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // Qt counts dash lengths in pen widths, hence the division: half of a path 12 long with a pen
    // 2 wide gives 0.5 * 12 / 2 = 3. When unchecked, the pen stays solid and the whole mark is
    // drawn.
    if (state.checked && penWidth > 0) {
        // The visible dash runs from the start of the path for the checked fraction of its length.
        check.setDashPattern({state.checkedProgress * m_checkLength / penWidth, m_checkLength});
    }
    if (state.checked && state.checkedProgress <= 1e-12)
        return canvas.pixmap; // nothing of the mark is drawn yet
    painter.setPen(check);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(m_checkPath);
    return canvas.pixmap;
}
