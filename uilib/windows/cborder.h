#pragma once

#include "uilib/paint/cornerradii.h"

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QPointer>

class CPlatformIntegration;
class QWidget;

// The look of a frameless window's edge: outline colour and width, corner radii, background brush
// and drop shadow (colour, size, vertical offset), plus the side from which a popup last pointed at
// its anchor. It paints nothing: the window draws background and outline from it, the shadow window
// the shadow. Every setter repaints the window only when the value really changes, so a theme may set
// everything on every style application. GUI thread only.
class CBorder : public QObject
{
    Q_OBJECT

public:
    struct Pointer
    {
        int side = 0;
        int alignment = 0;
        bool operator==(const Pointer &o) const { return side == o.side && alignment == o.alignment; }
        bool operator!=(const Pointer &o) const { return !(*this == o); }
    };

    CBorder(CPlatformIntegration *parent, QWidget *widget);

    // 0 while the window is maximised or full screen (an outline there would sit off screen).
    int width() const;
    int storedWidth() const { return m_width; }
    void setWidth(int width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    CornerRadii cornerRadii() const { return m_radii; }
    void setCornerRadii(const CornerRadii &radii);
    // The brush lives in the window's palette under its background role.
    QBrush background() const;
    void setBackground(const QBrush &brush);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &color);
    int shadowSize() const { return m_shadowSize; }
    void setShadowSize(int size);
    int shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(int offset);

    Pointer pointer() const { return m_pointer; }
    void setPointer(int side, int alignment);
    void clearPointer();

    QWidget *window() const { return m_window; }

signals:
    void shadowColorChanged(QColor color);
    // Size, offset or radii changed: the shadow window redraws.
    void shapeChanged();

private:
    void repaintWindow();

    QPointer<QWidget> m_window;
    QColor m_color;
    int m_width = 0;
    CornerRadii m_radii;
    QColor m_shadowColor;
    int m_shadowSize = 0;
    int m_shadowOffset = 0;
    Pointer m_pointer;
};
