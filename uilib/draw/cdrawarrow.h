#pragma once

#include "uilib/draw/cbuttondraw.h"

#include <memory>

class CAnimationWidget;

// A widgetless button part that shows only its indicator (a spin box's step arrow). Every change
// relays to the panel that contains it, so that panel relayouts and repaints.
class CDrawArrow : public CButtonDraw
{
public:
    explicit CDrawArrow(CPanelDraw *owner);
    ~CDrawArrow() override;

    void contentChanged(const QVariant &value) override;
    void geometryChanged() override;
    void appearanceChanged() override;

    void paintArrow(CPaintContext &context, const QRect &rect, bool hovered, bool pressed, bool disabled);
    CAnimationWidget *stateAnimation() const { return m_animation.get(); }

private:
    CPanelDraw *m_owner;
    std::unique_ptr<CAnimationWidget> m_animation;
};
