#pragma once

#include "titles/textanimation.h"

// One animation of a title with the text range it acts on.
struct TextAnimationRecord
{
    int rangeStart = 0;
    int rangeLength = 0;
    TextAnimation animation;
};
