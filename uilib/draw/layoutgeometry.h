#pragma once

#include <QFont>
#include <QRect>
#include <QRectF>
#include <QString>

// Placement helpers shared by the drawing mixins: a size is put inside an outer rectangle by
// alignment flags, applied one after the other so that a combined flag keeps the last word.
QRect alignRect(Qt::Alignment alignment, const QRect &outer, const QSize &size, bool clip);
QRectF alignRectF(Qt::Alignment alignment, const QRectF &outer, const QSizeF &size, bool clip);
