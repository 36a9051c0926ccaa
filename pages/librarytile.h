#pragma once

#include <QPixmap>
#include <QRectF>

class CPaintContext;
class CPanelDraw;
class CStateColors;
class QColor;
class QPainter;

// What both media-library delegates do alike when they paint a tile: the frame laid over the item's
// rectangle, the state colour of an item state, the rectangle inside the frame and a picture filled
// into it with rounded corners.
namespace librarytile {

// The colour of a state bit (1 normal, 2 hover, 4 pressed, 8 disabled, then the checked ones).
QColor stateColor(const CStateColors &colors, int stateBit);
// Lays the frame over the rectangle; a tile corner radius rounds the frame's corners around it.
void placeFrame(CPanelDraw &frame, const QRect &rect, int tileCornerRadius);
// The painted rectangle inside the frame's margins and borders, on the device-pixel grid.
QRectF innerRect(const CPaintContext &context, const QRect &optionRect, const CPanelDraw &frame);
// The picture filled into the rectangle from its top-left, corners rounded by the radius.
void fillRounded(QPainter *painter, const QRectF &rect, const QPixmap &picture, double radius);

} // namespace librarytile
