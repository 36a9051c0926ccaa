// The project package operations of DocumentsStorage: export, import and the sizes the export and
// import dialogs check against the free space. The file work runs as one job on the global thread
// pool while the GUI thread keeps the interface alive.

#include "storage/documentsstorage.h"

#include "app/application.h"
#include "document/document.h"
#include "storage/documentserializer.h"
#include "storage/fileutils.h"
#include "storage/projectexportjob.h"
#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"
#include "uilib/csystemtools.h"
#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>
#include <QUuid>
#include <QtConcurrent>

namespace {

// Short jobs finish before the progress window would only flicker.
const qint64 progressDelayMs = 500;
const unsigned long pollSleepMs = 10;

QString exportFailedText()
{
    return QStringLiteral("Не удалось экспортировать файл проекта. Пожалуйста, проверьте наличие свободного места "
                          "на диске.");
}

void removeFileIfExists(const QString &path)
{
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        QFile::remove(path);
}

} // namespace

QMap<int, qint64> DocumentsStorage::exportSizes(Document *document)
{
    QMap<int, qint64> sizes;
    if (!document)
        return sizes;
    const bool loadForSizes = !isCurrent(document);
    DocumentSerializer serializer;
    if (loadForSizes)
        serializer.load(document, documentFilePath(document));
    sizes.insert(ExportWholeLibrary, document->mediaSizeForExport(ExportWholeLibrary));
    sizes.insert(ExportTimelineFiles, document->mediaSizeForExport(ExportTimelineFiles));
    if (loadForSizes)
        serializer.unload(document);
    return sizes;
}

DocumentsStorage::JobWait DocumentsStorage::waitForJob(const QFuture<bool> &job, ProjectPackage &package,
                                                       const QString &title, const std::function<qint64()> &total)
{
    JobWait wait;
    ProgressDialog *dialog = ProgressDialog::instance();
    QElapsedTimer started;
    started.start();
    while (!job.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!wait.shown && started.elapsed() > progressDelayMs) {
            dialog->reset();
            dialog->setRange(0, 1000);
            dialog->setWindowTitle(title);
            dialog->setPauseButtonVisible(false);
            dialog->startProgress();
            wait.shown = true;
        }
        if (wait.shown) {
            if (dialog->wasCanceled()) {
                wait.canceled = true;
                package.cancel();
            }
            dialog->setValue(ProjectTransfer::progressValue(package.progress(), total()));
        }
        QThread::msleep(pollSleepMs);
    }
    if (wait.shown)
        dialog->finishProgress(100);
    return wait;
}

void DocumentsStorage::exportDocument(Document *document, const QString &path, ExportDocumentMode mode)
{
    if (!document)
        return;
    const QString projectFile = documentFilePath(document);
    if (!QFileInfo(projectFile).isFile())
        return;

    Application *application = Application::instance();
    const bool current = isCurrent(document);
    if (current) {
        // The package must hold what the user sees; a project that cannot be saved is not exported
        // from an older state of its file.
        if (!saveDocument(document)) {
            CSystemTools::instance().messageBox(exportFailedText(), QString(), 7);
            return;
        }
        application->setAutosaveSuspended(true);
    } else if (!loadDocument(document)) {
        return;
    }

    const QVector<ProjectExportJob::Entry> entries = ProjectExportJob::selectEntries(document, mode);
    const qint64 total = ProjectExportJob::totalSize(entries);
    auto package = std::make_shared<ProjectPackage>();
    auto job = std::make_shared<ProjectExportJob>(package, path, projectFile, entries);
    const QFuture<bool> future = QtConcurrent::run(QThreadPool::globalInstance(), [job] { return job->run(); });
    const JobWait wait = waitForJob(future, *package, QStringLiteral("Экспорт проекта…"), [total] { return total; });

    if (current)
        application->setAutosaveSuspended(false);
    else
        unloadDocument(document);

    if (wait.shown && wait.canceled) {
        removeFileIfExists(path);
        return;
    }
    if (future.result()) {
        const int button =
            CSystemTools::instance().messageBox(QStringLiteral("Ваш проект был успешно экспортирован!"), QString(), 8,
                                                QStringLiteral("ОК"), QStringLiteral("Открыть папку"));
        if (button == 2)
            CSystemTools::instance().showInExplorer(path);
        return;
    }
    CSystemTools::instance().messageBox(exportFailedText(), QString(), 7);
    removeFileIfExists(path);
}
