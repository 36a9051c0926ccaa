#include "pages/librarytile.h"

#include "uilib/draw/cpaneldraw.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/paint/cstatecolors.h"

#include <QBrush>
#include <QPainter>
#include <QTransform>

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
    QBrush brush(picture);
    brush.setTransform(QTransform::fromTranslate(rect.x(), rect.y()));
    painter->setBrush(brush);
    painter->drawRoundedRect(rect, radius, radius);
    painter->restore();
}

} // namespace librarytile
