#include "foundation/fileutils.h"

#include "foundation/globalconstants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// A link is recreated with its own target text (relative links stay relative), so the copy neither
// takes in what the link points at nor follows it out of the tree.
bool copyLink(const QString &link, const QString &target)
{
    const QByteArray linkPath = QFile::encodeName(link);
    QByteArray destination(PATH_MAX, '\0');
    const ssize_t length =
        ::readlink(linkPath.constData(), destination.data(), static_cast<size_t>(destination.size()));
    if (length < 0 || length >= destination.size())
        return false;
    destination.truncate(static_cast<int>(length));
    return ::symlink(destination.constData(), QFile::encodeName(target).constData()) == 0;
}

// fsync of one file or folder, opened without following a link and without waiting on a pipe that
// took its place. EINVAL: the file system keeps nothing that such a call could write.
bool syncEntry(const QString &path, int kind)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | kind);
    if (descriptor < 0)
        return false;
    const bool synced = ::fsync(descriptor) == 0 || errno == EINVAL;
    ::close(descriptor);
    return synced;
}

} // namespace

bool ensureDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

bool copyDirectory(const QString &source, const QString &target)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir() || !ensureDir(target))
        return false;
    const QDir sourceDir(source);
    // Sockets, pipes and devices hold no user work and reading a pipe would block: they are skipped.
    const QFileInfoList entries = sourceDir.entryInfoList(EveryEntry, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        const QString to = joined(target, entry.fileName());
        if (entry.isSymLink()) {
            if (!copyLink(entry.filePath(), to))
                return false;
        } else if (entry.isDir()) {
            if (!QDir().mkpath(to) || !copyDirectory(entry.filePath(), to))
                return false;
        } else if (entry.isFile()) {
            if (!QFile::copy(entry.filePath(), to))
                return false;
        }
    }
    return true;
}

bool removeDirectory(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return QFile::remove(path); // the link goes, what it points at stays
    if (!info.exists())
        return true;
    const QFileInfoList entries = QDir(path).entryInfoList(EveryEntry, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            removeDirectory(entry.filePath());
        else
            QFile::remove(entry.filePath());
    }
    return QDir().rmdir(path);
}

bool flushFolder(const QString &path)
{
    return syncEntry(path, O_DIRECTORY);
}

bool flushTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
    bool flushed = true;
    const QFileInfoList entries = QDir(path).entryInfoList(EveryEntry, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir())
            flushed = flushTree(entry.filePath()) && flushed;
        else if (entry.isFile())
            flushed = syncEntry(entry.filePath(), 0) && flushed;
    }
    return flushFolder(path) && flushed;
}

QString sizeText(quint64 bytes)
{
    const QStringList &units = Constants::fileSizeUnits();
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < units.size() - 1) {
        value /= 1024.0;
        ++unit;
    }
    // QString::number formats in the C locale.
    return QString::number(value, 'f', 1) + units.at(unit);
}
