// Forced into every file of the clang fuzz build. The editor's key constants are constexpr
// QLatin1Strings built from string literals, which g++ accepts because it folds strlen; clang folds
// only the builtin.
#pragma once
#include <cstring>
#define strlen __builtin_strlen
