#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// The file-system side of reading and writing a project's own files. A project folder lives in our
// data folder, but what sits in it may have come from outside (an unpacked archive, a copied
// folder): a named pipe would block a plain open for ever, and a symbolic link would carry a save,
// the thumbnail cache or a duplicate to wherever it points. Everything here works on the entry
// itself and never follows a link.
class ProjectFileAccess
{
public:
    // Reads a regular file whole. A link, a pipe, a device or a file over maxBytes is not read (the
    // open never blocks); error then says why.
    static bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString &error);
    // Opens a regular file of at most maxBytes for reading, on the same terms; file must be closed.
    // errorCode (when given) takes the system's reason: the errno of the open, EFBIG for a file over
    // maxBytes, 0 for an entry that is no regular file.
    static bool openRegularFile(const QString &path, qint64 maxBytes, QFile &file, QString &error,
                                int *errorCode = nullptr);
    // True when nothing is at the path, or a regular file that is not a link: the only entries a
    // save may replace.
    static bool isAbsentOrRegularFile(const QString &path);
    // True for a folder that is a folder itself, not a link to one.
    static bool isRealFolder(const QString &path);
    // Writes all bytes to an open descriptor; on failure error holds the system's reason ("No space
    // left on device"), which a buffered QFile write loses when the disk fills midway.
    static bool writeAll(int descriptor, const QByteArray &bytes, QString &error);
    // The system's text for an errno value.
    static QString systemErrorText(int error);
};
