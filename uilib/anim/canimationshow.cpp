/*
 * Turns an opacity target into a run of the base class: animateTo() works out the opacity the
 * widget has now and passes both ends to run(), and apply() puts a value on the widget.
 */
#include "uilib/anim/canimationshow.h"

#include "uilib/anim/copacityeffect.h"
#include "uilib/anim/fuzzy.h"

#include <QWidget>

CAnimationShow::CAnimationShow(QWidget *widget)
    : CAnimationBase(widget)
{
}

void CAnimationShow::animateTo(double targetOpacity, bool animated, int durationMs, bool wait)
{
    setNextDurationMs(durationMs);
    QWidget *w = widget();
    if (!w)
        return;

    // Starting value for a child widget without any effect: 1 if visible, 0 if hidden. The new
    // COpacityEffect gets it too, so the first frame does not jump.
    double current = w->isVisible() ? 1.0 : 0.0;
    if (w->isWindow()) {
        current = w->windowOpacity();
    } else if (COpacityEffect *effect = COpacityEffect::of(w)) {
        current = effect->opacity();
    } else if (w->graphicsEffect()) {
        // A foreign effect cannot carry the fade: the end state is put on the widget at once.
        animated = false;
    } else {
        (new COpacityEffect(w))->setOpacity(current);
    }
    run(current, targetOpacity, animated, wait);
}

void CAnimationShow::apply(const QVariant &value)
{
    QWidget *w = widget();
    if (!w)
        return;
    const double opacity = value.toDouble();
    if (w->isWindow()) {
        w->setWindowOpacity(opacity);
    } else if (COpacityEffect *effect = COpacityEffect::of(w)) {
        effect->setOpacity(opacity);
    } else if (!w->graphicsEffect()) {
        (new COpacityEffect(w))->setOpacity(opacity);
    }
    // Under a foreign effect the value is ignored, and only this step changes anything.
    if (animfuzzy::isZero(opacity))
        w->setVisible(false);
}
