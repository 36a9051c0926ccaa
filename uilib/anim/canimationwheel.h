#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

// Smooth wheel scrolling for a scroll area: every notch is spread over a short cosine-shaped run of
// small steps (24 steps of 8 ms), fast series of notches scroll up to 3.5 times as far per notch, and
// the steps reach the area's scroll bars as ordinary wheel events, so each bar keeps its own notion of
// how far a wheel delta scrolls. The view itself never sees the original wheel event.
//
// A child of the viewport it watches.
class CAnimationWheel : public QObject
{
public:
    // Milliseconds from a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit CAnimationWheel(QAbstractScrollArea *area);
    CAnimationWheel(QWidget *viewport, QScrollBar *horizontalBar, QScrollBar *verticalBar);
    ~CAnimationWheel() override;

    // A vertical wheel scrolls horizontally and a horizontal one vertically (horizontal strips).
    void setOrientationSwapped(bool swapped);
    // Factor applied to every wheel delta; 1 / wheel scroll lines by default.
    void setStepFactor(double factor);

    // Replaces the time source (tests drive it by hand). The default is a steady clock.
    void setClock(Clock clock);
    // One step of the spreading; the step timer calls it every 8 ms while steps are queued.
    void tick();
    bool isScrolling() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
