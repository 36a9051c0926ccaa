/*
 * Mixes, layers and measures colours, and writes them into widget palettes. The pieces meet in
 * stateColor: it blends the idle colour towards the checked one, lays the hover and press overlay
 * on that through compositeColor, then applies the disabled look. blendColors clamps the fraction
 * and settles the end points before a helper does the channel arithmetic. The palette writers
 * converge on setRolePalette, which compares before it writes.
 */
#include "uilib/paint/colorfunctions.h"

#include "uilib/paint/canimationstate.h"
#include "uilib/paint/cstatecolors.h"

#include <QAbstractSpinBox>
#include <QBrush>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

bool isZero(double value)
{
    return std::abs(value) <= 1e-12;
}

bool isOne(double t)
{
    return std::abs(t - 1.0) * 1e12 <= std::min(std::abs(t), 1.0);
}

// The cast drops the fraction: halfway from 0 to 255 is 127, not 128.
int blendChannelLinear(int from, int to, double t)
{
    return static_cast<int>(from + (to - from) * t);
}

// Halfway between 0 and 1 this gives the square root of 0.5, about 0.71, where a straight line
// gives 0.5.
double blendChannelSquareRoot(double from, double to, double t)
{
    return std::sqrt((1.0 - t) * from * from + t * to * to);
}

QColor blendLinear(const QColor &from, const QColor &to, double t)
{
    return QColor(blendChannelLinear(from.red(), to.red(), t), blendChannelLinear(from.green(), to.green(), t),
                  blendChannelLinear(from.blue(), to.blue(), t), blendChannelLinear(from.alpha(), to.alpha(), t));
}

QColor blendSquareRoot(const QColor &from, const QColor &to, double t)
{
    if (from.alpha() > 0 && to.alpha() > 0) {
        return QColor::fromRgbF(blendChannelSquareRoot(from.redF(), to.redF(), t),
                                blendChannelSquareRoot(from.greenF(), to.greenF(), t),
                                blendChannelSquareRoot(from.blueF(), to.blueF(), t),
                                (1.0 - t) * from.alphaF() + t * to.alphaF());
    }
    if (from.alpha() == 0 && to.alpha() == 0)
        return to;
    // Fading in from, or out to, nothing: the visible colour stays, only its alpha moves.
    QColor result = from.alpha() == 0 ? to : from;
    result.setAlpha(blendChannelLinear(from.alpha(), to.alpha(), t));
    return result;
}

void setRolePalette(QWidget *widget, QPalette::ColorRole role, const QBrush &active, const QBrush &disabled)
{
    QPalette palette = widget->palette();
    // Leaving early spares the widget a palette change. It also skips the auto-fill step below, so
    // that setting stays as the caller left it.
    if (palette.brush(QPalette::Active, role) == active && palette.brush(QPalette::Inactive, role) == active &&
        palette.brush(QPalette::Disabled, role) == disabled)
        return;
    palette.setBrush(QPalette::Active, role, active);
    palette.setBrush(QPalette::Inactive, role, active);
    palette.setBrush(QPalette::Disabled, role, disabled);
    widget->setPalette(palette);
    // A child widget normally shows its parent's background; without auto-fill the new brush would
    // not be painted.
    if (role == QPalette::Base || role == QPalette::Window)
        widget->setAutoFillBackground(true);
}

} // namespace

QColor blendColors(const QColor &from, const QColor &to, double t, int mode)
{
    if (from == to)
        return from;
    // Written as a negated test so that a NaN fraction also becomes 0 and yields the start colour.
    if (!(t > 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    if (isZero(t))
        return from;
    if (isOne(t))
        return to;
    if (mode == static_cast<int>(ColorBlendMode::Linear))
        return blendLinear(from, to, t);
    return blendSquareRoot(from, to, t);
}

QColor blendColors(const QColor &from, const QColor &to, double t, ColorBlendMode mode)
{
    return blendColors(from, to, t, static_cast<int>(mode));
}

QColor compositeColor(const QColor &background, const QColor &foreground)
{
    if (foreground.alpha() <= 0)
        return background;
    if (foreground.alpha() >= 255)
        return foreground;
    // An invalid QColor still reports alpha 255, so validity is tested first; an invalid
    // background then counts as nothing.
    const float ab = background.isValid() ? background.alpha() / 255.0f : 0.0f;
    const float af = foreground.alpha() / 255.0f;
    const float a = 1.0f - (1.0f - ab) * (1.0f - af);
    if (a <= 1e-5f)
        return QColor(Qt::transparent);
    // Dividing by the resulting alpha gives unpremultiplied channels. With an opaque background
    // and a foreground at alpha 0.5, a is 1 and both weights are 0.5.
    const float k = (1.0f - af) * ab / a;
    const float f = af / a;
    // Float rounding can push the sum slightly over 1, hence the cap.
    auto channel = [&](float fg, float bg) { return std::min(1.0f, f * fg + k * bg); };
    return QColor::fromRgbF(channel(foreground.redF(), background.redF()),
                            channel(foreground.greenF(), background.greenF()),
                            channel(foreground.blueF(), background.blueF()), a);
}

QColor stateColor(const CStateColors &colors, const CAnimationState &state)
{
    const double checked = state.checkedProgress;
    QColor result = blendColors(colors.normal(), colors.checked(), checked);
    if (!isZero(state.hoveredProgress) || !isZero(state.pressedProgress)) {
        QColor hover(Qt::transparent);
        if (!isZero(state.hoveredProgress))
            hover = blendColors(colors.hover(), colors.checkedHover(), checked);
        QColor press(Qt::transparent);
        if (!isZero(state.pressedProgress))
            press = blendColors(colors.pressed(), colors.checkedPressed(), checked);
        // The overlay slides from the hover colour to the pressed one, and is composited over the
        // idle colour so that a translucent overlay lets it show through.
        const QColor overlay = compositeColor(result, blendColors(hover, press, state.pressedProgress));
        // The hover progress gates the whole overlay: a press whose pointer left fades with the hover.
        result = blendColors(result, overlay, state.hoveredProgress);
    }
    if (!isZero(state.disabledProgress)) {
        // The choice follows the state being moved to, not the checked progress, so it switches at
        // once when the widget is toggled.
        const QColor &disabled = state.checked ? colors.checkedDisabled() : colors.disabled();
        if (disabled.isValid() && disabled.alpha() > 0) {
            result = blendColors(result, disabled, state.disabledProgress);
        } else {
            // An invalid colour fades the part: at progress 1 with a drop of 0.6, an opaque result
            // keeps 0.4 of its alpha.
            const double keep = disabled.isValid() ? 0.0 : state.inactiveOpacity();
            result.setAlphaF(result.alphaF() * keep);
        }
    }
    return result;
}

bool isDarkColor(const QColor &color)
{
    if (!color.isValid() || color.alpha() == 0)
        return false;
    // The weights add up to 32 and 4096 is 32 * 128, so this asks whether the weighted mean is
    // below 128. Grey 127 gives 4064 and is dark, grey 128 gives 4096 and is not; pure green gives
    // 4080 and is dark.
    return 11 * color.red() + 16 * color.green() + 5 * color.blue() < 4096;
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor result = color;
    result.setAlphaF(alpha);
    return result;
}

void setWidgetBackgroundBrush(QWidget *widget, const QBrush &brush)
{
    if (!widget)
        return;
    setRolePalette(widget, widget->backgroundRole(), brush, brush);
}

void setWidgetRoleColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    if (!widget)
        return;
    setRolePalette(widget, role, QBrush(color), QBrush(withAlpha(color, 0.6)));
}

void setWidgetBackgroundColor(QWidget *widget, const QColor &color)
{
    if (!widget)
        return;
    setWidgetRoleColor(widget, widget->backgroundRole(), color);
}

void setWidgetTextColor(QWidget *widget, const QColor &color)
{
    if (!widget)
        return;
    const bool isSpinBox = qobject_cast<QAbstractSpinBox *>(widget) != nullptr;
    setWidgetRoleColor(widget, isSpinBox ? QPalette::Text : widget->foregroundRole(), color);
}
