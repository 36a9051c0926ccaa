#pragma once

#include "storage/storagefailure.h"

#include <QString>
#include <QVector>

#include <memory>

class Document;
class ProjectPackage;

// The file work of a project export: writes the project file and the chosen media files into a
// package. Made on the GUI thread, run once on a worker of the global thread pool; while it runs,
// the GUI thread touches only the package's cancel flag and byte counter.
class ProjectExportJob
{
public:
    // One media file to pack, under the uuid of its library item.
    struct Entry
    {
        QString uuid;
        QString path;
    };

    // The library's media files an export mode packs (0 the whole library, 1 what the timeline
    // uses), never the program's own resources. Reads the library model: GUI thread.
    static QVector<Entry> selectEntries(Document *document, int mode);
    // The bytes of the media files alone: the progress divisor.
    static qint64 totalSize(const QVector<Entry> &entries);
    // The bytes the whole package takes on the disk: the tag, the project file and every media file,
    // each behind its header. A package replacing an older one is written whole beside it first, so
    // this is what the free space must hold.
    static qint64 packageSize(qint64 projectFileBytes, const QVector<Entry> &entries);

    ProjectExportJob(std::shared_ptr<ProjectPackage> package, const QString &targetPath, const QString &projectFilePath,
                     const QVector<Entry> &entries);

    // Worker thread. The package takes its name only when it was written whole; otherwise a file of
    // that name is left as it was, and the result says what failed (Cancelled after a cancel).
    StorageFailure run();

private:
    std::shared_ptr<ProjectPackage> m_package;
    QString m_targetPath;
    QString m_projectFilePath;
    QVector<Entry> m_entries;
};
