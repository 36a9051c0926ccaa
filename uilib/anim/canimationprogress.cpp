/*
 * Runs one named track of CAnimateionProp on its own progress property: setPos() hands the target
 * to the animator, whose property animation writes each frame through setProgress(), which stores
 * it and emits progressChanged.
 */
#include "uilib/anim/canimationprogress.h"

#include "uilib/anim/fuzzy.h"

#include <QPropertyAnimation>

CAnimationProgress::CAnimationProgress(QObject *parent, const AnimationParams &params)
    : QObject(parent)
    , m_animator(new CAnimateionProp(this))
{
    m_animator->setAnimation(this, kProgress, params);
    QPropertyAnimation *animation = m_animator->animation(kProgress);
    // Without an animation object nothing is connected, so started and finished are not emitted.
    if (!animation)
        return;
    connect(animation, &QAbstractAnimation::finished, this, [this] { Q_EMIT finished(pos()); });
    connect(animation, &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State newState, QAbstractAnimation::State oldState) {
                if (oldState == QAbstractAnimation::Stopped && newState == QAbstractAnimation::Running)
                    Q_EMIT started(pos());
            });
}

CAnimationProgress::~CAnimationProgress() = default;

void CAnimationProgress::setPos(CAnimateionProp::Pos pos, bool animated)
{
    m_animator->setPos(kProgress, pos, animated);
}

CAnimateionProp::Pos CAnimationProgress::pos() const
{
    return m_animator->pos(kProgress);
}

bool CAnimationProgress::isRunning() const
{
    return m_animator->isRunning(kProgress);
}

void CAnimationProgress::setParams(const AnimationParams &params)
{
    m_animator->setAnimation(this, kProgress, params);
}

void CAnimationProgress::setProgress(double progress)
{
    // A step too small for the fuzzy comparison is not stored either, so m_progress keeps the last
    // value that was announced.
    if (animfuzzy::equal(m_progress, progress))
        return;
    m_progress = progress;
    Q_EMIT progressChanged(progress);
}
