#include "storage/projectimportjob.h"

#include "document/document.h"
#include "library/imediaimporter.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"
#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace {

const QLatin1String CantImportMark(" [can't import]");

bool isMediaFile(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::AudioClip || type == Enums::PhotoClip;
}

} // namespace

ProjectImportJob::ProjectImportJob(std::shared_ptr<ProjectPackage> package, const QString &packagePath,
                                   const QString &targetFolder, const QString &uuid, QThread *documentThread)
    : m_package(std::move(package))
    , m_packagePath(packagePath)
    , m_targetFolder(targetFolder)
    , m_uuid(uuid)
    , m_documentThread(documentThread)
{
}

StorageFailure ProjectImportJob::run()
{
    if (!m_package->open(m_packagePath, ProjectPackage::ReadMode)) {
        const StorageFailure failure = m_package->lastFailure();
        m_package->close();
        return failure;
    }
    m_total.store(ProjectTransfer::totalEntrySize(*m_package));
    // A package cut short or damaged in a header would import without the media of every later
    // entry: their items would be marked missing or dropped without a word. Such a package is almost
    // always an interrupted transfer the user can repeat, so it is refused whole, as a damaged one.
    if (m_package->walkState() == ProjectPackage::WalkState::Damaged) {
        m_package->close();
        return damagedPackage();
    }

    QByteArray bytes;
    DocumentSerializer reader;
    // The imported project lives beside its original: its clips get identities of their own.
    reader.setRenewUuids(true);
    if (!ProjectTransfer::readProjectEntry(*m_package, &bytes)) {
        m_package->close();
        return StorageFailure::reason(StorageFailure::ProjectEntry, m_packagePath,
                                      QStringLiteral("его не удалось прочитать целиком"));
    }
    if (!(m_document = reader.createFromBytes(bytes))) {
        m_package->close();
        const StorageFailure read = reader.readFailure();
        if (read.isCancelled())
            return read;
        return StorageFailure::reason(StorageFailure::ProjectEntry, m_packagePath,
                                      read.failed() ? read.reasonText() : QStringLiteral("в нём нет данных проекта"));
    }
    m_skippedClipCount = reader.skippedClipCount();

    const StorageFailure copied = copyMedia();
    m_package->close();
    pruneLibrary();
    markForeignPaths();
    m_document->moveToThread(m_documentThread);
    return copied;
}

StorageFailure ProjectImportJob::damagedPackage() const
{
    return StorageFailure::damagedPackage(m_packagePath);
}

StorageFailure ProjectImportJob::extractionFailure() const
{
    if (m_package->targetWriteError() != 0)
        return StorageFailure::system(StorageFailure::CopyMedia, m_targetFolder, m_package->targetWriteError());
    const StorageFailure failure = m_package->lastFailure();
    return failure.failed() ? failure : StorageFailure::system(StorageFailure::ReadPackage, m_packagePath, EIO);
}

StorageFailure ProjectImportJob::copyMedia()
{
    MediaLibraryModel *model = m_document->libraryModel();
    IMediaImporter *importer = IMediaImporter::instance();
    if (!importer)
        return StorageFailure::reason(StorageFailure::CopyMedia, m_targetFolder,
                                      QStringLiteral("проверка медиафайлов недоступна"));
    int number = 1;
    while (m_package->nextEntry()) {
        const QString uuid = m_package->entryName();
        // An entry met before names the same item again: its file is in place already, and a second
        // copy would be referred to by nothing.
        if (m_seenEntries.contains(uuid))
            continue;
        m_seenEntries.insert(uuid);
        const QModelIndex index = model->indexByUuid(uuid);
        if (!index.isValid())
            continue;
        const MediaLibraryItem item = model->item(index);
        // Only media files come from entries; a colour or a built-in item never takes a file.
        if (!isMediaFile(item.clipType))
            continue;

        const ProjectTransfer::NumberedTarget target =
            ProjectTransfer::createNumberedTarget(m_targetFolder, item.file.filePath(), m_uuid, &number);
        if (target.created) {
            m_placedFiles.append({target.hiddenPath, target.path, target.device, target.inode});
            if (!m_package->extractEntry(target.hiddenPath))
                return extractionFailure();
        }
        // A target that could not be made is not copied; the probe of the missing file marks the item.
        MediaLibraryItem probed = newLibraryItem();
        QString error;
        QString warning;
        const bool usable = importer->importMedia(target.hiddenPath, probed, error, warning);
        // The user knows the file by the name it will have.
        const QString hiddenShown = QDir::toNativeSeparators(QFileInfo(target.hiddenPath).absoluteFilePath());
        const QString shown = QDir::toNativeSeparators(QFileInfo(target.path).absoluteFilePath());
        if (!error.isEmpty())
            m_errors.append(error.replace(hiddenShown, shown));
        if (!warning.isEmpty())
            m_warnings.append(warning.replace(hiddenShown, shown));

        QString path = target.path;
        if (usable && !probed.aliasFilePath.isEmpty())
            path = probed.aliasFilePath;
        if (!usable)
            path += CantImportMark;
        model->setData(index, path, MediaLibraryModel::FilePathRole);
        m_importedPaths.insert(uuid, path);
    }
    // The size walk found the file whole; one changed under us since is refused all the same.
    if (m_package->walkState() != ProjectPackage::WalkState::CleanEnd)
        return damagedPackage();
    return StorageFailure();
}

void ProjectImportJob::pruneLibrary()
{
    MediaLibraryModel *model = m_document->libraryModel();
    QStringList orphans;
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaLibraryItem item = model->item(model->index(row, 0));
        if (isMediaFile(item.clipType) && !m_seenEntries.contains(item.uuid) &&
            item.uuid != MediaItemsUuids::SilenceItem && !ProjectTransfer::isBuiltinPath(item.file.absoluteFilePath()))
            orphans.append(item.uuid);
    }
    // Last row first: a removal leaves the rows before it in place, so each look-up of the next
    // orphan still finds it at once instead of scanning the library again.
    for (auto it = orphans.crbegin(); it != orphans.crend(); ++it)
        model->removeItem(*it);
}

void ProjectImportJob::markForeignPaths()
{
    MediaLibraryModel *model = m_document->libraryModel();
    QVector<MediaLibraryItem> changed;
    for (int row = 0; row < model->rowCount(); ++row) {
        MediaLibraryItem item = model->item(model->index(row, 0));
        bool change = false;
        const QString path = item.file.filePath();
        if (ProjectTransfer::mustMarkMissing(item.uuid, path, m_importedPaths)) {
            item.file = QFileInfo(path + CantImportMark);
            change = true;
        }
        if (ProjectTransfer::mustMarkMissing(item.uuid, item.aliasFilePath, m_importedPaths)) {
            item.aliasFilePath.clear();
            change = true;
        }
        if (change)
            changed.append(item);
    }
    if (!changed.isEmpty())
        model->mergeItems(changed);
}
