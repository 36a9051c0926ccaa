/*
 * Keeps a box's settings, the layout derived from them and the widget to repaint. The virtual
 * hooks split changes into content, geometry and appearance, so a subclass can react to each kind
 * or relay it to a containing panel. updateLayout() turns the settings into the content rectangle
 * and outline, and paint() or paintPanel() triggers it; code that needs those results earlier has
 * to call updateLayout() itself.
 */
#pragma once

#include "uilib/anim/canimationshow2.h"
#include "uilib/paint/cornerradii.h"
#include "uilib/paint/cstatecolors.h"

#include <QMargins>
#include <QPainterPath>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QVariant>

class CAnimationWidget;
class CPaintContext;
class QWidget;

// A themed box (margins, per-side border, padding, corners or a free outline, state colours) that a
// widget, or a widgetless painter such as an item delegate, paints and lays its content into.
class CPanelDraw : public CAnimationShow2
{
public:
    using ShapePathCallback = QPainterPath (*)(const CPanelDraw *panel, const QRect &paintRect);

    explicit CPanelDraw(QWidget *widget);
    ~CPanelDraw() override;

    virtual void setMargins(const QMargins &margins);
    virtual QMargins padding() const { return m_padding; }
    virtual void setPadding(const QMargins &padding);
    virtual QSize sizeHint() const;
    // Goes through the virtual sizeHint(), so a subclass that overrides only that one changes both
    // hints.
    virtual QSize minimumSizeHint() const { return sizeHint(); }
    virtual void updateLayout();
    virtual void contentChanged(const QVariant &value) { Q_UNUSED(value) }
    virtual void geometryChanged();
    virtual void appearanceChanged();

    QMargins margins() const { return m_margins; }
    QMargins borderWidths() const { return m_borderWidths; }
    CStateColors borderColors() const { return m_borderColors; }
    CStateColors backgroundColors() const { return m_backgroundColors; }
    CornerRadii cornerRadii() const { return m_cornerRadii; }
    bool fillInsideBorder() const { return m_fillInsideBorder; }
    double opacity() const { return m_opacity; }
    QRect paintRect() const { return m_paintRect; }
    // Holds the result of the last layout, so it can be stale while isLayoutDirty() is true, and
    // is null after a layout without a valid paint rectangle.
    QRect contentRect() const { return m_contentRect; }
    QPainterPath outlinePath() const { return m_outlinePath; }
    bool isLayoutDirty() const { return m_layoutDirty; }
    QWidget *widget() const { return m_widget.data(); }

    void setBorderWidths(const QMargins &widths);
    void setCornerRadii(const CornerRadii &radii);
    void setShapePathCallback(ShapePathCallback callback);
    void setPaintRect(const QRect &rect);
    void setPaintSize(const QSize &size);
    void setBorderColors(const CStateColors &colors);
    void setBackgroundColors(const CStateColors &colors);
    void setFillInsideBorder(bool inside);
    void setOpacity(double opacity);

    void invalidateGeometry();
    void invalidateContent(const QVariant &value = QVariant());

    void paint(CPaintContext &context, const CAnimationWidget *animation);
    void paintPanel(CPaintContext &context, const QColor &border, const QColor &background);
    QPen borderPen(const QColor &border, double ratio) const;

protected:
    void repaintWidget();

private:
    void paintBox(CPaintContext &context, const QPen &pen, const QColor &background, bool fill, bool border);

    QMargins m_margins;
    QMargins m_borderWidths;
    CStateColors m_borderColors;
    CornerRadii m_cornerRadii;
    bool m_fillInsideBorder = false;
    CStateColors m_backgroundColors;
    QMargins m_padding;
    double m_opacity = 1.0;
    // A plain function pointer carries no captured state; the panel argument gives the callback
    // access to the settings.
    ShapePathCallback m_shapePathCallback = nullptr;
    QPainterPath m_outlinePath;
    bool m_layoutDirty = true;
    QRect m_paintRect;
    QRect m_contentRect;
    // QPointer turns null when the widget is destroyed, and is null from the start for a
    // widgetless painter, hence the checks before use.
    QPointer<QWidget> m_widget;
};
