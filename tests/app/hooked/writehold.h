#pragma once
// Holds the editor at the first file that appears inside a folder made in the projects' root after the
// hold was armed (a new project's folder, under whatever name it is written), so that a test can kill
// it there with the folder partly written. The editor built with test hooks puts itself in front of the
// C library's open64 and linkat (writehold.cpp): Qt creates a file under its name through the first,
// and gives a file written whole in the dark (O_TMPFILE) its name through the second. Once armed, the
// first such file on the arming thread inside a direct child folder of the root that was not there at
// the arming is made, then the reporter is called with that folder's name and the file relative to it;
// then the editor waits for a line on its standard input (the test's "go on") before it carries on.
#include <QString>
#include <QStringList>

#include <functional>

class WriteHold
{
public:
    using Reporter = std::function<void(const QString &folder, const QString &file)>;

    // One hold a run: a second arm replaces the first while it has not fired. Files of the passed-by
    // names do not fire it.
    static void arm(const QString &root, Reporter reporter, const QStringList &passedBy = {});

    // A file was just created at path (made through the C library's own function).
    static void created(const char *path);
};
