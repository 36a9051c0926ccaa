/*
 * Keeps a spin box's two step arrows and paints them from the style option that Qt fills in. The
 * constructor replaces the widget's style once. Later, each paintArrows call asks the widget's
 * current style for the arrow rectangles instead of working them out here, so a layout change
 * belongs in the style.
 */
#include "uilib/draw/cspinboxdraw.h"

#include "uilib/draw/cdrawarrow.h"
#include "uilib/draw/spinboxproxystyle.h"

#include <QAbstractSpinBox>
#include <QStyleOptionSpinBox>

CSpinBoxDraw::CSpinBoxDraw(QWidget *spinBox)
    : CPanelDraw(spinBox)
    , m_upArrow(std::make_unique<CDrawArrow>(this))
    , m_downArrow(std::make_unique<CDrawArrow>(this))
{
    auto *box = qobject_cast<QAbstractSpinBox *>(spinBox);
    // A widget of another kind still gets its arrows but keeps its own style.
    if (!box)
        return;
    box->setFrame(false);
    auto *style = new SpinBoxProxyStyle(this);
    // QWidget::setStyle does not take ownership, so the box is made the parent that deletes the
    // style.
    style->setParent(box);
    box->setStyle(style);
}

CSpinBoxDraw::~CSpinBoxDraw() = default;

void CSpinBoxDraw::paintArrows(CPaintContext &context, const QStyleOptionSpinBox *option)
{
    QWidget *box = widget();
    if (!box || !option || option->buttonSymbols == QAbstractSpinBox::NoButtons)
        return;
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool upEnabled = enabled && (option->stepEnabled & QAbstractSpinBox::StepUpEnabled);
    const bool downEnabled = enabled && (option->stepEnabled & QAbstractSpinBox::StepDownEnabled);
    const bool mouseOver = option->state & QStyle::State_MouseOver;
    const bool sunken = option->state & QStyle::State_Sunken;

    struct Step
    {
        QStyle::SubControl control;
        CDrawArrow *arrow;
        bool enabled;
    };
    const Step steps[] = {{QStyle::SC_SpinBoxUp, m_upArrow.get(), upEnabled},
                          {QStyle::SC_SpinBoxDown, m_downArrow.get(), downEnabled}};
    for (const Step &step : steps) {
        if (!(option->subControls & step.control))
            continue;
        const QRect rect = box->style()->subControlRect(QStyle::CC_SpinBox, option, step.control, box);
        if (rect.isEmpty())
            continue;
        const bool active = option->activeSubControls & step.control;
        // Hover and press need the step to be both active and enabled: at the maximum, the up
        // arrow is painted disabled even under the mouse.
        step.arrow->paintArrow(context, rect, mouseOver && active && step.enabled, sunken && active && step.enabled,
                               !step.enabled);
    }
}
