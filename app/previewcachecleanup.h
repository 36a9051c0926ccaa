#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class DocumentsStorage;

// Keeps the preview caches of old projects from filling the disk: once a day, when the data folder
// was last modified on an earlier day, the reverse-video stores of projects not modified for ten
// days are deleted, oldest project first, until the caches of those projects take no more than
// 2 GiB. The current project's cache counts but is never touched.
//
// Threads: the list of projects is taken on the GUI thread (snapshot) as plain values, so the
// worker that runs the clean-up never reaches a Document, which the GUI thread may remove at any
// time. The worker asks currentUuid, which must be safe to call from it, right before each deletion,
// so a project made current meanwhile keeps its cache.
//
// Only the editor's own files go: a cache folder that is a symbolic link is passed by, and a link
// inside one is neither followed nor counted, so that no link can lead the trim to a user's files.
class PreviewCacheCleanup
{
public:
    struct Project
    {
        QString uuid;
        QDateTime modified;
        // Empty when the project has no preview cache of its own.
        QString cacheFolder;
    };

    // Caches of old projects beyond this are trimmed; exactly this much is kept.
    static constexpr qint64 LimitBytes = qint64(2) * 1024 * 1024 * 1024;
    static constexpr int OldAfterDays = 10;

    // The listed projects, oldest modification first. GUI thread.
    static QList<Project> snapshot(DocumentsStorage *storage);

    // Whether the data folder was last modified on another day than now's (both local).
    static bool isDue(const QString &dataFolder, const QDateTime &now);

    PreviewCacheCleanup(QList<Project> oldestFirst, std::function<QString()> currentUuid);

    // The clean-up itself; returns the bytes the old projects' caches take afterwards. Any thread.
    qint64 run(const QDateTime &now);

private:
    struct CacheFile
    {
        QByteArray name;
        qint64 bytes = 0;
    };

    // The cache folder opened for its entries, or -1 when it is missing or not a real folder.
    static int openOwnFolder(const QString &folder);
    // The reverse-video stores in the opened folder that are plain files (links are left alone).
    static QVector<CacheFile> cacheFiles(int folder);
    static qint64 cacheBytes(const QString &folder);
    bool isCurrent(const QString &uuid) const;
    // The bytes deleted.
    qint64 trim(const Project &project) const;

    QList<Project> m_projects;
    std::function<QString()> m_currentUuid;
};
