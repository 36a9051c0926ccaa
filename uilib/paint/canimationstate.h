#pragma once

// What a widget's state animation reports at one moment: the four progress values (0 to 1), the states
// it is moving to, and how far a disabled widget fades. Painting code reads colours and icon images
// from this snapshot, so it does not depend on how the animation runs.
struct CAnimationState
{
    double hoveredProgress = 0.0;
    double pressedProgress = 0.0;
    double checkedProgress = 0.0;
    double disabledProgress = 0.0;
    bool checked = false;
    bool pressed = false;
    bool disabled = false;
    // The palette's opacity 0: how much of its alpha a fully disabled widget loses.
    double disabledOpacityDrop = 0.6;

    // The fade of the disabled look, 1 for an enabled widget.
    double inactiveOpacity() const { return 1.0 - disabledProgress * disabledOpacityDrop; }
};
