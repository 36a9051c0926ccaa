#pragma once

#include <QString>

namespace kvtest {

// The editor built beside this test program. Its absolute path is compiled into editorprogram.cpp
// alone, so that the smoke test hashes the same in every clone and hits the compiler cache.
QString editorExecutable();

} // namespace kvtest
