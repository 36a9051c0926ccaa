/*
 * Holds the registered shell in one unowned pointer, null until set.
 */
#include "properties/ipreviewcore.h"

namespace {

IPreviewCore *g_shell = nullptr;

} // namespace

IPreviewCore *IPreviewCore::instance()
{
    return g_shell;
}

void IPreviewCore::setInstance(IPreviewCore *shell)
{
    g_shell = shell;
}
