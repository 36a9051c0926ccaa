#pragma once

#include "document/docclip.h"
#include "document/uienums.h"
#include "foundation/enums.h"

#include <QMetaType>

// The state of the interface that an undo step brings back: the page the main window showed and the
// clip it had selected when the step was recorded. Every undo command of the document keeps one from
// before and one from after its change, carried in a QVariant; the undo handler fills and applies
// them. Copies share the clip.
struct UiSnapshot
{
    // The command that asked for the snapshot; not part of what the user sees.
    Enums::CommandType command = Enums::Undefined;
    UiEnums::Page page = UiEnums::None;
    DocClipPtr currentClip;

    // The same page with the very same clip object selected (the command is not compared).
    bool showsSameUi(const UiSnapshot &other) const
    {
        return page == other.page && currentClip.data() == other.currentClip.data();
    }

    // Registers the type under the name "UiSnapshot"; safe to call more than once.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(UiSnapshot)
