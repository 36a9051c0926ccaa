/*
 * Hands the command line to EditorStartup::run and returns its result as the exit code.
 */
#include "app/startup/editorstartup.h"

int main(int argc, char *argv[])
{
    return EditorStartup::run(argc, argv);
}
