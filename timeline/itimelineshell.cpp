/*
 * Holds the one registered shell in a plain pointer, without owning it.
 */
#include "timeline/itimelineshell.h"

namespace {

ITimelineShell *g_shell = nullptr;

} // namespace

ITimelineShell *ITimelineShell::instance()
{
    return g_shell;
}

void ITimelineShell::setInstance(ITimelineShell *shell)
{
    g_shell = shell;
}
