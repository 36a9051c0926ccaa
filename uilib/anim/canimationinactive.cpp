/*
 * Fades a widget between its enabled and disabled look by animating a progress value from which
 * the opacity is computed. An event filter on the widget notices enabled changes and passes them
 * to setDisabled(), which sends the animator towards one end; each progress step is stored,
 * repaints the widget and is announced. Curve and opacity drop follow the theme until they are
 * customised.
 */
#include "uilib/anim/canimationinactive.h"

#include "uilib/anim/animationtheme.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/fuzzy.h"

#include <QEvent>
#include <QWidget>

namespace {
constexpr const char *kDisabledProgress = "disabledProgress";
}

CAnimationInactive::CAnimationInactive(int trackingLevel, QObject *parent)
    : QObject(parent)
    , m_trackingLevel(trackingLevel)
    , m_animator(new CAnimateionProp(this))
{
    m_opacityDrop = animationtheme::opacity(0);
    m_animator->setAnimation(this, kDisabledProgress, animationtheme::params(0));
}

CAnimationInactive::~CAnimationInactive() = default;

void CAnimationInactive::setWidget(QWidget *widget)
{
    // The old widget must lose the filter first, or its events would keep arriving here.
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = widget;
    // At tracking level 0 the widget is repainted but its enabled state is not followed.
    if (!widget || m_trackingLevel == 0)
        return;
    widget->installEventFilter(this);
    // A widget not yet visible takes its state without a fade, so it does not appear half way
    // through one.
    setDisabled(!widget->isEnabled(), widget->isVisible());
}

void CAnimationInactive::setDisabled(bool disabled, bool animated)
{
    // A repeated state returns early, leaving a fade in progress untouched.
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    m_animator->setPos(kDisabledProgress, disabled ? CAnimateionProp::End : CAnimateionProp::Start, animated);
}

void CAnimationInactive::setDisabledProgress(double progress)
{
    if (storeProgress(m_disabledProgress, progress))
        Q_EMIT disabledProgressChanged(progress);
}

bool CAnimationInactive::storeProgress(double &field, double value)
{
    // Steps too small to matter cause neither a repaint nor, through the return value, a signal.
    if (animfuzzy::equal(field, value))
        return false;
    field = value;
    repaintWidget();
    return true;
}

void CAnimationInactive::repaintWidget()
{
    if (m_widget)
        m_widget->update();
}

bool CAnimationInactive::hasDisabledProgress() const
{
    return !animfuzzy::isZero(m_disabledProgress);
}

double CAnimationInactive::opacity() const
{
    // With a drop of 0.6, half progress gives 1 - 0.5 * 0.6 = 0.7 and full progress 0.4.
    return 1.0 - m_disabledProgress * m_opacityDrop;
}

void CAnimationInactive::setDisabledAnimation(const AnimationParams &params)
{
    // From here on applyStyle() leaves these parameters alone.
    m_disabledAnimationCustomised = true;
    m_animator->setAnimation(this, kDisabledProgress, params);
}

void CAnimationInactive::setDisabledOpacityDrop(double drop)
{
    m_opacityDrop = drop;
    m_opacityDropCustomised = true;
}

void CAnimationInactive::applyStyle()
{
    if (!m_opacityDropCustomised)
        m_opacityDrop = animationtheme::opacity(0);
    // Unchanged parameters are ignored by the animator; changed ones end a running fade at its
    // target.
    if (!m_disabledAnimationCustomised)
        m_animator->setAnimation(this, kDisabledProgress, animationtheme::params(0));
}

bool CAnimationInactive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && m_trackingLevel != 0 && event->type() == QEvent::EnabledChange)
        setDisabled(!m_widget->isEnabled(), m_widget->isVisible());
    // The event is only observed, so the widget still handles it itself.
    return QObject::eventFilter(watched, event);
}
