/*
 * Answers Qt's questions about where the parts of a spin box lie and how large it must be, using
 * the margins, borders and arrow sizes of the panel. Both overrides first check the control type
 * and the option, and hand what they do not handle to QProxyStyle. The edit field and the arrow
 * column are cut from the same inner rectangle, so they meet without a gap or an overlap.
 */
#include "uilib/draw/spinboxproxystyle.h"

#include "uilib/draw/cdrawarrow.h"
#include "uilib/draw/cspinboxdraw.h"
#include "uilib/helpers/uihelpers.h"

#include <QStyleOptionSpinBox>

namespace {

QMargins sum(const QMargins &a, const QMargins &b)
{
    return QMargins(a.left() + b.left(), a.top() + b.top(), a.right() + b.right(), a.bottom() + b.bottom());
}

// Checks the option's type before the static cast; callers treat null as a request for the base
// style.
const QStyleOptionSpinBox *spinBoxOption(const QStyleOption *option)
{
    if (!option || option->version < 1 || option->type != QStyleOption::SO_SpinBox)
        return nullptr;
    return static_cast<const QStyleOptionSpinBox *>(option);
}

} // namespace

// A null base style makes QProxyStyle fall back to the application's style.
SpinBoxProxyStyle::SpinBoxProxyStyle(CSpinBoxDraw *panel)
    : QProxyStyle(static_cast<QStyle *>(nullptr))
    , m_panel(panel)
{
}

SpinBoxProxyStyle::~SpinBoxProxyStyle() = default;

// Reads m_panel unchecked, so callers must test it first. The up arrow alone sets the width for
// both arrows.
int SpinBoxProxyStyle::arrowColumnWidth(const QStyleOptionSpinBox *option) const
{
    if (option->buttonSymbols == QAbstractSpinBox::NoButtons || !m_panel->upArrow() || !m_panel->downArrow())
        return 0;
    return m_panel->upArrow()->sizeHint().width();
}

QRect SpinBoxProxyStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                                        SubControl subControl, const QWidget *widget) const
{
    const QStyleOptionSpinBox *spin = control == CC_SpinBox ? spinBoxOption(option) : nullptr;
    if (!spin || !m_panel)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // Padding stays inside the edit field: the text keeps its distance from the frame.
    const QRect inner = spin->rect.marginsRemoved(sum(m_panel->margins(), m_panel->borderWidths()));
    const int columnWidth = arrowColumnWidth(spin);
    QRect edit = inner;
    // With inner spanning x 0 to 99 and a 16 pixel column, edit ends at 83 and the column runs
    // from 84 to 99.
    edit.setRight(inner.right() - columnWidth);
    switch (subControl) {
    case SC_SpinBoxEditField:
        return edit;
    case SC_SpinBoxUp:
    case SC_SpinBoxDown: {
        if (columnWidth < 1)
            return QRect();
        QRect column = inner;
        column.setLeft(edit.left() + edit.width());
        // For rows 0 to 19 the centre is 9: the upper half is 0 to 9 and the lower half 10 to 19,
        // with no shared row.
        const int centreY = column.center().y();
        if (subControl == SC_SpinBoxUp) {
            QRect upper = column;
            upper.setBottom(centreY);
            return alignRect(Qt::AlignRight | Qt::AlignBottom, upper, m_panel->upArrow()->sizeHint(), false);
        }
        QRect lower = column;
        lower.setTop(centreY + 1);
        return alignRect(Qt::AlignRight | Qt::AlignTop, lower, m_panel->downArrow()->sizeHint(), false);
    }
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

QSize SpinBoxProxyStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contentsSize,
                                          const QWidget *widget) const
{
    const QStyleOptionSpinBox *spin = type == CT_SpinBox ? spinBoxOption(option) : nullptr;
    if (!spin || !m_panel)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    // Padding counts towards the size here although subControlRect leaves it inside the edit
    // field; without it the text would have too little room.
    const QMargins chrome = sum(sum(m_panel->padding(), m_panel->borderWidths()), m_panel->margins());
    const int arrowWidth = spin->buttonSymbols == QAbstractSpinBox::NoButtons || !m_panel->upArrow()
                               ? 0
                               : m_panel->upArrow()->sizeHint().width();
    return contentsSize + QSize(chrome.left() + chrome.right() + arrowWidth, chrome.top() + chrome.bottom());
}

int SpinBoxProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                 QStyleHintReturn *returnData) const
{
    // Qt then reports the real step limits in stepEnabled, which paintArrows reads to show an
    // arrow as disabled.
    if (hint == SH_SpinControls_DisableOnBounds)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
