#pragma once

#include <QPainterPath>
#include <QPoint>
#include <QSize>

class QWidget;

// A one-bit mask built at the widget's device pixel ratio, so that a rounded outline keeps its
// curve on high-density screens instead of being cut on logical pixels.
void setWidgetMaskFromPath(QWidget *widget, const QSize &size, const QPoint &offset, const QPainterPath &path,
                           double strokeWidth);
