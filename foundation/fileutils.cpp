#include "foundation/fileutils.h"

#include "foundation/globalconstants.h"
#include "foundation/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// A link is recreated with its own target text (relative links stay relative), so the copy neither
// takes in what the link points at nor follows it out of the tree. 0, or the system's reason.
int copyLink(const QString &link, const QString &target)
{
    const QByteArray linkPath = QFile::encodeName(link);
    QByteArray destination(PATH_MAX, '\0');
    const ssize_t length =
        ::readlink(linkPath.constData(), destination.data(), static_cast<size_t>(destination.size()));
    if (length < 0)
        return errno;
    if (length >= destination.size())
        return ENAMETOOLONG;
    destination.truncate(static_cast<int>(length));
    return ::symlink(destination.constData(), QFile::encodeName(target).constData()) == 0 ? 0 : errno;
}

// The system's reason of the call that just failed; a failure that left none still fails.
int lastError()
{
    return errno != 0 ? errno : EIO;
}

// Copies one regular file into a new file (an existing one is never opened), with the source's
// permissions. Written unbuffered through SystemError, which keeps the reason of a failed write (a
// buffered copy reports none once the disk is full). 0, or the system's reason.
int copyFile(const QString &source, const QString &target)
{
    const int from = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (from < 0)
        return errno;
    struct stat status = {};
    if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? lastError() : EINVAL;
        ::close(from);
        return error;
    }
    const int to =
        ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, status.st_mode & 07777);
    if (to < 0) {
        const int error = errno;
        ::close(from);
        return error;
    }
    constexpr int blockSize = 1 << 20;
    const std::unique_ptr<char[]> block(new char[blockSize]);
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(from, block.get(), blockSize);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        error = SystemError::writeAll(to, QByteArray::fromRawData(block.get(), int(got)));
        if (error != 0)
            break;
    }
    ::close(from);
    if (::close(to) != 0 && error == 0)
        error = lastError();
    return error;
}

// Makes one folder whose parent exists; 0 when it exists afterwards, or the system's reason.
int makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return 0;
    const int error = errno;
    return error == EEXIST && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink() ? 0 : error;
}

bool copyTree(const QString &source, const QString &target, int *error, const std::atomic<bool> *stop)
{
    const QDir sourceDir(source);
    // Sockets, pipes and devices hold no user work and reading a pipe would block: they are skipped.
    const QFileInfoList entries = sourceDir.entryInfoList(EveryEntry, QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        if (stop && stop->load()) {
            *error = ECANCELED;
            return false;
        }
        const QString to = joined(target, entry.fileName());
        if (entry.isSymLink())
            *error = copyLink(entry.filePath(), to);
        else if (entry.isDir())
            *error = makeFolder(to);
        else if (entry.isFile())
            *error = copyFile(entry.filePath(), to);
        if (*error != 0)
            return false;
        if (entry.isDir() && !entry.isSymLink() && !copyTree(entry.filePath(), to, error, stop))
            return false;
    }
    return true;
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

// Flushes a tree's files in batches: every file of a batch starts its write-back before the first
// is waited for, so the disk takes them together and most waits find their file already written
// (one wait after another cost a commit of the file system's journal each). A batch is kept small
// enough to stay far from the limit of open files.
class TreeFlush
{
public:
    ~TreeFlush() { waitForFiles(); }

    void add(const QString &folder)
    {
        const QFileInfoList entries = QDir(folder).entryInfoList(EveryEntry, QDir::DirsFirst);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink())
                continue;
            if (entry.isDir())
                add(entry.filePath());
            else if (entry.isFile())
                startFile(entry.filePath());
        }
        m_folders.push_back(folder);
    }

    // True when every file and folder was written through; the folders go after all their files.
    bool finish()
    {
        waitForFiles();
        for (const QString &folder : m_folders)
            m_flushed = syncEntry(folder, O_DIRECTORY) && m_flushed;
        m_folders.clear();
        return m_flushed;
    }

private:
    static constexpr size_t BatchSize = 128;

    void startFile(const QString &path)
    {
        const int descriptor =
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0) {
            m_flushed = false;
            return;
        }
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
        m_files.push_back(descriptor);
        if (m_files.size() >= BatchSize)
            waitForFiles();
    }

    void waitForFiles()
    {
        for (const int descriptor : m_files) {
            if (::fsync(descriptor) != 0 && errno != EINVAL)
                m_flushed = false;
            ::close(descriptor);
        }
        m_files.clear();
    }

    std::vector<int> m_files;
    std::vector<QString> m_folders;
    bool m_flushed = true;
};

} // namespace

bool ensureDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    QDir dir(path);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

bool copyDirectory(const QString &source, const QString &target, int *error, const std::atomic<bool> *stop)
{
    int reason = 0;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.isDir())
        reason = sourceInfo.exists() ? ENOTDIR : ENOENT;
    else if (!ensureDir(target))
        reason = lastError();
    const bool copied = reason == 0 && copyTree(source, target, &reason, stop);
    if (error)
        *error = copied ? 0 : reason;
    return copied;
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
    TreeFlush flush;
    flush.add(path);
    return flush.finish();
}

int renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that rename (some network ones): a second name cannot replace either.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno == EEXIST)
        return errno;
    // Nor second names (FAT): the name is looked at just before the rename.
    struct stat status = {};
    if (::lstat(target.constData(), &status) == 0)
        return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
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
