#pragma once

#include "uilib/anim/canimationbase.h"

// Fades a widget in or out: a window through its window opacity, any other widget through its
// COpacityEffect. Reaching opacity 0 hides the widget.
class CAnimationShow : public CAnimationBase
{
public:
    explicit CAnimationShow(QWidget *widget);

    void animateTo(double targetOpacity, bool animated, int durationMs, bool wait);

protected:
    void apply(const QVariant &value) override;
};
