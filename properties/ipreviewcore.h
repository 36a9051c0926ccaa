#pragma once

#include <memory>

class playercore;

// What the crop editor asks of the application shell above it: the engine side of the main window's
// preview player, whose focused clip it shows. The player belongs to the pages, a sibling of this
// layer, so the shell registers its answer at start-up; tests register their own player core.
// Without one the crop editor has no picture. GUI thread only.
class IPreviewCore
{
public:
    virtual ~IPreviewCore() = default;

    // The registered shell, or null.
    static IPreviewCore *instance();
    // Null unregisters; the registrant unregisters itself before it goes away.
    static void setInstance(IPreviewCore *shell);

    // The main window's player core; null while there is none.
    virtual std::shared_ptr<playercore> previewCore() = 0;
};
