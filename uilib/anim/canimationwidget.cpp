/*
 * Keeps three on/off states, each with a progress value that follows it. A state setter goes
 * through moveState(), which flips the flag and sends the animator to End or Start; the animator
 * then writes the progress property, whose setter stores the value with storeProgress() of the
 * base class. At tracking level 2 the event filter calls state setters from focus and mouse
 * events. applyStyle() fetches the curves again from the current theme.
 */
#include "uilib/anim/canimationwidget.h"

#include "uilib/anim/animationtheme.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/fuzzy.h"

#include <QEvent>
#include <QWidget>

namespace {
// These strings must equal the names in the Q_PROPERTY lines, or the animator has no property to
// write.
constexpr const char *kHoveredProgress = "hoveredProgress";
constexpr const char *kPressedProgress = "pressedProgress";
constexpr const char *kCheckedProgress = "checkedProgress";
} // namespace

CAnimationWidget::CAnimationWidget(int trackingLevel, QObject *parent)
    : CAnimationInactive(trackingLevel, parent)
{
    // applyStyle() uses the same preset numbers, 1 for hover, 2 for press and 3 for checked; both
    // places must agree.
    animator()->setAnimation(this, kHoveredProgress, animationtheme::params(1));
    animator()->setAnimation(this, kPressedProgress, animationtheme::params(2));
    animator()->setAnimation(this, kCheckedProgress, animationtheme::params(3));
}

CAnimationWidget::~CAnimationWidget() = default;

void CAnimationWidget::moveState(bool &state, bool value, const char *property, bool animated)
{
    // A repeated value leaves a running movement alone, even when animated is false.
    if (state == value)
        return;
    state = value;
    animator()->setPos(property, value ? CAnimateionProp::End : CAnimateionProp::Start, animated);
}

void CAnimationWidget::setHovered(bool hovered, bool animated)
{
    moveState(m_hovered, hovered, kHoveredProgress, animated);
}

void CAnimationWidget::setPressed(bool pressed, bool animated)
{
    moveState(m_pressed, pressed, kPressedProgress, animated);
}

void CAnimationWidget::setChecked(bool checked, bool animated)
{
    moveState(m_checked, checked, kCheckedProgress, animated);
}

void CAnimationWidget::setHoveredProgress(double value)
{
    if (storeProgress(m_hoveredProgress, value))
        Q_EMIT hoveredProgressChanged(value);
}

void CAnimationWidget::setPressedProgress(double value)
{
    if (storeProgress(m_pressedProgress, value))
        Q_EMIT pressedProgressChanged(value);
}

void CAnimationWidget::setCheckedProgress(double value)
{
    if (storeProgress(m_checkedProgress, value))
        Q_EMIT checkedProgressChanged(value);
}

// Tests the progress and not the flag, so it stays true while the hover look fades out after the
// pointer has left.
bool CAnimationWidget::hasHoverProgress() const
{
    return !animfuzzy::isZero(m_hoveredProgress);
}

bool CAnimationWidget::hasPressedProgress() const
{
    return !animfuzzy::isZero(m_pressedProgress);
}

void CAnimationWidget::setHoveredAnimation(const AnimationParams &params)
{
    // Makes applyStyle() skip this curve from now on; the class has no way to clear it.
    m_hoveredAnimationCustomised = true;
    animator()->setAnimation(this, kHoveredProgress, params);
}

void CAnimationWidget::setCheckedAnimation(const AnimationParams &params)
{
    m_checkedAnimationCustomised = true;
    animator()->setAnimation(this, kCheckedProgress, params);
}

void CAnimationWidget::applyStyle()
{
    CAnimationInactive::applyStyle();
    if (!m_hoveredAnimationCustomised)
        animator()->setAnimation(this, kHoveredProgress, animationtheme::params(1));
    animator()->setAnimation(this, kPressedProgress, animationtheme::params(2));
    if (!m_checkedAnimationCustomised)
        animator()->setAnimation(this, kCheckedProgress, animationtheme::params(3));
}

bool CAnimationWidget::eventFilter(QObject *watched, QEvent *event)
{
    QWidget *w = widget();
    if (watched == w && trackingLevel() == 2) {
        switch (event->type()) {
        case QEvent::FocusIn:
            setChecked(true, true);
            break;
        case QEvent::FocusOut:
            setChecked(false, true);
            break;
        case QEvent::Enter:
            // A disabled widget never shows hover.
            setHovered(w->isEnabled(), true);
            break;
        case QEvent::Leave:
            setHovered(false, true);
            break;
        default:
            break;
        }
    }
    // The base class still sees the events handled above, and its answer decides whether an event
    // goes on.
    return CAnimationInactive::eventFilter(watched, event);
}
