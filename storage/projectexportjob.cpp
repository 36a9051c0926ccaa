#include "storage/projectexportjob.h"

#include "document/document.h"
#include "library/medialibrarymodel.h"
#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"

#include <QFileInfo>

QVector<ProjectExportJob::Entry> ProjectExportJob::selectEntries(Document *document, int mode)
{
    QVector<Entry> entries;
    const MediaLibraryModel *model = document ? document->libraryModel() : nullptr;
    if (!model)
        return entries;
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaLibraryItem item = model->item(model->index(row, 0));
        const bool isMediaFile =
            item.clipType == Enums::VideoClip || item.clipType == Enums::AudioClip || item.clipType == Enums::PhotoClip;
        const QString path = item.file.absoluteFilePath();
        if (ProjectTransfer::isExported(mode, isMediaFile, item.isUsed, path))
            entries.append({item.uuid, path});
    }
    return entries;
}

qint64 ProjectExportJob::totalSize(const QVector<Entry> &entries)
{
    qint64 total = 0;
    for (const Entry &entry : entries)
        total += QFileInfo(entry.path).size();
    return total;
}

ProjectExportJob::ProjectExportJob(std::shared_ptr<ProjectPackage> package, const QString &targetPath,
                                   const QString &projectFilePath, const QVector<Entry> &entries)
    : m_package(std::move(package))
    , m_targetPath(targetPath)
    , m_projectFilePath(projectFilePath)
    , m_entries(entries)
{
}

bool ProjectExportJob::run()
{
    if (!m_package->open(m_targetPath, ProjectPackage::WriteMode))
        return false;
    bool written = m_package->addFile(m_projectFilePath, QStringLiteral("document.json"));
    for (int i = 0; written && i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        // A file removed since the export began is left out, as it would have been at the start.
        if (!QFileInfo(entry.path).isFile())
            continue;
        written = m_package->addFile(entry.path, entry.uuid);
    }
    const bool closed = m_package->close();
    return written && closed;
}
