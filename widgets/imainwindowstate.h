#pragma once

#include "document/docclip.h"
#include "document/uienums.h"

#include <QMetaObject>

#include <functional>

class QObject;

// What the shared widgets need of the main window, which stands above them: the page it shows, the
// clip it has selected, and a way back to a page and a clip. The main window implements it and hands
// itself to the widgets that follow it; tests hand a fake. GUI thread only.
class IMainWindowState
{
public:
    virtual ~IMainWindowState() = default;

    virtual UiEnums::Page currentPage() const = 0;
    // The clip the main window follows; null when none.
    virtual DocClipPtr currentClip() const = 0;
    // Hands the clip to the timeline's selection, pauses the player and switches to the page when it
    // is not the current one.
    virtual void applyUiSnapshot(const DocClipPtr &clip, UiEnums::Page page) = 0;
    // Calls slot in the context of receiver after every switch of the page or the property page.
    virtual QMetaObject::Connection connectCurrentPageChanged(QObject *receiver,
                                                              std::function<void(UiEnums::Page)> slot) = 0;
};
