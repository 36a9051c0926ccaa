#pragma once

#include <QString>

namespace kvtest {

// Points HOME and the XDG folders at a fresh temporary folder removed at exit. Call before the
// QApplication exists, so that QStandardPaths never sees the real user's folders.
void isolateUserFolders();

// The temporary HOME made by isolateUserFolders().
QString testHome();

// Application name and organisation, as the editor sets them at start-up. The numeric locale is left
// to the application object, whose tests check it.
void applyApplicationConventions();

// True when the run must have every tool and font the tests use (scripts/test.sh says so, after
// scripts/setup.sh installed them): a missing one then fails its case instead of skipping it.
bool dependenciesRequired();

} // namespace kvtest

// Leaves the case when something it needs is not on this machine: skipped when the test program is
// run by hand, failed when the run requires every dependency (as CI's does).
#define KV_SKIP_WITHOUT_DEPENDENCY(missing)                                                                            \
    do {                                                                                                               \
        if (kvtest::dependenciesRequired())                                                                            \
            FAIL() << (missing);                                                                                       \
        GTEST_SKIP() << (missing);                                                                                     \
    } while (false)
