/*
 * Keeps the registered shell in a plain global pointer that owns nothing.
 */
#include "pages/iprojectsshell.h"

namespace {

IProjectsShell *registeredShell = nullptr;

} // namespace

IProjectsShell *IProjectsShell::instance()
{
    return registeredShell;
}

void IProjectsShell::setInstance(IProjectsShell *shell)
{
    registeredShell = shell;
}
