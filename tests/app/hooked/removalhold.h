#pragma once
// Holds the editor at the first file removal inside one project's folder, so that a test can kill it
// there with the folder partly gone. The editor built with test hooks puts itself in front of the C
// library's unlink and rmdir (removalhold.cpp), which every removal of Qt's file functions goes
// through. Once armed, the first removal on the arming thread of something inside a direct child folder
// of the root whose name holds the project's uuid (the project's own folder, or whatever name its
// removal gives it) is made, then the reporter is called with the removed path and the folder's
// entries as they were just before it, both relative to that folder; then the editor waits for a
// line on its standard input (the test's "go on") before it carries on.
#include <QString>
#include <QStringList>

#include <functional>

class RemovalHold
{
public:
    using Reporter = std::function<void(const QString &removed, const QStringList &held)>;

    // One hold a run: a second arm replaces the first while it has not fired.
    static void arm(const QString &root, const QString &uuid, Reporter reporter);

    // The interposed removals: `remove` makes the removal through the C library's own function.
    static int removal(const char *path, int (*remove)(const char *));
};
