/*
 * Runs a border flash as two moves of one animated colour property. flash() saves the button's
 * border colours and sends currColor to its end value, setCurrColor paints each step onto the
 * button, and onAnimationFinished first sends the colour back and then restores the saved colours.
 */
#include "properties/buttonflashanimation.h"

#include "uilib/anim/canimateionprop.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

#include <QPropertyAnimation>

namespace {

constexpr const char *kCurrColor = "currColor";

// The palette's preset, or the application theme's values where no theme is installed.
AnimationParams flashParams()
{
    if (Cpalette *palette = Cpalette::current()) {
        // An installed palette with an empty preset falls through to the built-in values too.
        const AnimationParams params = palette->animationParams(ButtonFlashAnimation::AnimationPreset);
        if (!params.isEmpty())
            return params;
    }
    return AnimationParams(QEasingCurve::OutCubic, 200, QEasingCurve::Linear, 1000, QColor(Qt::transparent),
                           QColor(255, 127, 127, 48));
}

} // namespace

ButtonFlashAnimation::ButtonFlashAnimation(QObject *button)
    : QObject(button)
    , m_button(qobject_cast<CButton *>(button))
    , m_animator(new CAnimateionProp(this))
    , m_savedBorderColors(Qt::transparent, Qt::transparent, Qt::transparent, QColor(), Qt::transparent, Qt::transparent,
                          Qt::transparent, QColor())
{
    // Registering writes the start value; the button keeps its own colours until the first flash.
    const AnimationParams params = flashParams();
    // Set before registering, so that the start value written by setAnimation equals the current
    // colour and setCurrColor returns without touching the border.
    m_currColor = params.startValue.value<QColor>();
    m_animator->setAnimation(this, kCurrColor, params);
    if (QPropertyAnimation *animation = m_animator->animation(kCurrColor))
        connect(animation, &QAbstractAnimation::finished, this, &ButtonFlashAnimation::onAnimationFinished);
}

ButtonFlashAnimation::~ButtonFlashAnimation() = default;

void ButtonFlashAnimation::setCurrColor(const QColor &color)
{
    if (!m_button || color == m_currColor)
        return;
    m_currColor = color;
    emit currColorChanged(color);
    CStateColors colors = m_button->borderColors();
    colors.set(CStateColors::Normal, color);
    colors.set(CStateColors::Checked, color);
    m_button->setBorderColors(colors);
    m_button->update();
}

void ButtonFlashAnimation::flash()
{
    if (!m_button)
        return;
    // A running flash has already overwritten the border, so the colours are saved only when none
    // runs; saving them midway would make a flash tint permanent.
    if (m_animator->isRunning(kCurrColor))
        m_animator->setPos(kCurrColor, CAnimateionProp::Start, false);
    else
        m_savedBorderColors = m_button->borderColors();
    m_animator->moveTo(kCurrColor, CAnimateionProp::End);
}

void ButtonFlashAnimation::onAnimationFinished()
{
    // Reached twice in a full flash: at End it starts the way back, at Start the button gets its
    // saved colours.
    if (m_animator->pos(kCurrColor) == CAnimateionProp::End) {
        m_animator->moveTo(kCurrColor, CAnimateionProp::Start);
        return;
    }
    if (m_button) {
        m_button->setBorderColors(m_savedBorderColors);
        m_button->update();
    }
}
