// The project package operations of DocumentsStorage: export, import and the sizes the export and
// import dialogs check against the free space. The file work runs as one job on the global thread
// pool while the GUI thread keeps the interface alive.

#include "storage/documentsstorage.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/fileutils.h"
#include "foundation/iprogresswindow.h"
#include "foundation/systemerror.h"
#include "storage/documentserializer.h"
#include "storage/importjournal.h"
#include "storage/projectexportjob.h"
#include "storage/projectimportjob.h"
#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"
#include "uilib/csystemtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>
#include <QUuid>
#include <QtConcurrent>

#include <cerrno>

namespace {

// Short jobs finish before the progress window would only flicker.
const int progressDelayMs = 500;
// How often the shown window takes the package's progress and passes a cancel on.
const int progressRefreshMs = 50;

QString exportFailedText(const StorageFailure &failure)
{
    return QStringLiteral("Не удалось экспортировать файл проекта: %1.").arg(failure.text());
}

QString importFailedText()
{
    return QStringLiteral("Не удалось загрузить проект: неверный формат файла или он повреждён.");
}

// Why an import failed, for the user: a file that is no package at all keeps the plain words.
QString importFailedText(const StorageFailure &failure)
{
    if (failure.step() == StorageFailure::NotAPackage)
        return importFailedText();
    return QStringLiteral("Не удалось загрузить проект: %1.").arg(failure.text());
}

void tellFailure(const QString &text)
{
    CSystemTools::instance().messageBox(text, QString(), CSystemTools::ErrorIcon);
}

} // namespace

QMap<int, qint64> DocumentsStorage::exportSizes(Document *document)
{
    QMap<int, qint64> sizes;
    if (!document)
        return sizes;
    const bool loadForSizes = !isCurrent(document);
    if (loadForSizes)
        loadDocument(document);
    // Counted with the export's own selection, so that the free-space check weighs exactly what the
    // package will carry (the program's own resources are never packed).
    const qint64 projectFileBytes = QFileInfo(documentFilePath(document)).size();
    for (const int mode : {ExportWholeLibrary, ExportTimelineFiles})
        sizes.insert(mode,
                     ProjectExportJob::packageSize(projectFileBytes, ProjectExportJob::selectEntries(document, mode)));
    if (loadForSizes)
        unloadDocument(document);
    return sizes;
}

DocumentsStorage::JobWait DocumentsStorage::waitForJob(const QFuture<StorageFailure> &job, ProjectPackage &package,
                                                       const QString &title, const std::function<qint64()> &total)
{
    JobWait wait;
    IProgressWindow *dialog = IProgressWindow::instance();
    // The loop below sleeps in the event loop: the job's end (the watcher's event), the window's
    // moment and its refreshes wake it.
    QFutureWatcher<StorageFailure> watcher;
    watcher.setFuture(job);
    QTimer progressDue;
    progressDue.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    progressDue.setTimerType(Qt::PreciseTimer);
    QTimer refresh;
    refresh.setInterval(progressRefreshMs);
    const auto update = [&] {
        // Passed on at every refresh, as the package takes a cancel back once it has acted on it.
        if (dialog->wasCanceled()) {
            wait.canceled = true;
            package.cancel();
        }
        dialog->setValue(ProjectTransfer::progressValue(package.progress(), total()));
    };
    QObject::connect(&refresh, &QTimer::timeout, &refresh, update);
    QObject::connect(&progressDue, &QTimer::timeout, &refresh, [&] {
        if (job.isFinished())
            return;
        dialog->reset();
        dialog->setRange(0, 1000);
        dialog->threadSafeSetWindowTitle(title);
        dialog->setPauseButtonVisible(false);
        dialog->startProgress();
        wait.shown = true;
        update();
        refresh.start();
    });
    progressDue.start(progressDelayMs);
    while (!job.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (wait.shown)
        dialog->finishProgress(100);
    return wait;
}

StorageFailure DocumentsStorage::exportDocument(Document *document, const QString &path, ExportDocumentMode mode)
{
    const StorageFailure failure = writePackage(document, path, mode);
    if (failure.isCancelled())
        return failure;
    if (failure.failed()) {
        tellFailure(exportFailedText(failure));
        return failure;
    }
    const int button =
        CSystemTools::instance().messageBox(QStringLiteral("Ваш проект был успешно экспортирован!"), QString(), 8,
                                            QStringLiteral("ОК"), QStringLiteral("Открыть папку"));
    if (button == 2)
        CSystemTools::instance().showInExplorer(path);
    return failure;
}

StorageFailure DocumentsStorage::writePackage(Document *document, const QString &path, ExportDocumentMode mode)
{
    if (!document)
        return StorageFailure::system(StorageFailure::ReadProject, QString(), ENOENT);
    const QString knownFile = documentFilePath(document);
    if (!QFileInfo(knownFile).isFile())
        return StorageFailure::system(StorageFailure::ReadProject, knownFile, ENOENT);

    IDocumentHost *application = IDocumentHost::instance();
    const bool current = isCurrent(document);
    if (current) {
        // The package must hold what the user sees; a project that cannot be saved is not exported
        // from an older state of its file.
        if (!saveDocument(document))
            return StorageFailure::reason(StorageFailure::SaveProject, documentFilePath(document), saveErrorText());
        application->setAutosaveSuspended(true);
    } else {
        StorageFailure loadFailure;
        if (!loadDocument(document, &loadFailure))
            return loadFailure;
    }
    // Taken after the save, which moves a project read from an older root into the current one.
    const QString projectFile = documentFilePath(document);

    const QVector<ProjectExportJob::Entry> entries = ProjectExportJob::selectEntries(document, mode);
    const qint64 total = ProjectExportJob::totalSize(entries);
    auto package = std::make_shared<ProjectPackage>();
    auto job = std::make_shared<ProjectExportJob>(package, path, projectFile, entries);
    const QFuture<StorageFailure> future =
        QtConcurrent::run(QThreadPool::globalInstance(), [job] { return job->run(); });
    const JobWait wait = waitForJob(future, *package, QStringLiteral("Экспорт проекта…"), [total] { return total; });

    if (current)
        application->setAutosaveSuspended(false);
    else
        unloadDocument(document);

    // The job never puts a package it did not write whole in place of one of that name, so neither
    // a cancel nor a failure touches what the user already has under it.
    const StorageFailure failure = future.result();
    if (wait.shown && wait.canceled && failure.failed())
        return StorageFailure::cancelled();
    return failure;
}

Document *DocumentsStorage::importDocument(const QString &path, const QString &targetFolder, bool targetMadeForIt)
{
    // The project's folder is written under a hidden name and listed only once whole, so that an
    // import cut short never lists a project half written. Its journal, written before any media file,
    // tells the scan that deletes such a folder what the import put into the target folder.
    const QString uuid = QUuid::createUuid().toString();
    const QString writing = storageRoot() + QLatin1Char('/') + writingName(uuid);
    removeRootChild(storageRoot(), writingName(uuid));
    ImportJournal journal(writing, uuid);
    const int journalError =
        ensureDir(writing) ? journal.begin(targetFolder, targetMadeForIt) : (errno != 0 ? errno : EIO);
    if (journalError != 0) {
        tellFailure(importFailedText(StorageFailure::system(StorageFailure::WriteProject, writing, journalError)));
        removeRootChild(storageRoot(), writingName(uuid));
        return nullptr;
    }

    auto package = std::make_shared<ProjectPackage>();
    auto job = std::make_shared<ProjectImportJob>(package, path, targetFolder, uuid, thread());
    const QFuture<StorageFailure> future =
        QtConcurrent::run(QThreadPool::globalInstance(), [job] { return job->run(); });
    const JobWait wait =
        waitForJob(future, *package, QStringLiteral("Импорт проекта…"), [job] { return job->total(); });

    Document *document = job->document();
    const StorageFailure jobFailure = future.result();
    if (!document || jobFailure.failed()) {
        const bool cancelled = jobFailure.isCancelled() || (wait.shown && wait.canceled);
        if (!cancelled) {
            tellFailure(importFailedText(
                jobFailure.failed() ? jobFailure : StorageFailure::system(StorageFailure::NotAPackage, path, 0)));
        }
        discardImport(uuid);
        delete document;
        return nullptr;
    }

    // A project of its own beside any copy of the same package: new identity, a free title, no
    // traces of the other machine's exports.
    document->setParent(this);
    document->takeNewIdentity(uuid, QDateTime::currentDateTimeUtc());
    document->setTitle(ProjectTransfer::uniqueTitle(document->title(), titles()));
    document->setLastExportedPath(QString());
    document->setSize(QSize());

    // An imported project that cannot be written would vanish at the next start while its media
    // copies stayed behind: that counts as a failed import. The media files get their names only once
    // the project file is written and the journal knows them, just before the project is listed.
    const QString fileName = QStringLiteral("/document.json");
    const QVector<ImportJournal::PlacedFile> placed = job->placedFiles();
    DocumentSerializer writer;
    const auto notWritten = [&writing](int error) {
        return StorageFailure::system(StorageFailure::WriteProject, writing, error != 0 ? error : EIO);
    };
    const auto notCopied = [&targetFolder](int error) {
        return StorageFailure::system(StorageFailure::CopyMedia, targetFolder, error != 0 ? error : EIO);
    };
    StorageFailure failure;
    int error = 0;
    if (!writer.save(document, writing + fileName))
        failure = notWritten(writer.errorCode());
    else if ((error = journal.recordPlaced(placed)) != 0)
        failure = notWritten(error);
    else if ((error = ImportJournal::giveNames(placed)) != 0)
        failure = notCopied(error);
    else if (!flushFolder(targetFolder))
        failure = notCopied(errno);
    else if ((error = publishWrittenFolder(uuid)) != 0)
        failure = notWritten(error);
    if (failure.failed()) {
        tellFailure(importFailedText(failure));
        discardImport(uuid);
        delete document;
        return nullptr;
    }
    const QString folder = storageRoot() + QLatin1Char('/') + uuid;
    ImportJournal::forget(folder);
    DocumentSerializer::followMovedFile(document, folder + fileName);
    document->undoStack()->setClean();
    m_documents.append(document);
    writer.unload(document);

    if (job->skippedClipCount() > 0)
        tellAboutSkippedClips(document, job->skippedClipCount());
    if (!job->errors().isEmpty())
        tellFailure(QStringLiteral("Не удалось открыть следующие документы:\n%1")
                        .arg(ProjectTransfer::listText(job->errors())));
    if (!job->warnings().isEmpty())
        CSystemTools::instance().messageBox(QStringLiteral("Файлы были добавлены со следующими ограничениями:\n%1")
                                                .arg(ProjectTransfer::listText(job->warnings())),
                                            QString(), 7);
    return document;
}

void DocumentsStorage::discardImport(const QString &uuid)
{
    // The journal knows whether the import made the folder: only then does it go, and only empty. A
    // folder the user chose as it was (an empty one, the Desktop) stays.
    ImportJournal::undo(storageRoot() + QLatin1Char('/') + writingName(uuid), uuid);
    removeRootChild(storageRoot(), writingName(uuid));
}
