#include "tests/support/testenvironment.h"

#include "app/application.h"

#include <gtest/gtest.h>

// Every test executable runs inside the real application object on the offscreen platform, with its own
// temporary HOME and XDG folders so that nothing touches a real user's data.
int main(int argc, char *argv[])
{
    kvtest::isolateUserFolders();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    // The application object registers the shared value types and makes the preset libraries.
    Application app(argc, argv);
    kvtest::applyApplicationConventions();
    return RUN_ALL_TESTS();
}
