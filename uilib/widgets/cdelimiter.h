#pragma once

#include "uilib/style/cdrawable.h"

#include <QColor>
#include <QWidget>

class CAnimationInactive;
class CPaintContext;

// A separator line; its width and position snap to whole device pixels so it stays crisp at
// fractional scaling.
class CDelimiter : public QWidget, public CDrawable
{
    Q_OBJECT

public:
    CDelimiter(int styleType, Qt::Orientation orientation, QWidget *parent = nullptr);
    ~CDelimiter() override;

    void setColor(const QColor &color);
    void setLineWidth(int width);
    void setLineOffset(int offset);
    void setOrientation(Qt::Orientation orientation);
    QColor color() const { return m_color; }
    Qt::Orientation orientation() const { return m_orientation; }
    CAnimationInactive *stateAnimation() const { return m_animation; }

    // Paints the line into a context, which gives the device pixel ratio the line snaps to.
    void paint(CPaintContext &context);

    QSize sizeHint() const override;
    void applyStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    int m_thickness = 1;
    int m_lineWidth = 1;
    int m_lineOffset = 0;
    Qt::Orientation m_orientation = Qt::Horizontal;
    CAnimationInactive *m_animation = nullptr;
};
