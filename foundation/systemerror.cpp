/*
 * Words errno values for the user and writes whole byte arrays through raw descriptors. Both
 * writers loop until every byte is taken and return the error number itself, ready for text(), so
 * later calls that change errno cannot lose it.
 */
#include "foundation/systemerror.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

QString SystemError::text(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("недостаточно места на диске");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EFBIG:
        return QStringLiteral("файл превысил допустимый размер");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENOENT:
        return QStringLiteral("папка или файл не найдены");
    case ENOTDIR:
        return QStringLiteral("путь ведёт не в папку");
    case EISDIR:
        return QStringLiteral("на этом месте находится папка");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода на диске");
    case ENOMEM:
        return QStringLiteral("недостаточно памяти");
    // Without this case the system's text for 0 would report success inside a failure message.
    case 0:
        return QStringLiteral("неизвестная ошибка");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

int SystemError::writeAll(int descriptor, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // One call may take only part: if 4 of 10 bytes are written, the next starts at byte 4
        // with 6 left.
        const ssize_t written = ::write(descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        // A signal arrived before anything was written; the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so EIO stands for it, and the loop cannot spin without
        // progress.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}

int SystemError::writeAllAt(int descriptor, const QByteArray &bytes, qint64 offset)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        // File position and data pointer advance together: from offset 100, with 4 bytes done,
        // writing resumes at 104.
        const ssize_t written =
            ::pwrite(descriptor, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}
