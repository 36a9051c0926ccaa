#pragma once

#include <functional>

class KvStyle;
class QObject;

// Makes the editor's theme the look of every window: the application object calls it once while it is
// built, before any window exists. It makes a KvStyle owned by the owner, registers it with the style
// registry and makes it current, which stores its id in the settings, sets the application font and
// re-styles whatever styled objects already live. It also settles the font families the theme names:
// "Tahoma" is Wine's Tahoma-compatible font, "Segoe UI Semibold" and "Segoe UI Mono" their free
// stand-ins (the same table the title renderer uses). The dialog flag source answers whether dialogs
// take their full width (see Style::setDialogFlagSource). GUI thread only.
class ThemeInstaller
{
public:
    static KvStyle *install(QObject *owner, std::function<bool()> dialogFlag = {});
};
