/*
 * Paints one frame of an on/off switch: the track, then the knob at its interpolated position,
 * then an SVG glyph centred on the knob. The order matters, as each layer covers the one before.
 * glyphSvg() builds the glyph as text, which is parsed anew for each frame and so follows the
 * track colour through the animation.
 */
#include "uilib/icons/canimationtoggleicon.h"

#include "uilib/icons/animatediconpainting.h"
#include "uilib/paint/canimationstate.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

const char kCrossSvg[] = "<svg viewBox='0 0 8 8' fill='none'><path d='M1 1L4 4M4 4L7 1M4 4L7 7M4 4L1 7' "
                         "stroke='black' opacity='1.0' stroke-width='2' stroke-linecap='round' "
                         "stroke-linejoin='round'/></svg>";
const char kCheckSvg[] = "<svg viewBox='0 -1 10 10' fill='none'><path d='M1.00006 4.81824L3.28578 8.00006L9.00006 "
                         "1.00006' stroke='black' opacity='1.0' stroke-width='2' stroke-linecap='round' "
                         "stroke-linejoin='round'/></svg>";

bool isZero(double v)
{
    return std::abs(v) <= 1e-12;
}

bool isFuzzyOne(double p)
{
    // A relative comparison: 1 - 1e-13 passes, because 0.1 is below 1, while 0.999 fails.
    return std::abs(p - 1.0) * 1e12 <= std::min(std::abs(p), 1.0);
}

} // namespace

CAnimationIcon::ToggleIcon::ToggleIcon()
    : CDrawable(-1)
{
}

void CAnimationIcon::ToggleIcon::applyStyle()
{
    Cpalette::current()->applyToggleIcons(this);
}

QString CAnimationIcon::ToggleIcon::glyphSvg(double checkedProgress, const QColor &trackColor)
{
    QString text = QString::fromLatin1(checkedProgress < 0.5 ? kCrossSvg : kCheckSvg);
    // The templates carry "black" and "opacity='1.0'" as markers to replace, so their spelling
    // must match here. name() leaves out the alpha, which therefore goes in through the opacity
    // attribute.
    text.replace(QLatin1String("black"), trackColor.name());
    text.replace(QLatin1String("opacity='1.0'"),
                 QStringLiteral("opacity='%1'").arg(trackColor.alphaF(), 0, 'g', 6));
    return text;
}

QPixmap CAnimationIcon::ToggleIcon::animatedPixmap(double devicePixelRatio, const QSize &size, const QColor &,
                                                   const CAnimationState &state) const
{
    const QSize logical = logicalSize(size);
    if (!logical.isValid())
        return QPixmap();
    AnimatedIconCanvas canvas(logical, devicePixelRatio);
    QPainter painter(&canvas.pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double p = state.checkedProgress;
    const QColor track = stateColor(m_trackColors, state);

    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    drawRoundedRect(&painter, canvas.box, canvas.box.height() / 2, false);

    const QRectF inner = canvas.box.adjusted(m_knobInset, m_knobInset, -m_knobInset, -m_knobInset);
    const double h = inner.height();
    // With inner running from 2 to 42 and a height of 16, the left edge travels from 2 to 26; p =
    // 0.5 gives 14.
    double left = inner.left() + (inner.right() - h - inner.left()) * p;
    if (isZero(p))
        left = inner.left();
    else if (isFuzzyOne(p))
        left = inner.right() - h;
    const QRectF knob(left, inner.top(), h, h);
    painter.setBrush(stateColor(m_knobColors, state));
    painter.drawRoundedRect(knob, h / 2, h / 2);

    QSvgRenderer glyph(glyphSvg(p, track).toUtf8());
    // The view box also sets the drawn size: 8 by 8 for the cross, 10 by 10 for the check mark,
    // whatever the knob's height.
    const QSizeF viewBox = glyph.viewBoxF().size();
    QRectF glyphRect(QPointF(0, 0), viewBox);
    glyphRect.moveCenter(knob.center());
    // The opacity is lowest, 0.5, where the glyphs swap: p = 0.2 gives 0.8 and p = 0.9 gives 0.9.
    painter.setOpacity(p < 0.5 ? 1.0 - p : p);
    glyph.render(&painter, glyphRect);
    return canvas.pixmap;
}
