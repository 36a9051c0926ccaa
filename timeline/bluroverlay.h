#pragma once

#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

class ClipWidgetsSelectionPainter;

// The blurred picture of the storyboard shown while a clip property page is open: the scroll area
// grabbed once and blurred, with the selected tile's frame (the selection painter) grabbed sharp and
// laid over it at its place. The pictures are reused until invalidated, so the fade only repaints.
// Mouse input passes through. GUI thread only.
class BlurOverlay : public QWidget
{
public:
    BlurOverlay(QWidget *scrollArea, ClipWidgetsSelectionPainter *selectionPainter, QWidget *parent);
    ~BlurOverlay() override;

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    int blurRadius() const { return m_blurRadius; }
    void setBlurRadius(int radius) { m_blurRadius = radius; }
    // Drops both pictures; the next paint takes them again.
    void invalidate();
    bool hasPictures() const { return !m_blurred.isNull() && !m_overlay.isNull(); }
    int grabCount() const { return m_grabCount; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void grab();
    // The selection painter's rectangle that lies within the scroll area, in the painter's coordinates.
    QRect visiblePainterRect() const;

    double m_opacity = 0;
    int m_blurRadius = 20;
    QPointer<QWidget> m_scrollArea;
    QPointer<ClipWidgetsSelectionPainter> m_selectionPainter;
    QPixmap m_blurred;
    QPixmap m_overlay;
    QPoint m_overlayOffset;
    bool m_grabbing = false;
    int m_grabCount = 0;
};
