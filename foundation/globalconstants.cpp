/*
 * Holds the shared values that need construction, each as a function-local static built on first
 * use. The lists stay constant and are handed out by reference; the storage root path can change,
 * so it sits beside a mutex and is returned by value.
 */
#include "foundation/globalconstants.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

struct StorageRoot
{
    QMutex mutex;
    QString path;
};

// The project writer reads the root from worker threads while the storage may set it.
StorageRoot &storageRoot()
{
    static StorageRoot root;
    return root;
}

} // namespace

namespace StorageNames {

const QStringList &olderRoots()
{
    static const QStringList roots{QStringLiteral("documents_v3"), QStringLiteral("documents_v2"),
                                   QStringLiteral("documents")};
    return roots;
}

QString storageRootPath()
{
    StorageRoot &root = storageRoot();
    QMutexLocker locker(&root.mutex);
    // The copy is made before the locker releases the mutex, so a later set cannot alter it.
    return root.path;
}

void setStorageRootPath(const QString &path)
{
    StorageRoot &root = storageRoot();
    QMutexLocker locker(&root.mutex);
    root.path = path;
}

} // namespace StorageNames

namespace Constants {

const QStringList &fileSizeUnits()
{
    static const QStringList units{QStringLiteral("Б"), QStringLiteral("КБ"), QStringLiteral("МБ"),
                                   QStringLiteral("ГБ"), QStringLiteral("ТБ")};
    return units;
}

} // namespace Constants
