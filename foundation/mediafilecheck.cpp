/*
 * Classifies a path from its metadata. problem() reports the first obstacle it meets,
 * isRegularFile() tests only the type, and text() words the result for the user.
 */
#include "foundation/mediafilecheck.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

MediaFileCheck::Problem MediaFileCheck::problem(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    if (native.isEmpty() || ::stat(native.constData(), &status) != 0)
        return errno == EACCES ? NoAccess : Missing;
    if (S_ISDIR(status.st_mode))
        return Folder;
    if (!S_ISREG(status.st_mode))
        return NotRegularFile;
    // Size is tested after type, because a pipe or device usually reports size 0 and would pass
    // for an empty file.
    if (status.st_size == 0)
        return Empty;
    // stat() succeeds without read permission on the file itself, so that is tested separately,
    // for the real user id.
    if (::access(native.constData(), R_OK) != 0)
        return NoAccess;
    return None;
}

bool MediaFileCheck::isRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status = {};
    return !native.isEmpty() && ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

QString MediaFileCheck::text(Problem problem)
{
    switch (problem) {
    case None:
        return QString();
    case Missing:
        return QStringLiteral("файл не найден");
    case Folder:
        return QStringLiteral("на месте файла находится папка");
    case NotRegularFile:
        return QStringLiteral("это не файл, а устройство или канал");
    case Empty:
        return QStringLiteral("файл пуст");
    case NoAccess:
        return QStringLiteral("нет доступа к файлу");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}
