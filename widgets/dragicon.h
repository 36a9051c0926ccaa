#pragma once

#include "uilib/anim/canimationshow2.h"

#include <QColor>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

// The picture under the cursor while items are dragged: a frameless window of its own that never
// takes focus, lets every input through (so it is never the target of the drop it shows) and sits
// with its anchor at the cursor. At the start scale its anchor is the grab point; as it shrinks to
// the end scale the anchor slides to (width / 2, vertical anchor). DndVisualizer drives it.
class TranslucentWindowShape;

class DragIcon : public QWidget, public CAnimationShow2
{
public:
    explicit DragIcon(QWidget *mainWindow);
    ~DragIcon() override;

    void setPicture(const QPixmap &pixmap, const QMargins &margins, const QPoint &hotSpot);
    QPixmap pixmap() const { return m_pixmap; }
    QSize naturalSize() const { return m_naturalSize; }

    double scale() const { return m_scale; }
    void setScale(double scale);
    void setScaleRange(double start, double end);
    void setVerticalAnchor(int anchor) { m_verticalAnchor = anchor; }
    double shade() const { return m_shade; }
    void setShade(double shade);
    void setFrameColor(const QColor &color);
    void setShadeColor(const QColor &color);
    void setCornerRadius(int radius);

    // The point of the icon that sits at the cursor for the current scale.
    QPoint anchor() const;
    // Puts the anchor at the cursor (QCursor::pos) and sizes the icon for its scale; an empty size
    // hides it.
    void placeAtCursor();
    // The icon's outline in its own coordinates, as it is painted.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
    QMargins m_margins;
    QPoint m_hotSpot;
    QSize m_naturalSize;
    double m_scale = 1.0;
    double m_startScale = 1.0;
    double m_endScale = 0.7;
    int m_verticalAnchor = 16;
    double m_shade = 0.0;
    QColor m_frameColor;
    QColor m_shadeColor = QColor(0, 0, 0, 127);
    int m_cornerRadius = 0;
    TranslucentWindowShape *m_shape = nullptr;
};
