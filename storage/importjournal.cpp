#include "storage/importjournal.h"

#include "foundation/fileutils.h"
#include "foundation/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray FirstLine("import journal 1");
// The media folder was made for the import: undone, it goes when the import leaves it empty.
const QByteArray FolderMadeLine("folder made");
// A journal of a few hundred files is some tens of kilobytes; anything far past that is no journal.
const qint64 maxJournalBytes = 16 * 1024 * 1024;

QString bareUuid(const QString &uuid)
{
    return uuid.mid(1, uuid.size() - 2);
}

QString hiddenPrefix(const QString &uuid)
{
    return QLatin1Char('.') + bareUuid(uuid) + QLatin1Char('-');
}

QByteArray encoded(const QString &text)
{
    return text.toUtf8().toPercentEncoding();
}

QString decoded(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Appends the lines and writes them through to the disk; 0, or the system's reason.
int appendLines(const QString &path, const QByteArray &lines, int extraFlags)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | extraFlags, 0644);
    if (descriptor < 0)
        return errno;
    int error = SystemError::writeAll(descriptor, lines);
    if (error == 0 && ::fsync(descriptor) != 0)
        error = errno;
    if (::close(descriptor) != 0 && error == 0)
        error = errno;
    return error;
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// Deletes the folder's entry when it is a regular file (never a link) and, when identity is given,
// the very file of that device and inode.
void removeOwnFile(int folder, const QByteArray &name, const ImportJournal::PlacedFile *identity)
{
    struct stat status = {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return;
    if (identity && (quint64(status.st_dev) != identity->device || quint64(status.st_ino) != identity->inode))
        return;
    ::unlinkat(folder, name.constData(), 0);
}

struct Journal
{
    QString folder;
    bool folderMade = false;
    QVector<ImportJournal::PlacedFile> placed; // path: the file name in the folder
};

bool readJournal(const QString &path, const QString &uuid, Journal *journal)
{
    QFile file(path);
    if (QFileInfo(path).isSymLink() || !file.open(QIODevice::ReadOnly) || file.size() > maxJournalBytes)
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.at(0) != FirstLine || lines.at(1) != "uuid " + uuid.toUtf8() ||
        !lines.at(2).startsWith("folder "))
        return false;
    journal->folder = decoded(lines.at(2).mid(7));
    for (int i = 3; i < lines.size(); ++i) {
        if (lines.at(i) == FolderMadeLine) {
            journal->folderMade = true;
            continue;
        }
        const QList<QByteArray> fields = lines.at(i).split(' ');
        if (fields.size() != 4 || fields.at(0) != "placed")
            continue;
        ImportJournal::PlacedFile file;
        bool deviceRead = false;
        bool inodeRead = false;
        file.device = fields.at(1).toULongLong(&deviceRead);
        file.inode = fields.at(2).toULongLong(&inodeRead);
        file.path = decoded(fields.at(3));
        if (deviceRead && inodeRead && isPlainName(file.path))
            journal->placed.append(file);
    }
    return QFileInfo(journal->folder).isAbsolute();
}

} // namespace

QString ImportJournal::fileName()
{
    return QStringLiteral("import-journal");
}

QString ImportJournal::hiddenFileName(const QString &uuid, int number, const QString &suffix)
{
    // The suffix tells the media importer a picture from a film; one that could not be a suffix is left out.
    const bool keepSuffix = !suffix.isEmpty() && suffix.size() <= 16 && isPlainName(suffix);
    return hiddenPrefix(uuid) + QStringLiteral("%1").arg(number, 5, 10, QLatin1Char('0')) +
           (keepSuffix ? QLatin1Char('.') + suffix : QString());
}

ImportJournal::ImportJournal(const QString &projectFolder, const QString &uuid)
    : m_path(projectFolder + QLatin1Char('/') + fileName())
    , m_uuid(uuid)
{
}

int ImportJournal::begin(const QString &mediaFolder, bool folderMadeForIt)
{
    QByteArray lines = FirstLine + "\nuuid " + m_uuid.toUtf8() + "\nfolder " + encoded(mediaFolder) + '\n';
    if (folderMadeForIt)
        lines += FolderMadeLine + '\n';
    const int error = appendLines(m_path, lines, O_CREAT | O_EXCL);
    if (error != 0)
        return error;
    // The journal, and the project folder holding it, must outlive a power cut that the media files
    // written after them outlive.
    const QString projectFolder = QFileInfo(m_path).path();
    if (!flushFolder(projectFolder) || !flushFolder(QFileInfo(projectFolder).path()))
        return errno != 0 ? errno : EIO;
    return 0;
}

int ImportJournal::recordPlaced(const QVector<PlacedFile> &files)
{
    QByteArray lines;
    for (const PlacedFile &file : files) {
        lines += "placed " + QByteArray::number(file.device) + ' ' + QByteArray::number(file.inode) + ' ' +
                 encoded(QFileInfo(file.path).fileName()) + '\n';
    }
    return appendLines(m_path, lines, 0);
}

int ImportJournal::giveNames(const QVector<PlacedFile> &files)
{
    for (const PlacedFile &file : files) {
        const int error = renameWithoutReplacing(file.hiddenPath, file.path);
        if (error != 0)
            return error;
    }
    return 0;
}

void ImportJournal::undo(const QString &projectFolder, const QString &uuid)
{
    Journal journal;
    if (uuid.size() != 38 || !readJournal(projectFolder + QLatin1Char('/') + fileName(), uuid, &journal))
        return;
    // The folder is the one the user chose, which may well be reached through a link (a videos folder
    // on another disk); nothing in it is ever followed.
    const int folder = ::open(QFile::encodeName(journal.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    for (const PlacedFile &file : qAsConst(journal.placed))
        removeOwnFile(folder, QFile::encodeName(file.path), &file);

    const QByteArray prefix = QFile::encodeName(hiddenPrefix(uuid));
    QList<QByteArray> hidden;
    if (DIR *listing = ::fdopendir(::dup(folder))) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name.startsWith(prefix))
                hidden.append(name);
        }
        ::closedir(listing);
    }
    for (const QByteArray &name : qAsConst(hidden))
        removeOwnFile(folder, name, nullptr);
    ::close(folder);
    // rmdir takes only an empty folder, and never one that a link stands for.
    if (journal.folderMade)
        ::rmdir(QFile::encodeName(journal.folder).constData());
}

void ImportJournal::forget(const QString &projectFolder)
{
    QFile::remove(projectFolder + QLatin1Char('/') + fileName());
}

bool ImportJournal::exists(const QString &projectFolder)
{
    const QFileInfo journal(projectFolder + QLatin1Char('/') + fileName());
    return journal.exists() || journal.isSymLink();
}
