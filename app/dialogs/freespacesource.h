#pragma once

#include <QString>

// Where the package dialogs learn how many bytes the user may still write on the volume of a path.
// The default answers from the file system; a caller (a test) may hand a dialog a source of its own,
// which must outlive the dialog.
class FreeSpaceSource
{
public:
    virtual ~FreeSpaceSource() = default;

    // Free bytes for the user on the volume of the path's folder.
    virtual qint64 bytesAvailable(const QString &path) const = 0;

    // The file system's answer (DocumentsStorage::bytesAvailable); one for the process.
    static const FreeSpaceSource &volume();
};
