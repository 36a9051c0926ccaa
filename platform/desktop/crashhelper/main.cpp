// The crash handler's helper program (platform/desktop/crashreporthelper.h): started by a crashing
// editor with the report folder and what to add to it.
#include "platform/desktop/crashreporthelper.h"

int main(int argc, char *argv[])
{
    return CrashReportHelper::run(argc, argv);
}
