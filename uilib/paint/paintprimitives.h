#pragma once

#include "uilib/paint/arrowgeometry.h"
#include "uilib/paint/cornerradii.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QWidget>

class QPainter;

// The drawing toolkit of the library. Everything takes logical coordinates. At a fractional device
// pixel ratio the snapping functions put edges on whole device pixels; at whole ratios they change
// nothing.

// True when the ratio is not a whole number (more than 1e-12 away from its integer part).
bool isFractionalRatio(double ratio);
// v rounded to the nearest integer, halves away from zero.
double nearestPixel(double v);

QRectF snapRectToPixels(double ratio, const QRectF &rect);
QMarginsF snapMarginsToPixels(double ratio, const QMarginsF &margins);
// Each edge moves on its own; progress 0 and 1 give the end rectangles exactly.
QRectF interpolateRect(const QRectF &from, const QRectF &to, double progress);

// Fills with the brush and strokes with the pen so that the whole stroke lies inside the rectangle;
// with fillInsideStroke the fill stops where the stroke begins.
void drawRectOutlined(QPainter *painter, const QRectF &rect, bool fillInsideStroke = false);
void drawRoundedRect(QPainter *painter, const QRectF &rect, double radius, bool fillInsideStroke = false);
void drawRoundedRectRadii(QPainter *painter, const QRectF &rect, const CornerRadii &radii,
                          bool fillInsideStroke = false);
QPainterPath roundedRectPath(const QRectF &rect, const CornerRadii &radii);
// A one-pixel line that covers whole device pixels at the painter's ratio.
void drawAlignedLine(QPainter *painter, const QPointF &from, const QPointF &to);
void drawArrow(QPainter *painter, const QRectF &rect, const QColor &color, const ArrowGeometry &geometry);

// The lines of the text wrapped to the width; the last line that fits the height takes the rest of
// the text, elided at the right.
QStringList layoutTextLines(const QFont &font, const QSize &size, const QString &text);
// A copy of the font at the largest size, searched to the precision in points, at which the text fits
// the rectangle. Never a size at or below zero.
QFont fitFontToRect(const QFont &font, const QRectF &rect, const QString &text, bool wordWrap, double precision);

// A pixmap of the logical size at the ratio (sides rounded up), filled with the colour.
QPixmap createPixmap(const QSize &size, double ratio, const QColor &fill = Qt::transparent);
// The widget rendered into a pixmap at its own ratio, optionally blurred.
QPixmap grabWidgetPixmap(QWidget *widget, int blurRadius = 0,
                         QWidget::RenderFlags flags = QWidget::DrawWindowBackground | QWidget::DrawChildren,
                         const QRect &source = QRect());
// Every pixel keeps its alpha and takes the colour's red, green and blue; the colour's alpha is ignored.
void tintImage(QImage &image, const QColor &color);
