#pragma once

#include "uilib/anim/canimationbase.h"

#include <QRect>

// Moves and resizes a widget (sliding and resizing windows, the slider handle). Along an axis whose
// size policy is Fixed the widget gets the animated extent as its fixed size, so layouts follow.
class CAnimationGeom : public CAnimationBase
{
public:
    explicit CAnimationGeom(QWidget *widget);

    void animateTo(const QRect &target, bool animated, int durationMs, bool wait);

protected:
    void apply(const QVariant &value) override;
};
