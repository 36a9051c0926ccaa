#include "tests/support/testenvironment.h"
#include "tests/uilibapp/recordingapplication.h"

#include <gtest/gtest.h>

// This program runs inside an application object of the UI library's own (the other test programs
// run inside the editor's), so that its cases see every member of the application object called.
int main(int argc, char *argv[])
{
    kvtest::isolateUserFolders();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    kvtest::RecordingApplication app(argc, argv);
    kvtest::applyApplicationConventions();
    return RUN_ALL_TESTS();
}
