#pragma once
// The crash handler's helper program: started by the handler of a crashing process (which waits for
// it), it copies the report's attached files into the report folder, lists them in attachments.json
// and takes the screenshot while the crashed program's windows still show: the screen with only that
// program's own windows in it, the rest black (OwnWindowsMask).
//
// Its argument vector, fixed when the report's contents are set:
//   <program> <report folder> <none|png|jpeg> <jpeg quality> <crashed process id> [<description> <path>]...

#include "platform/desktop/crashhandler.h"

#include <QStringList>

class CrashReportHelper
{
public:
    // The arguments that follow the report folder.
    static QStringList argumentsAfterFolder(const CrashHandler::Contents &contents);
    // The helper's work; its exit code. Makes its own QGuiApplication for the screenshot.
    static int run(int argc, char **argv);
};
