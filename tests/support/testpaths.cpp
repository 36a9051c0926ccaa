#include "testpaths.h"

namespace kvtest {

QString testFixturesDir()
{
    return QStringLiteral(KV_TEST_FIXTURES);
}

} // namespace kvtest
