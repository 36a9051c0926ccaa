#include "uilib/anim/canimateionprop.h"

#include <QMetaProperty>
#include <QPropertyAnimation>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// Refers to the caller's name text without copying it. Orders by the bytes of the common length, the
// shorter name first on a tie.
struct NameKey
{
    const char *text = nullptr;
    size_t length = 0;

    explicit NameKey(const char *name)
        : text(name)
        , length(name ? strlen(name) : 0)
    {
    }

    bool operator<(const NameKey &other) const
    {
        const int order = std::memcmp(text, other.text, std::min(length, other.length));
        return order != 0 ? order < 0 : length < other.length;
    }
};

struct Entry
{
    QPropertyAnimation *animation = nullptr;
    CAnimateionProp::Pos pos = CAnimateionProp::Start;
    AnimationParams params;
};

QAbstractAnimation::Direction directionTowards(CAnimateionProp::Pos pos)
{
    return pos == CAnimateionProp::End ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
}

// Elastic, back, bounce, the curve types and the splines are not monotonic on 0..1: bisection would
// settle on an arbitrary branch, so the eased value itself is taken as the progress.
bool isBisectable(QEasingCurve::Type type)
{
    return type < QEasingCurve::InElastic || type > QEasingCurve::TCBSpline;
}

double progressYielding(const QEasingCurve &curve, double value)
{
    if (!isBisectable(curve.type()) || value < 0.0 || value > 1.0)
        return value;
    double x = value;
    double low = 0.0;
    double high = 1.0;
    for (int evaluation = 0; evaluation < 6; ++evaluation) {
        const double w = curve.valueForProgress(x);
        if (w == value)
            break;
        if (w < value)
            low = x;
        else
            high = x;
        x = (low + high) * 0.5;
    }
    return x;
}

// The eased value at the animation's current time, as QVariantAnimation computes it (a duration of 0
// stands at its end).
double easedValueNow(const QPropertyAnimation *animation)
{
    const int durationMs = animation->duration();
    const double progress = durationMs > 0 ? double(animation->currentTime()) / durationMs : 1.0;
    return animation->easingCurve().valueForProgress(progress);
}

// Qt stops an animation whose time is set to the end of its direction, even a paused one. A jump
// keeps an interrupted movement paused where it landed, so that the next movement resumes it rather
// than starting afresh (and announcing a start again); the time is set in the other direction, with
// the animation's signals held back.
void jumpTime(QPropertyAnimation *animation, int timeMs)
{
    if (animation->state() != QAbstractAnimation::Paused) {
        animation->setCurrentTime(timeMs);
        return;
    }
    const QSignalBlocker blocker(animation);
    const QAbstractAnimation::Direction direction = animation->direction();
    animation->setDirection(direction == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                     : QAbstractAnimation::Forward);
    animation->setCurrentTime(timeMs);
    animation->setDirection(direction);
}

void installTiming(QPropertyAnimation *animation, const AnimationParams &params,
                   QAbstractAnimation::Direction direction)
{
    const bool backward = direction == QAbstractAnimation::Backward;
    animation->setEasingCurve(backward ? params.backwardEasing : params.forwardEasing);
    animation->setDuration(backward ? params.backwardDuration : params.forwardDuration);
}

} // namespace

struct CAnimateionProp::Private
{
    std::map<NameKey, std::unique_ptr<Entry>> entries;

    Entry *find(const char *name) const
    {
        if (!name)
            return nullptr;
        const auto it = entries.find(NameKey(name));
        return it == entries.end() ? nullptr : it->second.get();
    }

    static void retime(Entry &entry, QAbstractAnimation::Direction newDirection)
    {
        QPropertyAnimation *animation = entry.animation;
        const double value = easedValueNow(animation);
        installTiming(animation, entry.params, newDirection);
        const double x = progressYielding(animation->easingCurve(), value);
        const int newTimeMs = int(std::lround(x * animation->duration()));
        if (newTimeMs != animation->currentTime())
            animation->setCurrentTime(newTimeMs);
    }
};

CAnimateionProp::CAnimateionProp(QObject *parent)
    : QObject(parent)
    , d(new Private)
{
}

// The animations are children and go with this object.
CAnimateionProp::~CAnimateionProp() = default;

void CAnimateionProp::setAnimation(QObject *target, const char *name, const AnimationParams &params)
{
    if (!target || !name)
        return;

    if (Entry *entry = d->find(name)) {
        if (entry->params == params)
            return;
        entry->params = params;
        installTiming(entry->animation, params,
                      entry->pos == End ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
        entry->animation->setStartValue(params.startValue);
        entry->animation->setEndValue(params.endValue);
        setPos(name, entry->pos, false);
        return;
    }

    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfProperty(name);
    if (index < 0 || !meta->property(index).isReadable())
        return;

    auto entry = std::make_unique<Entry>();
    entry->params = params;
    entry->animation = new QPropertyAnimation(target, name, this);
    installTiming(entry->animation, params, QAbstractAnimation::Forward);
    entry->animation->setDirection(QAbstractAnimation::Forward);
    entry->animation->setStartValue(params.startValue);
    entry->animation->setEndValue(params.endValue);
    Entry *raw = entry.get();
    connect(entry->animation, &QAbstractAnimation::directionChanged, this,
            [raw](QAbstractAnimation::Direction direction) { Private::retime(*raw, direction); });
    d->entries.emplace(NameKey(name), std::move(entry));
    target->setProperty(name, params.startValue);
}

void CAnimateionProp::setPos(const char *name, Pos pos, bool animated)
{
    Entry *entry = d->find(name);
    if (!entry)
        return;
    entry->pos = pos;
    QPropertyAnimation *animation = entry->animation;
    const QAbstractAnimation::Direction direction = directionTowards(pos);

    if (animation->state() == QAbstractAnimation::Running) {
        if (animated && animation->direction() == direction)
            return;
        animation->pause();
    }
    if (animation->direction() != direction)
        animation->setDirection(direction);

    const int targetTimeMs = pos == End ? animation->duration() : 0;
    // A movement of 0 ms has no time to travel, so its start and end times coincide: it still has
    // to put the value of the position on the property.
    if (animation->currentTime() == targetTimeMs && animation->duration() > 0)
        return;

    if (!animated) {
        jumpTime(animation, targetTimeMs);
        if (QObject *target = animation->targetObject())
            target->setProperty(name, pos == End ? entry->params.endValue : entry->params.startValue);
        return;
    }
    if (animation->state() == QAbstractAnimation::Paused)
        animation->resume();
    else
        animation->start();
}

CAnimateionProp::Pos CAnimateionProp::pos(const char *name) const
{
    const Entry *entry = d->find(name);
    return entry ? entry->pos : Start;
}

AnimationParams CAnimateionProp::params(const char *name) const
{
    const Entry *entry = d->find(name);
    return entry ? entry->params : AnimationParams();
}

QPropertyAnimation *CAnimateionProp::animation(const char *name) const
{
    const Entry *entry = d->find(name);
    return entry ? entry->animation : nullptr;
}

bool CAnimateionProp::contains(const char *name) const
{
    return d->find(name) != nullptr;
}

bool CAnimateionProp::isRunning(const char *name) const
{
    const Entry *entry = d->find(name);
    return entry && entry->animation->state() != QAbstractAnimation::Stopped;
}
