#pragma once

#include <QString>

// Whether a media file of a project can be read at all, told without opening it. A project names its
// files by path, and what is there may have changed since it was added: gone, emptied, replaced by a
// folder, or a path that was never a file (a named pipe, a device). Opening a pipe blocks until some
// other program writes to it, and a device such as /dev/zero never ends, so every reader asks here
// first and refuses anything but a regular file.
class MediaFileCheck
{
public:
    enum Problem { None, Missing, Folder, NotRegularFile, Empty, NoAccess };

    // What stands in the way of reading the file (links are followed to what they point at).
    static Problem problem(const QString &path);
    // Only a regular file may be opened by a reader; an empty one still fails in its reader.
    static bool isRegularFile(const QString &path);
    // A Russian phrase, lower case, for a sentence naming the file: "файл не найден".
    static QString text(Problem problem);
};
