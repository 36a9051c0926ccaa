#include "storage/projecttransfer.h"

#include "storage/importjournal.h"
#include "storage/projectpackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace ProjectTransfer {

namespace {

// Numbers are tried until one is free; past this many taken names the folder is not one a user
// chose for an import, and the entry is left uncopied.
const int maxNumberAttempts = 100000;

} // namespace

int progressValue(qint64 bytesDone, qint64 total)
{
    if (total <= 0 || bytesDone <= 0)
        return 0;
    if (bytesDone >= total)
        return 1000;
    // bytesDone < total here; the wide product cannot overflow for any 64-bit count.
    return static_cast<int>((static_cast<__int128>(bytesDone) * 1000) / total);
}

bool isBuiltinPath(const QString &absolutePath)
{
    return absolutePath.startsWith(QLatin1String(":/builtin"), Qt::CaseInsensitive);
}

bool isExported(int mode, bool isMediaFile, bool usedOnTimeline, const QString &absolutePath)
{
    if (!isMediaFile || isBuiltinPath(absolutePath))
        return false;
    if (mode == 1 && !usedOnTimeline)
        return false;
    return QFileInfo(absolutePath).isFile();
}

QString storedFileName(const QString &storedPath)
{
    const int slash = qMax(storedPath.lastIndexOf('/'), storedPath.lastIndexOf('\\'));
    return storedPath.mid(slash + 1);
}

QString fitFileName(const QString &prefix, const QString &name, int maxBytes)
{
    if ((prefix + name).toUtf8().size() <= maxBytes)
        return prefix + name;
    // The suffix tells a picture from a film: it stays, unless it is no real suffix (too long to be one).
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString suffix = dot > 0 ? name.mid(dot) : QString();
    if (suffix.toUtf8().size() > 32)
        suffix.clear();
    QString base = suffix.isEmpty() ? name : name.left(dot);
    const int room = maxBytes - (prefix + suffix).toUtf8().size();
    // Whole characters only: a surrogate pair, and so a UTF-8 sequence, is never cut in two.
    int bytes = 0;
    int kept = 0;
    while (kept < base.size()) {
        const int length = base.at(kept).isHighSurrogate() && kept + 1 < base.size() ? 2 : 1;
        const int characterBytes = base.mid(kept, length).toUtf8().size();
        if (bytes + characterBytes > room)
            break;
        bytes += characterBytes;
        kept += length;
    }
    base.truncate(kept);
    return prefix + base + suffix;
}

QString numberedName(int n, const QString &storedPath)
{
    const QString prefix = QStringLiteral("%1 ").arg(n, 5, 10, QChar('0'));
    return fitFileName(prefix, storedFileName(storedPath), maxFileNameBytes);
}

NumberedTarget createNumberedTarget(const QString &folder, const QString &storedPath, const QString &uuid, int *n)
{
    const QString suffix = QFileInfo(storedFileName(storedPath)).suffix();
    for (int attempt = 0; attempt < maxNumberAttempts; ++attempt) {
        const int number = (*n)++;
        NumberedTarget target{folder + QLatin1Char('/') + numberedName(number, storedPath),
                              folder + QLatin1Char('/') + ImportJournal::hiddenFileName(uuid, number, suffix)};
        const QFileInfo taken(target.path);
        if (taken.exists() || taken.isSymLink())
            continue;
        QFile file(target.hiddenPath);
        struct stat status = {};
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return target;
        target.created = true;
        if (::fstat(file.handle(), &status) == 0) {
            target.device = quint64(status.st_dev);
            target.inode = quint64(status.st_ino);
        }
        return target;
    }
    const int number = (*n)++;
    return {folder + QLatin1Char('/') + numberedName(number, storedPath),
            folder + QLatin1Char('/') + ImportJournal::hiddenFileName(uuid, number, suffix)};
}

QString uniqueTitle(const QString &title, const QStringList &existingTitles)
{
    QString candidate = title;
    for (int k = 1; existingTitles.contains(candidate); ++k)
        candidate = QStringLiteral("%1 (%2)").arg(title, QString::number(k));
    return candidate;
}

QString listText(const QStringList &entries)
{
    if (entries.size() == 1)
        return entries.first();
    const int shown = qMin(entries.size(), 10);
    QString text;
    for (int i = 0; i < shown; ++i)
        text += QStringLiteral("\n%1. %2").arg(QString::number(i + 1), entries.at(i));
    if (entries.size() > shown)
        text += QStringLiteral("\n...");
    return text;
}

bool readProjectEntry(ProjectPackage &package, QByteArray *bytes)
{
    bytes->clear();
    if (!package.readFirstEntry())
        return false;
    const qint64 size = package.entrySize();
    if (size > maxProjectEntrySize)
        return false;
    *bytes = package.readEntryData(static_cast<qint32>(size));
    return bytes->size() == size;
}

qint64 totalEntrySize(ProjectPackage &package)
{
    // Entries never overlap and each lies inside the file, so the sum is at most the file size.
    qint64 total = package.entrySize();
    while (package.nextEntry())
        total += package.entrySize();
    return total;
}

bool mustMarkMissing(const QString &itemUuid, const QString &path, const QHash<QString, QString> &importedPaths)
{
    if (path.isEmpty() || isBuiltinPath(path))
        return false;
    const auto imported = importedPaths.constFind(itemUuid);
    return imported == importedPaths.constEnd() || imported.value() != path;
}

} // namespace ProjectTransfer
