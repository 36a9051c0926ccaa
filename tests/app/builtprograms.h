#pragma once

#include <QString>

namespace kvtest {

// The programs built beside this test program that its cases start. Their absolute paths are
// compiled into builtprograms.cpp alone, so that the other test files hash the same in every clone
// and hit the compiler cache.
QString hookedEditorExecutable();
QString crashHelperExecutable();

} // namespace kvtest
