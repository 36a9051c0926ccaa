/*
 * Opens, checks and writes files through POSIX descriptors, so that the type and size checks apply
 * to the very file that was opened. readRegularFile() relies on openRegularFile(), which passes a
 * checked descriptor on to a QFile, while the two path tests use lstat() and open nothing.
 * Failures come back as false, with a text where the method takes one.
 */
#include "storage/projectfileaccess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

bool lstatPath(const QString &path, struct stat &status)
{
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::lstat(native.constData(), &status) == 0;
}

} // namespace

bool ProjectFileAccess::openRegularFile(const QString &path, qint64 maxBytes, QFile &file, QString &error,
                                        int *errorCode)
{
    int unused = 0;
    // Gives the code below one place to write, whether or not the caller passed errorCode.
    int &code = errorCode ? *errorCode : unused;
    code = 0;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that opening a pipe with no writer returns at once; a link is refused by the
    // open itself rather than by a check that could race with it.
    const int descriptor =
        native.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        code = native.isEmpty() ? ENOENT : errno;
        error = systemErrorText(code);
        return false;
    }
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0) {
        code = errno;
        error = systemErrorText(code);
        ::close(descriptor);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = QStringLiteral("Not a regular file");
        ::close(descriptor);
        return false;
    }
    // The limit is inclusive: with maxBytes 100, a file of 100 bytes opens and one of 101 gives
    // EFBIG.
    if (status.st_size > maxBytes) {
        code = EFBIG;
        error = QStringLiteral("File too large");
        ::close(descriptor);
        return false;
    }
    // Once this succeeds the QFile owns the descriptor and closes it; until then each failing
    // branch must close it.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        ::close(descriptor);
        return false;
    }
    return true;
}

bool ProjectFileAccess::readRegularFile(const QString &path, qint64 maxBytes, QByteArray &bytes, QString &error)
{
    bytes.clear();
    QFile file;
    if (!openRegularFile(path, maxBytes, file, error))
        return false;
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        // A read that fails midway must not leave partial content with the caller.
        bytes.clear();
        return false;
    }
    return true;
}

bool ProjectFileAccess::isAbsentOrRegularFile(const QString &path)
{
    struct stat status = {};
    if (!lstatPath(path, status))
        return errno == ENOENT;
    return S_ISREG(status.st_mode);
}

bool ProjectFileAccess::isRealFolder(const QString &path)
{
    struct stat status = {};
    return lstatPath(path, status) && S_ISDIR(status.st_mode);
}

bool ProjectFileAccess::writeAll(int descriptor, const QByteArray &bytes, QString &error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // One call may take fewer bytes than asked: if 4 of 10 are written, the next starts at
        // offset 4 with 6 left.
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno and would repeat for ever, so it is reported as EIO.
        if (written <= 0) {
            error = systemErrorText(written < 0 ? errno : EIO);
            return false;
        }
        done += written;
    }
    return true;
}

QString ProjectFileAccess::systemErrorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}
