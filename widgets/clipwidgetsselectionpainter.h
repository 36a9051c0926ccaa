#pragma once

#include "uilib/paint/cstatecolors.h"
#include "widgets/abstractclipwidget.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

class CEventGeom;

// A transparent layer over a page's tiles that draws the frame of the selected tile, with half-disc
// handles on the edges the tile asks for, and in draws-widget mode the tile itself above whatever
// covers the tiles (the frame then has no handles). It covers its parent, the page's content widget,
// and follows the parent's and the tile's geometry. Mouse input passes through.
class ClipWidgetsSelectionPainter : public QWidget
{
    Q_OBJECT

public:
    explicit ClipWidgetsSelectionPainter(QWidget *contentWidget);
    ~ClipWidgetsSelectionPainter() override;

    AbstractClipWidgetPtr widget() const { return m_tile; }
    void setWidget(AbstractClipWidgetPtr tile);

    bool drawsWidget() const { return m_drawsWidget; }
    void setDrawsWidget(bool draws);
    // Leaves the handles out of the frame (the timeline hides them while a property page is open).
    bool handlesHidden() const { return m_handlesHidden; }
    void setHandlesHidden(bool hidden);

    // The selected tile's rectangle in this widget's coordinates as last taken.
    QRect selectionRect() const { return m_tileRect; }
    int frameWidth() const { return m_frameWidth; }
    int cornerRadius() const { return m_cornerRadius; }

    void updateStyle();

Q_SIGNALS:
    void invalidated();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void watchParent();
    void updateSelectionGeometry();
    void paintHandles(QPainter &painter, const QRectF &frame, const QColor &color);

    QPointer<CEventGeom> m_parentWatcher;
    CStateColors m_frameColors;
    int m_frameWidth = 0;
    int m_cornerRadius = 0;
    int m_handleExtra = 0;
    bool m_drawsWidget = false;
    bool m_handlesHidden = false;
    QRect m_tileRect;
    AbstractClipWidgetPtr m_tile;
    QPointer<CEventGeom> m_tileWatcher;
};
