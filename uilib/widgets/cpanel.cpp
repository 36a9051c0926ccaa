/*
 * Joins a widget, panel drawing and palette styling: applyStyle() has the current palette style
 * the panel, and paintEvent() draws it with the state animation.
 */
#include "uilib/widgets/cpanel.h"

#include "uilib/anim/canimationwidget.h"
#include "uilib/paint/cpaintcontext.h"
#include "uilib/style/cpalette.h"

CPanel::CPanel(int styleType, QWidget *parent, bool skipStyle)
    : CWidgetBase(parent)
    , CPanelDraw(this)
    , CDrawable(styleType)
{
    m_animation = new CAnimationWidget(1, this);
    m_animation->setWidget(this);
    // Runs CPanel's own applyStyle() even when a derived class is being built, as virtual dispatch
    // stops at this class during construction.
    if (!skipStyle)
        applyStyle();
}

CPanel::CPanel(QWidget *parent, bool skipStyle)
    : CPanel(-1, parent, skipStyle)
{
}

CPanel::~CPanel() = default;

void CPanel::applyStyle()
{
    if (!hasStyleType())
        return;
    if (Cpalette *palette = Cpalette::current())
        palette->applyPanel(this, styleType());
}

void CPanel::paintEvent(QPaintEvent *)
{
    CPaintContext context(this);
    paint(context, m_animation);
}

void CPanel::resizeEvent(QResizeEvent *event)
{
    // The paint size is set before the base class emits resized(), so slots find the panel already
    // updated.
    setPaintSize(size());
    CWidgetBase::resizeEvent(event);
}
