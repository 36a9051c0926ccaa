#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps a translucent top-level window (a message pill, a drag picture) looking right whether or not
// a compositing manager runs.
//
// With a compositor the window's transparent pixels show what lies behind it, and the window keeps
// no shape of its own. Without one the window system fills them with black, so the window is cut to
// the shape it paints (a window shape mask, XShape on X11): its corners then show the windows behind,
// and what it paints inside stays as it is, no longer blended with them. The shape follows the
// window's size, and the choice follows the compositor as it comes and goes (CompositionWatcher).
// A widget that is not a window, or stops being one, keeps no mask: inside another window its
// transparent pixels already show its parent.
//
// A child of the widget; GUI thread only.
class TranslucentWindowShape : public QObject
{
public:
    // The outline the window paints, in its own logical coordinates, for its current size.
    using Shape = std::function<QPainterPath()>;

    TranslucentWindowShape(QWidget *widget, Shape shape);

    // Applies the shape again, for a change of the outline that is no change of size.
    void refresh();
    // Whether the window is cut to its shape now.
    bool isMasked() const { return m_masked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    Shape m_shape;
    bool m_masked = false;
};
