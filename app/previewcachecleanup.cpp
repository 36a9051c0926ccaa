#include "app/previewcachecleanup.h"

#include "storage/documentsstorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

// The reverse-video stores are the only files written into a preview cache.
const QString CacheFilePattern = QStringLiteral("*.rev");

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

QStringList PreviewCacheCleanup::cacheFiles(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    QStringList paths;
    const QStringList names = dir.entryList({CacheFilePattern}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        paths.append(dir.filePath(name));
    return paths;
}

qint64 PreviewCacheCleanup::cacheBytes(const QString &folder)
{
    qint64 bytes = 0;
    const QStringList files = cacheFiles(folder);
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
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
    qint64 deleted = 0;
    const QStringList files = cacheFiles(project.cacheFolder);
    for (const QString &file : files) {
        // Asked again before every file: the project may have become current since the last one.
        if (isCurrent(project.uuid))
            break;
        const qint64 size = QFileInfo(file).size();
        if (QFile::remove(file))
            deleted += size;
    }
    return deleted;
}
