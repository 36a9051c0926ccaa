#pragma once

class CStartScreen;

// Shows the product's splash (":/splash.svg" with the version and the sweeping bar) on the screen the
// main window was last on, for at least the given time; with finishOnMainWindow it hands over to the
// main window once that exists. Returns the splash, or null when there is no screen to show it on.
CStartScreen *showSplashScreen(int minimumDisplayMs, bool finishOnMainWindow);
