/*
 * Runs a button part on its own state animation and passes its content, geometry and appearance
 * changes on to the owning panel, if there is one.
 */
#include "uilib/draw/cdrawarrow.h"

#include "uilib/anim/canimationwidget.h"

#include <QWidget>

CDrawArrow::CDrawArrow(CPanelDraw *owner)
    : CButtonDraw(nullptr)
    , m_owner(owner)
    , m_animation(std::make_unique<CAnimationWidget>(0))
{
    if (owner)
        m_animation->setWidget(owner->widget());
}

// Defined here because unique_ptr needs the complete CAnimationWidget type to delete it.
CDrawArrow::~CDrawArrow() = default;

void CDrawArrow::contentChanged(const QVariant &value)
{
    if (m_owner)
        m_owner->invalidateContent(value);
}

void CDrawArrow::geometryChanged()
{
    // The arrow's own state is updated before the owner reacts.
    CButtonDraw::geometryChanged();
    if (m_owner)
        m_owner->invalidateGeometry();
}

void CDrawArrow::appearanceChanged()
{
    CButtonDraw::appearanceChanged();
    if (m_owner)
        m_owner->appearanceChanged();
}

void CDrawArrow::paintArrow(CPaintContext &context, const QRect &rect, bool hovered, bool pressed, bool disabled)
{
    setPaintRect(rect);
    QWidget *ownerWidget = m_owner ? m_owner->widget() : nullptr;
    // Without a visible owner widget, states are set with animation off.
    const bool animated = ownerWidget && ownerWidget->isVisible();
    m_animation->setHovered(hovered, animated);
    m_animation->setPressed(pressed, animated);
    m_animation->setDisabled(disabled, animated);
    paint(context, m_animation.get());
    paintContent(context, m_animation.get());
}
