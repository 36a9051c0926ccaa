#pragma once

#include "uilib/anim/canimationshow2.h"

#include <QColor>
#include <QWidget>

// One strip of an inner edge shadow: a gradient from the colour at the edge to transparent.
class CShadowEdge : public QWidget, public CAnimationShow2
{
public:
    enum Side { Top = 1, Left = 2, Right = 4, Bottom = 8 };

    CShadowEdge(int side, QWidget *parent);

    using CAnimationShow2::setVisible;
    using QWidget::setVisible;

    int side() const { return m_side; }
    int shadowSize() const { return m_size; }
    QColor color() const { return m_color; }
    void setShadowSize(int size);
    void setColor(const QColor &color);
    // Mode 2 lays the strip inside the reference rectangle, any other non-zero mode just outside it.
    void setPlacement(int mode, const QRect &reference);

    static QRect edgeGeometry(int side, int mode, const QRect &reference, int size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateGeometryFromPlacement();

    int m_side;
    int m_mode = 0;
    QRect m_reference;
    int m_size = 0;
    QColor m_color;
};
