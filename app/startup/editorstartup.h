#pragma once

#include <functional>

class Application;

// The editor's start-up, from the entry point to the end of the event loop: the memory reserve,
// high-DPI scaling, the application object and its names, the hand-over to an instance that already
// runs, the settings, the theme and splash, the engine and libraries, the main window, the last
// project, the daily clean-up and the event loop. GUI thread.
class EditorStartup
{
public:
    // What a test build of the editor adds; the editor itself adds nothing.
    struct Hooks
    {
        // Once the application object exists and is named, before anything is decided.
        std::function<void(Application &)> applicationMade;
        // Right before the event loop runs.
        std::function<void(Application &)> beforeEventLoop;
    };

    // main's result: the event loop's, 0 or 1 for a second start (handed over or not), 1 when the
    // engine or the graphics checks refuse.
    static int run(int &argc, char **argv, const Hooks &hooks = Hooks());
};
