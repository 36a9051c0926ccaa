#pragma once

class Player;

// What the storyboard page asks of the application shell above it: the main window's preview player
// (which the playhead drives and follows) and the warning shown when a project of another kind is
// opened. The shell registers itself at start-up; tests register their own answer. Without one the
// page drives no player and refuses such a project silently. GUI thread only.
class ITimelineShell
{
public:
    virtual ~ITimelineShell() = default;

    // The registered shell, or null.
    static ITimelineShell *instance();
    // Null unregisters; a shell unregisters itself before it goes away.
    static void setInstance(ITimelineShell *shell);

    // The main window's player; null while there is none.
    virtual Player *player() const = 0;
    // "Не удалось открыть файл" as a warning box.
    virtual void showFileOpenError() = 0;
};
