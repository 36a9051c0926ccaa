/*
 * Fades a widget by one progress value that drives both its opacity and its visibility.
 * CAnimationShow2::setVisible() sends the animator to End or Start; a progress change reaches
 * follow(), which sets the opacity and then shows or hides the widget. In the other direction, an
 * event filter resets the progress when code hides the widget directly. While a movement runs,
 * COpacityEffect paints from a cached picture.
 */
#include "uilib/anim/canimationshow2.h"

#include "uilib/anim/copacityeffect.h"
#include "uilib/anim/fuzzy.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {
// A show starts here rather than at 0, so that the widget is made visible at once while the fade runs.
constexpr double kFirstVisibleProgress = 0.001;
} // namespace

CAnimationShow2::VisibilityAnimator::VisibilityAnimator(QWidget *widget)
    : CAnimationProgress(widget, defaultParams())
    , m_widget(widget)
{
    if (widget)
        widget->installEventFilter(this);
    // Done before the connection below, so adopting the state of an already opaque widget does not
    // run follow() and touch its visibility.
    if (animfuzzy::equal(currentOpacity(), 1.0))
        jumpToEnd();
    connect(this, &CAnimationProgress::progressChanged, this, [this](double progress) { follow(progress); });
}

CAnimationShow2::VisibilityAnimator::~VisibilityAnimator() = default;

AnimationParams CAnimationShow2::VisibilityAnimator::defaultParams()
{
    return {QEasingCurve::OutCubic, 250, QEasingCurve::InCubic, 250, 0.0, 1.0};
}

// Also prepares the widget: a child without an effect gets a COpacityEffect here, set to 1 or 0 by
// its own visibility. A result outside 0 to 1, or NaN, counts as 1.
double CAnimationShow2::VisibilityAnimator::currentOpacity() const
{
    QWidget *w = m_widget;
    if (!w)
        return 1.0;
    double opacity = 1.0;
    if (w->isWindow()) {
        opacity = w->windowOpacity();
    } else if (COpacityEffect *effect = COpacityEffect::of(w)) {
        opacity = effect->opacity();
    } else if (w->graphicsEffect()) {
        opacity = 1.0;
    } else {
        opacity = w->isVisibleTo(w->parentWidget()) ? 1.0 : 0.0;
        (new COpacityEffect(w))->setOpacity(opacity);
    }
    return opacity >= 0.0 && opacity <= 1.0 ? opacity : 1.0;
}

void CAnimationShow2::VisibilityAnimator::setOpacity(double opacity)
{
    QWidget *w = m_widget;
    if (!w)
        return;
    if (w->isWindow())
        w->setWindowOpacity(opacity);
    else if (COpacityEffect *effect = COpacityEffect::of(w))
        effect->setOpacity(opacity);
    else if (!w->graphicsEffect())
        (new COpacityEffect(w))->setOpacity(opacity);
}

void CAnimationShow2::VisibilityAnimator::follow(double progress)
{
    QWidget *w = m_widget;
    if (!w)
        return;
    const double opacity = std::clamp(progress, 0.0, 1.0);
    setOpacity(opacity);
    if (animfuzzy::isZero(opacity)) {
        // Progress 0 while running towards the end is the first frame of a show.
        w->setVisible(isRunning() && pos() == CAnimateionProp::End);
    } else if (!w->isVisibleTo(w->parentWidget())) {
        w->setVisible(true);
    }
}

// HideToParent also arrives when follow() itself hides the widget; the progress is then already 0,
// so setProgress() ignores the jump.
bool CAnimationShow2::VisibilityAnimator::eventFilter(QObject *watched, QEvent *event)
{
    // Hidden by code: the next show must fade in from nothing.
    if (watched == m_widget && event->type() == QEvent::HideToParent)
        jumpToStart();
    return CAnimationProgress::eventFilter(watched, event);
}

CAnimationShow2::CAnimationShow2(QWidget *widget)
    : m_widget(widget)
{
}

CAnimationShow2::~CAnimationShow2()
{
    // The animator is a child of the widget: if the widget went first, the QPointer is null.
    // Otherwise it must go now, because its finished handler uses this object.
    delete m_animator.data();
}

void CAnimationShow2::ensureAnimator()
{
    if (m_animator || !m_widget)
        return;
    m_animator = new VisibilityAnimator(m_widget);
    QWidget *w = m_widget;
    QObject::connect(m_animator.data(), &CAnimationProgress::started, m_animator.data(), [w] {
        if (COpacityEffect *effect = COpacityEffect::of(w))
            effect->beginCaching();
    });
    QObject::connect(m_animator.data(), &CAnimationProgress::finished, m_animator.data(),
                     [this, w](CAnimateionProp::Pos reached) {
                         if (COpacityEffect *effect = COpacityEffect::of(w))
                             effect->endCaching();
                         if (reached == CAnimateionProp::End)
                             showAnimationFinished();
                     });
}

void CAnimationShow2::setVisible(bool visible, bool animated)
{
    if (animated)
        ensureAnimator();
    // Once an animator exists, unanimated changes go through it as well, which keeps its progress
    // in step with the visibility.
    if (!m_animator) {
        if (m_widget)
            m_widget->setVisible(visible);
        return;
    }
    const CAnimateionProp::Pos target = visible ? CAnimateionProp::End : CAnimateionProp::Start;
    if (!animated) {
        m_animator->setPos(target, false);
        return;
    }
    m_animator->moveTo(target);
    // moveTo() may leave the progress at 0 for now, which emits no change and leaves the widget
    // hidden. Setting 0.001 makes follow() show it at that opacity right away.
    if (visible && m_widget && !m_widget->isVisibleTo(m_widget->parentWidget()))
        m_animator->setProgress(kFirstVisibleProgress);
}

void CAnimationShow2::setShowAnimation(const AnimationParams &params)
{
    ensureAnimator();
    if (m_animator)
        m_animator->setParams(params);
}
