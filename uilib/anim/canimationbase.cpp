/*
 * Runs a single eased movement on a widget and hands each intermediate value to the subclass
 * through apply(). A subclass sets the duration first and then calls run(), which either starts
 * the animation, applies the target at once or does nothing. The finished() signal is forwarded
 * from the animation, so the paths that start none do not emit it.
 */
#include "uilib/anim/canimationbase.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QVariantAnimation>
#include <QWidget>

struct CAnimationBase::Private
{
    QWidget *widget = nullptr;
    QVariantAnimation *animation = nullptr;
    int nextDurationMs = 0;
};

CAnimationBase::CAnimationBase(QWidget *widget)
    : QObject(widget)
    , d(new Private)
{
    d->widget = widget;
    d->animation = new QVariantAnimation(this);
    d->animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(d->animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { apply(value); });
    connect(d->animation, &QAbstractAnimation::finished, this, &CAnimationBase::finished);
}

CAnimationBase::~CAnimationBase() = default;

QWidget *CAnimationBase::widget() const
{
    return d->widget;
}

QVariantAnimation *CAnimationBase::animation() const
{
    return d->animation;
}

void CAnimationBase::setNextDurationMs(int durationMs)
{
    d->nextDurationMs = durationMs;
}

bool CAnimationBase::isRunning() const
{
    return d->animation->state() == QAbstractAnimation::Running;
}

void CAnimationBase::stop()
{
    d->animation->stop();
}

void CAnimationBase::run(const QVariant &start, const QVariant &end, bool animated, bool wait)
{
    QVariantAnimation *animation = d->animation;
    // Nothing to travel: a movement still under way towards another target is dropped, and apply()
    // is not called.
    if (start == end) {
        if (isRunning())
            animation->stop();
        return;
    }

    // A hidden widget has no movement to show, so it takes the target in one step and a waiting
    // caller returns immediately.
    if (!d->widget || !d->widget->isVisible() || !animated) {
        if (isRunning())
            animation->stop();
        apply(end);
        return;
    }

    if (isRunning()) {
        // The new movement takes the time the old one had left, so a retarget does not slow down.
        const int remainingMs = animation->duration() - animation->currentTime();
        // For example, a 200 ms run retargeted at 150 ms gives the new one 50 ms; the duration set
        // by setNextDurationMs() is not used here.
        animation->stop();
        animation->setStartValue(start);
        animation->setCurrentTime(0);
        animation->setDuration(remainingMs);
    } else {
        animation->setStartValue(start);
        animation->setCurrentTime(0);
        animation->setDuration(d->nextDurationMs);
    }
    animation->setEndValue(end);
    animation->start();

    // Timers and paint events are still delivered while waiting, so other code may run before this
    // returns. A stop() from there ends the loop, whereas a paused animation keeps it waiting.
    if (wait) {
        while (animation->state() != QAbstractAnimation::Stopped)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}
