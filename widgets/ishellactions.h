#pragma once

#include <QString>

// What the title bar's controls ask of the application shell, which stands above the widgets: the
// download page of a newer version and the about and settings dialogs. The shell registers itself at
// start-up; tests register a fake. Without one the controls do nothing. GUI thread only.
class IShellActions
{
public:
    virtual ~IShellActions() = default;

    // The registered shell, or null.
    static IShellActions *instance();
    // Null unregisters; a shell unregisters itself before it goes away.
    static void setInstance(IShellActions *shell);

    virtual QString downloadUrl() const = 0;
    // Opens the about dialog on the next turn of the event loop.
    virtual void showAbout() = 0;
    // Creates and runs the settings dialog.
    virtual void showSettings() = 0;
};
