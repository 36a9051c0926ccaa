#include "app/previewcachecleanup.h"

#include "storage/documentsstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The reverse-video stores are the only files written into a preview cache.
const QByteArray CacheFileSuffix(".rev");

} // namespace

QList<PreviewCacheCleanup::Project> PreviewCacheCleanup::snapshot(DocumentsStorage *storage)
{
    QList<Project> projects;
    if (!storage)
        return projects;
    const DocumentsList documents = storage->sortedDocuments(DocumentsStorage::ModifiedAscending);
    for (Document *document : documents)
        projects.append({document->uuid(), document->modifiedTime(), storage->previewCachePath(document)});
    return projects;
}

bool PreviewCacheCleanup::isDue(const QString &dataFolder, const QDateTime &now)
{
    return QFileInfo(dataFolder).lastModified().toLocalTime().date() != now.toLocalTime().date();
}

PreviewCacheCleanup::PreviewCacheCleanup(QList<Project> oldestFirst, std::function<QString()> currentUuid)
    : m_projects(std::move(oldestFirst))
    , m_currentUuid(std::move(currentUuid))
{
}

qint64 PreviewCacheCleanup::run(const QDateTime &now)
{
    const QDateTime threshold = now.addDays(-OldAfterDays);
    while (!m_projects.isEmpty() && !(m_projects.last().modified < threshold))
        m_projects.removeLast();

    qint64 total = 0;
    for (const Project &project : qAsConst(m_projects))
        total += cacheBytes(project.cacheFolder);

    // The total is looked at again only after a whole project was trimmed.
    while (total > LimitBytes && !m_projects.isEmpty()) {
        const Project project = m_projects.takeFirst();
        if (!isCurrent(project.uuid))
            total -= trim(project);
    }
    return total;
}

int PreviewCacheCleanup::openOwnFolder(const QString &folder)
{
    // Only a real folder of ours: a link in the caches' folder (planted, or from a copied data folder)
    // would take the trim wherever it points. The check is the open itself, so nothing can swap the
    // folder for a link between a check and the deletions.
    if (folder.isEmpty())
        return -1;
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QVector<PreviewCacheCleanup::CacheFile> PreviewCacheCleanup::cacheFiles(int folder)
{
    QVector<CacheFile> files;
    DIR *listing = ::fdopendir(::dup(folder));
    if (!listing)
        return files;
    while (const dirent *entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(CacheFileSuffix))
            continue;
        // A link's target is not ours: neither counted nor deleted.
        struct stat status = {};
        if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        files.append({name, qint64(status.st_size)});
    }
    ::closedir(listing);
    return files;
}

qint64 PreviewCacheCleanup::cacheBytes(const QString &folder)
{
    const int descriptor = openOwnFolder(folder);
    if (descriptor < 0)
        return 0;
    qint64 bytes = 0;
    for (const CacheFile &file : cacheFiles(descriptor))
        bytes += file.bytes;
    ::close(descriptor);
    return bytes;
}

bool PreviewCacheCleanup::isCurrent(const QString &uuid) const
{
    if (!m_currentUuid)
        return false;
    const QString current = m_currentUuid();
    return current == uuid || (!QUuid(uuid).isNull() && QUuid(current) == QUuid(uuid));
}

qint64 PreviewCacheCleanup::trim(const Project &project) const
{
    const int folder = openOwnFolder(project.cacheFolder);
    if (folder < 0)
        return 0;
    qint64 deleted = 0;
    for (const CacheFile &file : cacheFiles(folder)) {
        // Asked again before every file: the project may have become current since the last one.
        if (isCurrent(project.uuid))
            break;
        // Removes the entry itself, which the listing found to be a plain file.
        if (::unlinkat(folder, file.name.constData(), 0) == 0)
            deleted += file.bytes;
    }
    ::close(folder);
    return deleted;
}
