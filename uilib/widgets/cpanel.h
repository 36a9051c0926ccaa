/*
 * Combines an event-reporting widget with panel drawing and styling; the using declarations merge
 * both sets of setVisible() and pick QWidget's size hints.
 */
#pragma once

#include "uilib/draw/cpaneldraw.h"
#include "uilib/style/cdrawable.h"
#include "uilib/widgets/cwidgetbase.h"

class CAnimationWidget;

// A plain themed box widget: the base of title bars, toolbars and pages.
class CPanel : public CWidgetBase, public CPanelDraw, public CDrawable
{
public:
    // A derived class with its own applyStyle() can pass skipStyle and call it once its own
    // members are ready.
    CPanel(int styleType, QWidget *parent = nullptr, bool skipStyle = false);
    explicit CPanel(QWidget *parent = nullptr, bool skipStyle = false);
    ~CPanel() override;

    using CAnimationShow2::setVisible;
    using QWidget::minimumSizeHint;
    using QWidget::setVisible;
    using QWidget::sizeHint;

    CAnimationWidget *stateAnimation() const { return m_animation; }
    void applyStyle() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CAnimationWidget *m_animation = nullptr;
};
