#pragma once

class CWidgetBase;

// What the toolbar popups ask of the application shell above them: the preview pauses whenever one
// of them opens, so the scene the user edits stands still. The shell registers itself at start-up;
// tests register a fake. Without one nothing is paused. GUI thread only.
class IPlayerPause
{
public:
    virtual ~IPlayerPause() = default;

    // The registered shell, or null.
    static IPlayerPause *instance();
    // Null unregisters; a shell unregisters itself before it goes away.
    static void setInstance(IPlayerPause *shell);

    // Pauses the main window's player when there is one.
    virtual void pausePlayer() = 0;

    // Makes every show of the popup pause the player, on the next turn of the event loop (the popup
    // is on screen by then), through whichever shell is registered at that moment.
    static void pauseWhenShown(CWidgetBase *popup);
};
