#pragma once

#include <QString>

namespace kvtest {

// The committed fixture files (tests/fixtures) of this checkout.
QString testFixturesDir();

// Where this build keeps the media files the tests had the ffmpeg program make (FfmpegFixtureCache).
QString testFfmpegFixturesDir();

} // namespace kvtest
