#pragma once

#include <QString>

namespace kvtest {

// The committed fixture files (tests/fixtures) of this checkout.
QString testFixturesDir();

} // namespace kvtest
