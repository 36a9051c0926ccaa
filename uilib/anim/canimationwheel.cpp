/*
 * Spreads wheel turns over time. The event filter takes the wheel event from the viewport, and
 * onWheel() scales its delta, queues it as a Movement and starts the timer. A tick() adds up one
 * or more passes over the queued movements, drops the finished ones and lets send() deliver the
 * sum to a scroll bar as a new wheel event; the timer stops when the queue is empty. Queued
 * movements share totalSteps and the position, modifiers and direction of the latest event.
 */
#include "uilib/anim/canimationwheel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <list>

namespace {

// A tick more than this late means the event loop was busy: the following ticks catch up with
// several passes each.
constexpr qint64 kLateTickMs = 32;
constexpr int kMaxLateUnits = 16;
constexpr qint64 kAccelerationWindowMs = 500;
constexpr double kEventsForFullAcceleration = 15.0;

// Counts from its first call, which returns about 0; only differences between readings are used.
qint64 steadyNowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

// One queued wheel turn. delta stays the full scaled distance; only stepsLeft counts down, from
// totalSteps to 0.
struct Movement
{
    double delta = 0.0;
    int stepsLeft = 0;
};

} // namespace

class CAnimationWheel::Private : public QObject
{
public:
    QObject *viewport = nullptr;
    QPointer<QScrollBar> horizontalBar;
    QPointer<QScrollBar> verticalBar;
    std::unique_ptr<QWheelEvent> lastEvent;
    QTimer stepTimer;
    bool tickClockValid = false;
    qint64 lastTickMs = 0;
    int passesPerTick = 1;
    int updatesPerSecond = 120;
    int durationMs = 200;
    bool orientationSwapped = false;
    double acceleration = 2.5;
    double stepFactor = 1.0;
    int totalSteps = 24;
    std::list<Movement> queue;
    std::list<qint64> recentWheelTimesMs;
    Clock clock = steadyNowMs;

    void onWheel(QWheelEvent *event);
    void tick();
    double passContribution(Movement &movement) const;
    void send(double sum);
};

namespace {

Qt::Orientation orientationOf(const QWheelEvent &event)
{
    const QPoint angle = event.angleDelta();
    return std::abs(angle.x()) > std::abs(angle.y()) ? Qt::Horizontal : Qt::Vertical;
}

int deltaOf(const QWheelEvent &event)
{
    return orientationOf(event) == Qt::Horizontal ? event.angleDelta().x() : event.angleDelta().y();
}

bool canScroll(const QScrollBar *bar)
{
    return bar && bar->maximum() >= 1;
}

} // namespace

void CAnimationWheel::Private::onWheel(QWheelEvent *event)
{
    const qint64 nowMs = clock();
    recentWheelTimesMs.push_back(nowMs);
    while (!recentWheelTimesMs.empty() && nowMs - recentWheelTimesMs.front() > kAccelerationWindowMs)
        recentWheelTimesMs.pop_front();
    const double ratio = std::min(recentWheelTimesMs.size() / kEventsForFullAcceleration, 1.0);

    // The event ends with its delivery while later ticks still need its position, buttons and
    // modifiers, hence the copy.
    lastEvent = std::make_unique<QWheelEvent>(event->position(), event->globalPosition(), event->pixelDelta(),
                                              event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                                              event->inverted(), event->source());
    totalSteps = durationMs * updatesPerSecond / 1000;

    // The current event is in the time list too, so ratio is at least 1/15. With a step factor of
    // 1/3, a single notch of 120 gives 40 + 2.5 * 40 / 15, about 46.7; with 15 events in the
    // window it gives 40 + 2.5 * 40 = 140.
    double delta = deltaOf(*event) * stepFactor;
    delta += acceleration * delta * ratio;

    // A new run has no previous tick, so the idle time before it must not count as lateness.
    if (queue.empty()) {
        tickClockValid = false;
        passesPerTick = 1;
    }
    queue.push_back({delta, totalSteps});
    stepTimer.start(1000 / updatesPerSecond);
    event->accept();
}

// Raised cosine whose shares add up to the whole delta. With 24 steps m is 12: the first pass has
// x = 12 and gives 0, the pass at stepsLeft 12 has x = 0 and gives the peak of 1/12 of delta. A
// movement with no steps left has x = 12 again, so surplus passes add nothing.
double CAnimationWheel::Private::passContribution(Movement &movement) const
{
    const int m = totalSteps / 2;
    double contribution = 0.0;
    if (m > 0) {
        const int x = std::abs(totalSteps - movement.stepsLeft - m);
        contribution = (std::cos(x * M_PI / m) + 1.0) / (2.0 * m) * movement.delta;
    }
    if (movement.stepsLeft > 0)
        --movement.stepsLeft;
    return contribution;
}

void CAnimationWheel::Private::tick()
{
    if (!lastEvent) {
        queue.clear();
        stepTimer.stop();
        return;
    }

    const qint64 nowMs = clock();
    if (!tickClockValid) {
        passesPerTick = 1;
    } else if (nowMs - lastTickMs > kLateTickMs) {
        // A gap of 100 ms gives 100 / 32 = 3 units and 3 * 4 * 1 = 12 passes. That number stays
        // for the rest of the run, and a further late tick multiplies it again, up to totalSteps.
        const qint64 lateUnits = std::min<qint64>((nowMs - lastTickMs) / kLateTickMs, kMaxLateUnits);
        // No movement has more steps left than a full run: passes beyond that would add nothing.
        passesPerTick = int(std::min<qint64>(lateUnits * 4 * passesPerTick, std::max(totalSteps, 1)));
    }

    double sum = 0.0;
    for (int pass = 0; pass < passesPerTick; ++pass) {
        for (Movement &movement : queue)
            sum += passContribution(movement);
    }
    // Looking at the front is enough: movements are queued in order with equal step counts, so the
    // oldest ends first.
    while (!queue.empty() && queue.front().stepsLeft == 0)
        queue.pop_front();

    send(sum);

    if (queue.empty()) {
        stepTimer.stop();
        tickClockValid = false;
    } else {
        // Read again after send(), so the time the scroll bar took to react is not counted as
        // lateness.
        lastTickMs = clock();
        tickClockValid = true;
    }
}

void CAnimationWheel::Private::send(double sum)
{
    Qt::Orientation orientation = orientationOf(*lastEvent);
    if (orientationSwapped)
        orientation = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;

    // If the wanted bar has no range the other one is used, and orientation changes with it so
    // that the delta lies on that bar's axis.
    QScrollBar *bar = nullptr;
    if (orientation == Qt::Horizontal) {
        if (canScroll(horizontalBar)) {
            bar = horizontalBar;
        } else if (canScroll(verticalBar)) {
            bar = verticalBar;
            orientation = Qt::Vertical;
        }
    } else {
        if (canScroll(verticalBar)) {
            bar = verticalBar;
        } else if (canScroll(horizontalBar)) {
            bar = horizontalBar;
            orientation = Qt::Horizontal;
        }
    }
    if (!bar)
        return;

    // The fraction is not carried to the next tick: the deltas of a run add up to about the movement.
    const int delta = int(std::lround(sum));
    const QPoint angle = orientation == Qt::Horizontal ? QPoint(delta, 0) : QPoint(0, delta);
    QWheelEvent step(lastEvent->position(), lastEvent->globalPosition(), QPoint(), angle, lastEvent->buttons(),
                     lastEvent->modifiers(), Qt::NoScrollPhase, false);
    // Sent to the bar because the viewport's event filter would queue it as another wheel turn.
    QCoreApplication::sendEvent(bar, &step);
}

CAnimationWheel::CAnimationWheel(QAbstractScrollArea *area)
    : CAnimationWheel(area->viewport(), area->horizontalScrollBar(), area->verticalScrollBar())
{
}

CAnimationWheel::CAnimationWheel(QWidget *viewport, QScrollBar *horizontalBar, QScrollBar *verticalBar)
    : QObject(viewport)
    , d(new Private)
{
    d->viewport = viewport;
    d->horizontalBar = horizontalBar;
    d->verticalBar = verticalBar;
    const int lines = QApplication::wheelScrollLines();
    d->stepFactor = lines != 0 ? 1.0 / lines : 1.0;
    d->totalSteps = d->durationMs * d->updatesPerSecond / 1000;
    QObject::connect(&d->stepTimer, &QTimer::timeout, d.get(), [this] { d->tick(); });
    if (viewport)
        viewport->installEventFilter(this);
}

CAnimationWheel::~CAnimationWheel()
{
    if (d->stepTimer.isActive()) {
        d->stepTimer.stop();
        d->queue.clear();
    }
}

void CAnimationWheel::setOrientationSwapped(bool swapped)
{
    d->orientationSwapped = swapped;
}

void CAnimationWheel::setStepFactor(double factor)
{
    d->stepFactor = factor;
}

void CAnimationWheel::setClock(Clock clock)
{
    d->clock = clock ? std::move(clock) : Clock(steadyNowMs);
}

void CAnimationWheel::tick()
{
    d->tick();
}

bool CAnimationWheel::isScrolling() const
{
    return d->stepTimer.isActive();
}

bool CAnimationWheel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != d->viewport || event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    d->onWheel(static_cast<QWheelEvent *>(event));
    return true;
}
