/*
 * Drives three progress values through one shared animator. The on/off calls only choose which end
 * to move to; the animator works on the properties by name, and their setters store the value and
 * signal a real change. The properties are handed to the animator in updateStyle, which therefore
 * has to run with a theme present before moves are asked for.
 */
#include "timeline/simpletimelineanimationcontroller.h"

#include "uilib/anim/canimateionprop.h"
#include "uilib/style/cpalette.h"

#include <QtGlobal>

namespace {

constexpr int kDndActivateAnimation = 1010;
constexpr int kBlurAnimation = 1011;
constexpr int kSliderHoverAnimation = 1012;

// These must be spelled exactly like the Q_PROPERTY names in the header, since the animator is
// given nothing but the text.
const char kDndActivateProgress[] = "dndActivateProgress";
const char kBlurProgress[] = "blurProgress";
const char kSliderHoverProgress[] = "sliderHoverProgress";

// Stores the value and says whether it differs from the old one by Qt's fuzzy rule.
bool store(double &member, double value)
{
    // The fuzzy rule is relative, so next to 0 nothing but 0 counts as equal: a step from 0 to
    // 0.000001 is stored and signalled.
    if (qFuzzyCompare(member, value))
        return false;
    member = value;
    return true;
}

} // namespace

SimpleTimelineAnimationController::SimpleTimelineAnimationController(QObject *parent)
    : QObject(parent)
    , m_animator(new CAnimateionProp(this))
{
}

SimpleTimelineAnimationController::~SimpleTimelineAnimationController() = default;

void SimpleTimelineAnimationController::setDndActivateProgress(double value)
{
    if (store(m_dndActivateProgress, value))
        emit dndActivateProgressChanged(value);
}

void SimpleTimelineAnimationController::setBlurProgress(double value)
{
    if (store(m_blurProgress, value))
        emit blurProgressChanged(value);
}

void SimpleTimelineAnimationController::setSliderHoverProgress(double value)
{
    if (store(m_sliderHoverProgress, value))
        emit sliderHoverProgressChanged(value);
}

void SimpleTimelineAnimationController::setDndActive(bool on)
{
    m_animator->setPos(kDndActivateProgress, on ? CAnimateionProp::End : CAnimateionProp::Start, true);
}

void SimpleTimelineAnimationController::setBlurred(bool on)
{
    m_animator->setPos(kBlurProgress, on ? CAnimateionProp::End : CAnimateionProp::Start, true);
}

void SimpleTimelineAnimationController::updateStyle()
{
    const Cpalette *palette = Cpalette::current();
    if (!palette)
        return;
    m_animator->setAnimation(this, kDndActivateProgress, palette->animationParams(kDndActivateAnimation));
    m_animator->setAnimation(this, kBlurProgress, palette->animationParams(kBlurAnimation));
    m_animator->setAnimation(this, kSliderHoverProgress, palette->animationParams(kSliderHoverAnimation));
}
