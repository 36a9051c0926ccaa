#pragma once

#include "uilib/paint/cstatecolors.h"
#include "uilib/scroll/cscrollbar.h"

#include <QMargins>

class CAnimationWidget;
class QTimer;

// A thin overlay bar laid over the edge of a scroll area's contents. It widens 100 ms after the mouse
// came to rest on it and narrows again 500 ms after the mouse left (not while a button holds it), and
// it disappears while nothing can scroll. In reserve mode it keeps room for itself in the margins of a
// QScrollArea's content widget, so the content never lies under it.
class CAnimationScrollBar : public CScrollBar
{
    Q_OBJECT

public:
    enum ReserveMode { NoReserve = 0, ReserveMargin = 1 };

    static constexpr int kShowDelayMs = 100;
    static constexpr int kHideDelayMs = 500;

    CAnimationScrollBar(int styleType, QAbstractScrollArea *area, int reserveMode, Qt::Orientation orientation,
                        QWidget *parent = nullptr, bool skipStyle = false);
    ~CAnimationScrollBar() override;

    void setExpandOnHover(bool expand);
    void setGrooveColor(const QColor &color);
    void setMargins(const QMargins &margins);
    void setBarWidth(int width);
    void setHandleColors(const CStateColors &colors);
    void setCornerRadius(int radius);

    bool expandOnHover() const;
    QColor grooveColor() const;
    QMargins barMargins() const;
    int barWidth() const;
    CStateColors handleColors() const;
    int cornerRadius() const;

    // The widening: its hovered progress runs from 0 (thin) to 1 (wide); its disabled fade hides the bar.
    CAnimationWidget *expansionAnimation() const;
    CAnimationWidget *handleAnimation() const;
    QTimer *showTimer() const;
    QTimer *hideTimer() const;
    bool isHovered() const;
    bool isPressedByMouse() const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Private;
    Private *d;
};

// Gives a scroll area overlay bars of the style type, unless it already has a library scroll bar:
// a vertical one unless its vertical policy is always-off, then a horizontal one likewise.
void installAnimationScrollBars(int styleType, QAbstractScrollArea *area, int reserveMode);
