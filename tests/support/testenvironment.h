#pragma once

#include <QString>

namespace kvtest {

// Points HOME and the XDG folders at a fresh temporary folder removed at exit. Call before the
// QApplication exists, so that QStandardPaths never sees the real user's folders.
void isolateUserFolders();

// The temporary HOME made by isolateUserFolders().
QString testHome();

// Application name and organisation, as the editor sets them at start-up. The numeric locale is left
// to the application object, whose tests check it.
void applyApplicationConventions();

} // namespace kvtest
