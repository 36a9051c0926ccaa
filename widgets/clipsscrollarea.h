#pragma once

#include <QGestureRecognizer>
#include <QScrollArea>

#include <memory>

class ClipWidgetsGroup;
class ClipWidgetsSelectionPainter;

// The scroll area of a page of clip tiles (projects, timeline): kinetic scrolling with the left
// button that steps aside while the user holds a button during a scroll the page asked for, smooth
// wheel steps, the group that keeps one tile selected and the painter of the selection frame, which
// follows the group's choice one event-loop turn later, once the page has laid the tile out.
class ClipsScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    // The margin kept around a rectangle brought into view.
    static constexpr int VisibleMargin = 32;
    // How often a released gesture checks whether the buttons are up again.
    static constexpr int RegrabIntervalMs = 500;

    explicit ClipsScrollArea(QWidget *contentWidget, QWidget *parent = nullptr);
    ~ClipsScrollArea() override;

    ClipWidgetsGroup *clipWidgetsGroup() const;
    ClipWidgetsSelectionPainter *selectionPainter() const;

    void updateStyle();
    // Horizontal: the wheel's turns scroll sideways (a strip of tiles); anything else restores them.
    void setWheelOrientation(Qt::Orientation orientation);

    // Scrolls (animated) so that the rectangle, in content coordinates, has 32 pixels to spare on the
    // left and right, when it lacks them; only the horizontal position is corrected.
    void ensureRectVisible(const QRect &rect);
    // For descendants of the area; the geometry is taken in the widget's parent.
    void ensureWidgetVisible(QWidget *widget);
    bool isWidgetFullyVisible(QWidget *widget) const;

    // Whether kinetic scrolling takes left-button drags now.
    bool isGestureGrabbed() const;
    // Takes the gesture back when no button is held, else checks again in 500 ms. Runs when the
    // scroller comes to rest and when the check's timer fires.
    void regrabGesture();

protected:
    bool event(QEvent *event) override;

private:
    QRect visibleContentRect() const;
    bool isOnTileMovedByDrag(const QPoint &point) const;
    void ungrabGesture();

    class Private;
    std::unique_ptr<Private> d;
};
