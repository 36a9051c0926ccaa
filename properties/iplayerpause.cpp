/*
 * Holds the registered shell in one unowned pointer and ties popups' show signals to it.
 */
#include "properties/iplayerpause.h"

#include "uilib/widgets/cwidgetbase.h"

namespace {

IPlayerPause *g_shell = nullptr;

} // namespace

IPlayerPause *IPlayerPause::instance()
{
    return g_shell;
}

void IPlayerPause::setInstance(IPlayerPause *shell)
{
    g_shell = shell;
}

void IPlayerPause::pauseWhenShown(CWidgetBase *popup)
{
    // The popup is the context object too, so the connection ends with it.
    QObject::connect(
        popup, &CWidgetBase::showed, popup,
        [] {
            if (IPlayerPause *shell = instance())
                shell->pausePlayer();
        },
        Qt::QueuedConnection);
}
