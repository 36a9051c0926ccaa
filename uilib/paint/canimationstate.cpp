/*
 * Reads a widget's animation once and copies its values into a snapshot that no longer depends on
 * it.
 */
#include "uilib/paint/canimationstate.h"

#include "uilib/anim/canimationwidget.h"

CAnimationState CAnimationState::of(const CAnimationWidget *animation)
{
    CAnimationState state;
    // Without an animation the defaults stand: zero progress throughout, which paints the idle
    // look.
    if (!animation)
        return state;
    state.hoveredProgress = animation->hoveredProgress();
    state.pressedProgress = animation->pressedProgress();
    state.checkedProgress = animation->checkedProgress();
    state.disabledProgress = animation->disabledProgress();
    state.checked = animation->isChecked();
    state.pressed = animation->isPressed();
    state.disabled = animation->isDisabled();
    state.disabledOpacityDrop = animation->disabledOpacityDrop();
    return state;
}
