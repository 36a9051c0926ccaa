#pragma once

#include <QString>

// One folder of a media library, as the repositories build it and the folder model shows it.
struct MediaFolder
{
    // A braced uuid, a fixed uuid of a built-in folder (MediaItemsUuids), or empty for the "All" folder.
    QString uuid;
    // As stored; for built-in folders the untranslated name.
    QString title;
    // Context under which a built-in title is translated; empty for user folders.
    QString translationContext;
    QString iconPath;
    bool canRename = false;
    bool canRemove = false;
    bool dropEnabled = false;
};
