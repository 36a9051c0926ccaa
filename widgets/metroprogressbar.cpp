/*
 * Paint events drive the animation: the first busy paint notes the start time and starts a timer,
 * whose ticks request the next paints. Dot positions come from the clock and not from a count of
 * frames, so a late frame makes the dots jump ahead but not slow down. A paint with a real range
 * stops the timer, and the next busy paint begins a new sweep.
 */
#include "widgets/metroprogressbar.h"

#include <QBasicTimer>
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace {

// The timer starts on the first call and is shared by all bars, so only differences between two
// readings mean anything.
qint64 steadyNowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// Fast in, a long glide through the middle, fast out.
QEasingCurve dotEasing()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.05, 0.47), QPointF(0.05, 0.47), QPointF(0.5, 0.5));
    curve.addCubicBezierSegment(QPointF(0.95, 0.53), QPointF(0.95, 0.53), QPointF(1.0, 1.0));
    return curve;
}

} // namespace

class MetroProgressBar::Private
{
public:
    QColor dotColor = QColor(0x00, 0x78, 0xD7);
    double dotRadius = 2.0;
    int frameRate = 60;
    int sweepMs = 3000;
    int pauseMs = 500;
    int dotDelayMs = 250;
    int dotSpacing = 10;
    int dotCount = 5;
    QEasingCurve easing = dotEasing();
    QBasicTimer repaintTimer;
    Clock clock = steadyNowMs;
    qint64 startedMs = 0;
};

MetroProgressBar::MetroProgressBar(int styleType, QWidget *parent)
    : CProgressBar(styleType, parent, true)
    , d(std::make_unique<Private>())
{
    // Styled only now: the theme hands this bar its dot colour, which lives in the private part.
    applyStyle();
}

MetroProgressBar::~MetroProgressBar() = default;

void MetroProgressBar::setDotColor(const QColor &color)
{
    d->dotColor = color;
}

QColor MetroProgressBar::dotColor() const
{
    return d->dotColor;
}

void MetroProgressBar::setClock(Clock clock)
{
    // An empty function brings the steady clock back, so the clock can be called without a check.
    d->clock = clock ? std::move(clock) : Clock(steadyNowMs);
}

bool MetroProgressBar::isAnimating() const
{
    return d->repaintTimer.isActive();
}

void MetroProgressBar::paintEvent(QPaintEvent *event)
{
    if (maximum() != minimum()) {
        d->repaintTimer.stop();
        CProgressBar::paintEvent(event);
        return;
    }
    if (!d->repaintTimer.isActive()) {
        d->startedMs = d->clock();
        // Whole milliseconds: 1000 / 60 gives 16.
        d->repaintTimer.start(1000 / d->frameRate, this);
    }
    paintDots();
}

void MetroProgressBar::paintDots()
{
    // 3000 + 500 = 3500 ms; the time within the cycle starts again at 0 after that.
    const qint64 cycleMs = d->sweepMs + d->pauseMs;
    const qint64 t = (d->clock() - d->startedMs) % cycleMs;
    // Far enough outside the bar that a dot enters and leaves unseen.
    const double travelMargin = std::max<double>(d->dotSpacing * d->dotCount, d->dotRadius);
    // The time one dot travels: 3000 - 5 * 250 = 1750 ms. The last dot starts at 1000 ms and
    // arrives at 2750 ms, within the sweep. The delays together must stay below the sweep time, or
    // this is no longer positive.
    const double travelMs = d->sweepMs - d->dotCount * d->dotDelayMs;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(d->dotColor);
    for (int i = 0; i < d->dotCount; ++i) {
        // Below 0 before the dot's start and above 1 after its arrival; the easing curve clamps
        // both, so the dot waits outside the bar. At t = 2000 the last dot is at (2000 - 1000) /
        // 1750, about 0.57.
        const double progress = (t - i * d->dotDelayMs) / travelMs;
        const double eased = d->easing.valueForProgress(progress);
        // With a margin of 50 the first dot runs from -50 to width + 50, and the fifth, 40 further
        // back, from -90 to width + 10. Both ends lie outside the bar.
        const double x = -travelMargin + (width() + 2 * travelMargin) * eased - i * d->dotSpacing;
        painter.drawEllipse(QPointF(x, height() / 2.0), d->dotRadius, d->dotRadius);
    }
}

void MetroProgressBar::hideEvent(QHideEvent *event)
{
    // A hidden bar has nothing to animate; the next paint starts the sweep again.
    d->repaintTimer.stop();
    CProgressBar::hideEvent(event);
}

void MetroProgressBar::timerEvent(QTimerEvent *event)
{
    // Other timers of this widget belong to the base class.
    if (event->timerId() == d->repaintTimer.timerId()) {
        update();
        return;
    }
    CProgressBar::timerEvent(event);
}
