#include "storage/projectexportjob.h"

#include "document/document.h"
#include "library/medialibrarymodel.h"
#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"

#include <QFileInfo>

namespace {

const QString ProjectFileEntryName = QStringLiteral("document.json");

} // namespace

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

qint64 ProjectExportJob::packageSize(qint64 projectFileBytes, const QVector<Entry> &entries)
{
    // The tag and its zero word, then per entry the marker word and a header of the fixed fields,
    // the name, its zero byte and the check byte.
    const auto entryBytes = [](const QString &name, qint64 dataBytes) {
        return 8 + ProjectPackage::minHeaderLength + name.toUtf8().size() + dataBytes;
    };
    qint64 total = 16 + entryBytes(ProjectFileEntryName, projectFileBytes);
    for (const Entry &entry : entries)
        total += entryBytes(entry.uuid, QFileInfo(entry.path).size());
    return total;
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

StorageFailure ProjectExportJob::run()
{
    if (!m_package->open(m_targetPath, ProjectPackage::WriteMode))
        return m_package->lastFailure();
    StorageFailure failure;
    if (!m_package->addFile(m_projectFilePath, ProjectFileEntryName)) {
        failure = m_package->lastFailure();
        // The project file is no media file: its failure names it as what it is.
        if (failure.step() == StorageFailure::ReadMedia)
            failure = StorageFailure::system(StorageFailure::ReadProject, m_projectFilePath, failure.error());
    }
    for (int i = 0; !failure.failed() && i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        // A file removed since the export began is left out, as it would have been at the start.
        if (!QFileInfo(entry.path).isFile())
            continue;
        if (!m_package->addFile(entry.path, entry.uuid))
            failure = m_package->lastFailure();
    }
    if (failure.failed()) {
        m_package->discard();
        return failure;
    }
    if (!m_package->close())
        return m_package->lastFailure();
    return StorageFailure();
}
