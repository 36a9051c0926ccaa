/*
 * Returns the two fixture folders, whose paths are compiled in through macros.
 */
#include "testpaths.h"

namespace kvtest {

QString testFixturesDir()
{
    return QStringLiteral(KV_TEST_FIXTURES);
}

QString testFfmpegFixturesDir()
{
    return QStringLiteral(KV_TEST_FFMPEG_FIXTURES);
}

} // namespace kvtest
