#pragma once

#include "uilib/anim/canimationprogress.h"

#include <QPointer>

class QWidget;

// A mixin for widgets that show and hide themselves with a fade of their opacity: showing makes the
// widget visible at once at almost zero opacity and fades it in; hiding fades it out and hides it when
// nothing is left to see. The animator is made on first need (a widget that never fades costs nothing).
class CAnimationShow2
{
public:
    // Progress 0..1 of the fade, mirrored onto the widget's opacity and visibility.
    class VisibilityAnimator : public CAnimationProgress
    {
    public:
        explicit VisibilityAnimator(QWidget *widget);
        ~VisibilityAnimator() override;

        // The fixed fade: OutCubic 250 ms in, InCubic 250 ms out.
        static AnimationParams defaultParams();

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override;

    private:
        double currentOpacity() const;
        void setOpacity(double opacity);
        void follow(double progress);

        QPointer<QWidget> m_widget;
    };

    explicit CAnimationShow2(QWidget *widget);
    virtual ~CAnimationShow2();

    virtual void setVisible(bool visible, bool animated);
    void showAnimated() { setVisible(true, true); }
    void hideAnimated() { setVisible(false, true); }
    void setShowAnimation(const AnimationParams &params);

    VisibilityAnimator *visibilityAnimator() const { return m_animator; }

protected:
    // Called when a show has reached full opacity (not when a hide ends).
    virtual void showAnimationFinished() {}

private:
    void ensureAnimator();

    QPointer<QWidget> m_widget;
    QPointer<VisibilityAnimator> m_animator;
};
