/*
 * Sits between Qt's drawing requests and the base style: it drops primitives that a panel-drawing
 * widget paints itself, and answers one pixel metric and a few hints on its own. Whatever it does
 * not intercept goes on to QProxyStyle with the arguments unchanged. Values from the palette are
 * fetched anew on each call, so nothing here has to be refreshed when the theme changes.
 */
#include "uilib/style/cproxystyle.h"

#include "uilib/draw/cpaneldraw.h"
#include "uilib/style/cpalette.h"

#include <QWidget>

namespace {

constexpr int kToolTipWakeUpDelayMs = 1000;

bool isPanelDraw(const QWidget *widget)
{
    // CPanelDraw is a second base beside QWidget, so only a run-time cast from the widget can find
    // it. A null widget gives false.
    return widget && dynamic_cast<const CPanelDraw *>(widget);
}

// The spin box's drawing part is found by its Qt class name, so this style does not depend on the
// spin box classes being linked in.
bool isSpinBoxDraw(const QWidget *widget)
{
    return widget && widget->inherits("QAbstractSpinBox") && isPanelDraw(widget);
}

} // namespace

CProxyStyle::CProxyStyle(QStyle *baseStyle)
    : QProxyStyle(baseStyle)
{
}

CProxyStyle::~CProxyStyle() = default;

bool CProxyStyle::isSuppressed(PrimitiveElement element, const QWidget *widget)
{
    switch (element) {
    case PE_FrameFocusRect:
        return isPanelDraw(widget);
    case PE_PanelButtonBevel:
        return isSpinBoxDraw(widget);
    case PE_PanelLineEdit:
        // The parent counts too: a plain line edit placed directly inside a panel-drawing widget
        // must not paint a second panel within its parent's.
        return isPanelDraw(widget) || (widget && isPanelDraw(widget->parentWidget()));
    default:
        return false;
    }
}

void CProxyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    if (isSuppressed(element, widget))
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int CProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_SubMenuOverlap)
        return Cpalette::current()->metric(10);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                           QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText:
    case SH_DitherDisabledText:
    case SH_MenuBar_AltKeyNavigation:
        return 0;
    case SH_ToolTip_WakeUpDelay:
        return kToolTipWakeUpDelayMs;
    case SH_LineEdit_PasswordMaskDelay:
        return Cpalette::current()->metric(28);
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
