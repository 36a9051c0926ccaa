/*
 * Returns the editor's path from the build's KV_EDITOR_EXECUTABLE definition.
 */
#include "tests/smoke/editorprogram.h"

namespace kvtest {

QString editorExecutable()
{
    return QStringLiteral(KV_EDITOR_EXECUTABLE);
}

} // namespace kvtest
