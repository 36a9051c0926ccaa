#pragma once

#include <QFont>
#include <QPainterPath>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

class QBoxLayout;
class QLayout;
class QScreen;
class QWidget;

// Free helpers of the UI library: fonts, rectangle alignment and popup placement in whole pixels,
// screen lookup (a screen counts one extra pixel on its right and bottom edges), layout emptying and
// re-layout, and window shapes given in device pixels. GUI thread only; null widgets and layouts are
// ignored.

QFont makeFont(int pixelSize, int weight, const QString &family);
// Changes only what differs, so an unchanged font causes no re-layout.
void setWidgetFont(QWidget *widget, int pixelSize, int weight, const QString &family);

// Places a rectangle of the size in the container by Qt alignment flags (left, h-centre, right, then
// top, v-centre, bottom, each overriding the previous on its axis). A size equal to the container's
// gives the container itself. Centring truncates toward zero.
QRect alignRect(int alignment, const QRect &container, QSize size, bool clip);
QRectF alignRectF(int alignment, const QRectF &container, QSizeF size, bool clip);
// Scales rect into bounds when it does not fit (keeping its top-left), then moves it inside them.
QRect fitRectInto(const QRect &rect, const QRect &bounds, Qt::AspectRatioMode mode);
QRect globalRect(const QWidget *widget);
// Moves rect into the available area of the screen under the reference's centre; a rect wider or
// taller than the area keeps its right or bottom edge and is cut at the left or top. With step > 1 the
// top is lowered so that whole steps fit.
QRect keepOnScreen(const QRect &reference, const QRect &rect, int step, int margin);
// Side: 1 above, 2 left, 4 right, 8 below; alignment along the edge: 1 left, 2 right, 4 centre,
// 32 top, 64 bottom, 128 centre, 8 cover the anchor. offset.x() is the gap, offset.y() the shift.
QRect placeBeside(const QRect &anchor, const QRect &rect, int side, int alignment, QPoint offset);
QScreen *screenAt(QPoint global);
QScreen *screenAtOrPrimary(QPoint global);
// The screen's size in device pixels as the window system has it. Qt's logical geometry times the
// device pixel ratio is not it: the logical size is rounded first (1366 at 1.5 gives 910, and 910 x 1.5
// is 1365).
QSize screenDeviceSize(const QScreen *screen);

void clearLayout(QBoxLayout *layout);
void invalidateLayoutRecursively(QLayout *layout);
// Children first (depth-first), then the widget itself.
void invalidateLayoutsRecursively(QWidget *widget);
void setRetainSizeWhenHidden(QWidget *widget, bool retain);
// The top-level window that owns a chain of child windows and popups.
QWidget *outermostWindow(QWidget *widget);

// The device pixels a path covers (interior and outline) at a pixel ratio; inverted: those outside.
QRegion regionFromPath(qreal dpr, QSize size, QPoint offset, const QPainterPath &path, qreal penWidth, bool invert,
                       bool excludeOutline);
QRegion scaleRegion(const QRegion &region, qreal factor);
void setWidgetMask(QWidget *widget, const QRegion &deviceRegion);
void setWidgetShape(QWidget *widget, QSize size, QPoint offset, const QPainterPath &path, qreal penWidth, bool invert,
                    bool excludeOutline);
void clearWidgetMask(QWidget *widget);
