/*
 * Keeps one plain pointer to the registered shell and does not own it.
 */
#include "widgets/ishellactions.h"

namespace {

IShellActions *g_shell = nullptr;

} // namespace

IShellActions *IShellActions::instance()
{
    return g_shell;
}

void IShellActions::setInstance(IShellActions *shell)
{
    g_shell = shell;
}
