#pragma once

#include "uilib/anim/animationparams.h"
#include "uilib/widgets/cbutton.h"

#include <QPointer>

class CAnimationProgress;
class QTimer;

// A small button beside another one (its target) that slides out of the target, fading in, while the
// pointer is over either of them, and slides back once the pointer has left both. Every enter and
// leave restarts a short timer, and the slide is decided when it fires, so moving from the target
// onto the slide button keeps it out. A checked target makes the slide jump instead of animating.
class SlideButton : public CButton
{
    Q_OBJECT

public:
    SlideButton(QWidget *parent, CButton *target);
    ~SlideButton() override;

    using QWidget::setVisible;

    // The fade and the slide share the parameters.
    void setAnimation(const AnimationParams &params);
    void setHideDelay(int ms);
    // From the place centred on the target to the slid-out place.
    void setSlideSize(const QSize &size);
    void setSlideAllowed(bool allowed);
    void startHideTimer();
    void updateSlide();

    // Slides out when shown, back when hidden; the fade follows.
    void setVisible(bool visible, bool animated) override;

    QTimer *hideTimer() const;
    CAnimationProgress *slideProgress() const;

private:
    void placeAtProgress();

    QPointer<CButton> m_target;
    QTimer *m_hideTimer = nullptr;
    CAnimationProgress *m_progress = nullptr;
    // The target's centre in the parent's coordinates.
    QPoint m_anchor;
    QSize m_slideSize;
    bool m_slideAllowed = true;
};
