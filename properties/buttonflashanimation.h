#pragma once

#include "uilib/paint/cstatecolors.h"

#include <QColor>
#include <QObject>
#include <QPointer>

class CAnimateionProp;
class CButton;

// Flashes the border of a button: its normal and checked border colours fade to the theme's flash
// colour and back, then the button's own border colours come back. A flash asked for while one runs
// starts again from the beginning. The curves, durations and colours are the theme's animation
// preset 1008. GUI thread only.
class ButtonFlashAnimation : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor currColor READ currColor WRITE setCurrColor NOTIFY currColorChanged)

public:
    static constexpr int AnimationPreset = 1008;

    explicit ButtonFlashAnimation(QObject *button);
    ~ButtonFlashAnimation() override;

    QColor currColor() const { return m_currColor; }
    void setCurrColor(const QColor &color);

    // The property animation, for watchers that step it (tests).
    CAnimateionProp *animator() const { return m_animator; }

public slots:
    void flash();

signals:
    void currColorChanged(QColor c);

private:
    void onAnimationFinished();

    QPointer<CButton> m_button;
    CAnimateionProp *m_animator = nullptr; // child
    QColor m_currColor;
    CStateColors m_savedBorderColors;
};
