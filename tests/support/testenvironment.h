#pragma once

#include <QString>

namespace kvtest {

// Points HOME and the XDG folders at a fresh temporary folder removed at exit. Call before the
// QApplication exists, so that QStandardPaths never sees the real user's folders.
void isolateUserFolders();

// The temporary HOME made by isolateUserFolders().
QString testHome();

// Application name, organisation and the numeric locale, as the editor sets them at start-up.
void applyApplicationConventions();

} // namespace kvtest
