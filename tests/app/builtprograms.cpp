#include "tests/app/builtprograms.h"

namespace kvtest {

// The ThreadSanitizer build makes neither program and compiles none of the cases that start them.
#ifdef KV_HOOKED_EDITOR_EXECUTABLE
QString hookedEditorExecutable()
{
    return QStringLiteral(KV_HOOKED_EDITOR_EXECUTABLE);
}

QString crashHelperExecutable()
{
    return QStringLiteral(KV_CRASH_HELPER_EXECUTABLE);
}
#endif

} // namespace kvtest
