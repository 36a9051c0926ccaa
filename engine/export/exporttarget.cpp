#include "engine/export/exporttarget.h"

#include "foundation/systemerror.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QLatin1String TemporaryMark(".kvexport-");
const QLatin1String TemporaryEnd(".part");
const QLatin1String NoteEnd(".note");
constexpr int TokenDigits = 6;
constexpr int CreateAttempts = 16;
constexpr qint64 LongestNoteBytes = 4 * PATH_MAX;

// When the process started, in clock ticks since boot (field 22 of /proc/<pid>/stat): with the id it
// names one process, even after the id has been given to another one. -1 when there is none.
qint64 processStartTicks(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces and parentheses of its own.
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    // Fields from the third (the state) on; the start time is the twenty-second.
    constexpr int StartTimeIndex = 22 - 3;
    bool ok = false;
    const qint64 ticks = fields.size() > StartTimeIndex ? fields.at(StartTimeIndex).toLongLong(&ok) : -1;
    return ok ? ticks : -1;
}

bool lstatPath(const QString &path, struct stat &status)
{
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::lstat(native.constData(), &status) == 0;
}

int flushToDisk(const QString &path, int flags)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    const int result = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return result;
}

// The final file name, shortened when the temporary's longer name would pass the file system's limit.
QString temporaryStem(const QString &fileName, int suffixBytes)
{
    QString stem = fileName;
    while (!stem.isEmpty() && QFile::encodeName(stem).size() + suffixBytes > NAME_MAX)
        stem.chop(1);
    return stem;
}

const QRegularExpression &temporaryPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^.+\\.kvexport-(\\d+)-([0-9a-f]{%1})\\.part$").arg(TokenDigits));
    return pattern;
}

const QRegularExpression &notePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-(\\d+)-([0-9a-f]{%1})\\.note$").arg(TokenDigits));
    return pattern;
}

// The note's contents: the temporary's path, when the note is a small regular file of its own.
QString readNote(const QString &notePath)
{
    const int descriptor = ::open(QFile::encodeName(notePath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return QString();
    QFile file;
    struct stat status = {};
    QString path;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= LongestNoteBytes &&
        file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        path = QFile::decodeName(file.readAll());
    else
        ::close(descriptor);
    return path;
}

} // namespace

exporttarget::exporttarget(const QString &finalPath)
    : m_finalPath(finalPath)
{
}

exporttarget::~exporttarget()
{
    discard();
}

void exporttarget::noteError(int error)
{
    if (m_error == 0 && error != 0)
        m_error = error;
}

bool exporttarget::finalNameTaken()
{
    struct stat status = {};
    if (!lstatPath(m_finalPath, status))
        return false;
    // A link is replaced as a link; a folder, a pipe or a device is never replaced.
    if (S_ISDIR(status.st_mode)) {
        noteError(EISDIR);
        return true;
    }
    if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
        noteError(EEXIST);
        return true;
    }
    return false;
}

bool exporttarget::create()
{
    discard();
    m_committed = false;
    const QFileInfo final(m_finalPath);
    if (m_finalPath.isEmpty() || final.fileName().isEmpty()) {
        noteError(EINVAL);
        return false;
    }
    if (finalNameTaken())
        return false;
    const QString pid = QString::number(::getpid());
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        const QString token = QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1 << (4 * TokenDigits)),
                                                       TokenDigits, 16, QLatin1Char('0'));
        const QString suffix = TemporaryMark + pid + QLatin1Char('-') + token + TemporaryEnd;
        const QString stem = temporaryStem(final.fileName(), QFile::encodeName(suffix).size());
        m_temporaryPath = final.absolutePath() + QLatin1Char('/') + stem + suffix;
        // Noted before the file exists, so that no temporary is ever left without its note.
        m_notePath = recordFolder() + QLatin1Char('/') + pid + QLatin1Char('-') +
                     QString::number(processStartTicks(::getpid())) + QLatin1Char('-') + token + NoteEnd;
        writeNote();
        const int descriptor =
            ::open(QFile::encodeName(m_temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ::close(descriptor);
            return true;
        }
        const int error = errno;
        removeNote();
        m_temporaryPath.clear();
        if (error != EEXIST) {
            noteError(error);
            return false;
        }
    }
    noteError(EEXIST);
    return false;
}

bool exporttarget::commit()
{
    if (m_committed)
        return true;
    if (m_temporaryPath.isEmpty()) {
        noteError(ENOENT);
        return false;
    }
    // The data reach the disk before the name does: after a crash of the system the final name holds
    // the earlier file or the whole new one, never a file whose blocks were not yet written.
    const int flushed = flushToDisk(m_temporaryPath, O_RDONLY);
    if (flushed != 0) {
        noteError(flushed);
        return false;
    }
    if (finalNameTaken())
        return false;
    if (::rename(QFile::encodeName(m_temporaryPath).constData(), QFile::encodeName(m_finalPath).constData()) != 0) {
        noteError(errno);
        return false;
    }
    m_committed = true;
    m_temporaryPath.clear();
    // The rename itself is kept by the folder's entry; a folder that cannot be flushed costs only that.
    flushToDisk(QFileInfo(m_finalPath).absolutePath(), O_RDONLY | O_DIRECTORY);
    removeNote();
    return true;
}

void exporttarget::discard()
{
    if (!m_temporaryPath.isEmpty() && !m_committed)
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
    m_temporaryPath.clear();
    removeNote();
}

void exporttarget::writeNote()
{
    // A note that cannot be written only costs the clean-up of this export after a kill; the export
    // itself goes on.
    if (!QDir().mkpath(recordFolder())) {
        m_notePath.clear();
        return;
    }
    const QByteArray native = QFile::encodeName(m_notePath);
    const int descriptor = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        m_notePath.clear();
        return;
    }
    const int written = SystemError::writeAll(descriptor, QFile::encodeName(m_temporaryPath));
    ::close(descriptor);
    if (written != 0) {
        ::unlink(native.constData());
        m_notePath.clear();
    }
}

void exporttarget::removeNote()
{
    if (!m_notePath.isEmpty())
        ::unlink(QFile::encodeName(m_notePath).constData());
    m_notePath.clear();
}

bool exporttarget::isTemporaryName(const QString &fileName)
{
    return temporaryPattern().match(fileName).hasMatch();
}

QString exporttarget::recordFolder()
{
    return CApplicaiton::dataFolderPath(QStringLiteral("exportparts"));
}

int exporttarget::removeLeftovers(const QString &recordFolder)
{
    int removed = 0;
    const QDir folder(recordFolder);
    if (recordFolder.isEmpty() || !folder.exists())
        return removed;
    const QStringList notes = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString &name : notes) {
        const QRegularExpressionMatch note = notePattern().match(name);
        if (!note.hasMatch())
            continue;
        const qint64 pid = note.captured(1).toLongLong();
        const qint64 started = note.captured(2).toLongLong();
        // An export of a process that still runs (another instance, a test beside this one) is its own.
        if (processStartTicks(pid) == started)
            continue;
        const QString notePath = folder.filePath(name);
        const QString temporary = readNote(notePath);
        // Only a file named as this note's temporary is removed: a note never takes anything else.
        const QRegularExpressionMatch part = temporaryPattern().match(QFileInfo(temporary).fileName());
        struct stat status = {};
        if (part.hasMatch() && part.captured(1) == note.captured(1) && part.captured(2) == note.captured(3) &&
            lstatPath(temporary, status) && S_ISREG(status.st_mode) &&
            ::unlink(QFile::encodeName(temporary).constData()) == 0)
            ++removed;
        ::unlink(QFile::encodeName(notePath).constData());
    }
    return removed;
}
