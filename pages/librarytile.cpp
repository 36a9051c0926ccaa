#include "pages/librarytile.h"

#include "uilib/draw/cpaneldraw.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/cstatecolors.h"

#include <QBrush>
#include <QPainter>

namespace librarytile {

QColor stateColor(const CStateColors &colors, int stateBit)
{
    for (int index = 0; index < CStateColors::Count; ++index) {
        if (stateBit == (1 << index))
            return colors.at(index);
    }
    return colors.normal();
}

void placeFrame(CPanelDraw &frame, const QRect &rect, int tileCornerRadius)
{
    frame.setPaintRect(rect);
    if (tileCornerRadius > 0)
        frame.setCornerRadii(CornerRadii(frame.borderWidths().left() + tileCornerRadius));
    frame.updateLayout();
}

QRectF innerRect(const CPaintContext &context, const QRect &optionRect, const CPanelDraw &frame)
{
    return context.rect()
        .intersected(context.snapEdges(QRectF(optionRect)))
        .marginsRemoved(context.snapMargins(QMarginsF(frame.margins())))
        .marginsRemoved(context.snapMargins(QMarginsF(frame.borderWidths())));
}

void fillRounded(QPainter *painter, const QRectF &rect, const QPixmap &picture, double radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    // The texture starts at the rectangle's corner. It is placed by moving the painter, not by the
    // brush's own transform, whose offset the raster engine would shrink by a picture's pixel ratio.
    painter->translate(rect.topLeft());
    painter->setBrush(QBrush(picture));
    painter->drawRoundedRect(QRectF(QPointF(0, 0), rect.size()), radius, radius);
    painter->restore();
}

} // namespace librarytile
