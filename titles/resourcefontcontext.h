#pragma once

#include "platform/base/hresult.h"
#include "titles/resourcefontcollection.h"

#include <QString>

// Makes the fonts under a resource folder (every ".ttf", subfolders included) usable for text
// drawing. Each file is registered with QFontDatabase once per process however many contexts ask
// for it, because application fonts are process-wide and registering a file twice would list its
// family twice. One context belongs to each text device context; it may live on any thread
// (QFontDatabase serialises registration itself, the process-wide registry has its own lock).
class ResourceFontContext
{
public:
    ResourceFontContext();

    // Registers the folder's fonts and hands out the collection of their families. Registration
    // is tried once per context: a stored failure is returned by every later call. Files that
    // cannot be read or are not fonts are left out of the collection.
    HRESULT createFontCollection(const QString &folder, ResourceFontCollection *collection);

    // S_FALSE until registration was tried, then its result.
    HRESULT registrationResult() const { return m_registrationResult; }

    // The font folder of the program's resources.
    static QString resourceFolder();

private:
    HRESULT m_registrationResult;
};
