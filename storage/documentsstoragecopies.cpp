// The project copies of DocumentsStorage: the file work of each runs as a job on the global thread
// pool while the interface goes on; the GUI thread lists the copy, or tells why it failed, once the
// job's end arrives as a queued event.

#include "storage/documentsstorage.h"

#include "document/document.h"
#include "foundation/iprogresswindow.h"
#include "foundation/systemerror.h"
#include "storage/documentserializer.h"
#include "storage/projectcopyjob.h"
#include "uilib/csystemtools.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>

namespace {

// Short copies end before the progress window would only flicker.
const int copyProgressDelayMs = 500;
// How often the shown window's cancel is looked at.
const int copyProgressRefreshMs = 50;
// How long the window stays after the last copy ended, as after a package job.
const int copyProgressCloseMs = 100;

const QLatin1String CopyProjectFileName("document.json");

} // namespace

struct DocumentsStorage::RunningCopy
{
    QPointer<Document> source;
    // The source's title when the copy started, for a box about a source gone meanwhile.
    QString sourceTitle;
    QString uuid;
    std::shared_ptr<ProjectCopyJob> job;
    QFutureWatcher<bool> *watcher = nullptr;
};

bool DocumentsStorage::duplicateDocument(Document *document)
{
    if (!document || !m_documents.contains(document) || isBeingCopied(document))
        return false;
    // The copy is made of the file: one that could not take the latest changes would copy an older
    // project than the one the user sees.
    if (isCurrent(document) && !saveDocument(document)) {
        tellSaveFailure(document);
        return false;
    }

    // A copy cut short in the middle would list as a project with part of it missing, or under the
    // original's identity: it is written under a hidden name and listed only once it is whole and
    // renamed to its own name.
    const QString root = storageRoot();
    const QString uuid = QUuid::createUuid().toString();
    removeRootChild(root, writingName(uuid));
    ProjectCopyJob::FolderSteps steps;
    steps.publish = [uuid] { return publishWrittenFolder(uuid); };
    steps.discard = [root, uuid] {
        removeRootChild(root, writingName(uuid));
        removeRootChildren({{root, uuid}});
    };

    auto copy = std::make_shared<RunningCopy>();
    copy->source = document;
    copy->sourceTitle = document->title();
    copy->uuid = uuid;
    copy->job = std::make_shared<ProjectCopyJob>(documentFolder(document), root + QLatin1Char('/') + writingName(uuid),
                                                 uuid, duplicateTitle(document->title()), std::move(steps));
    copy->watcher = new QFutureWatcher<bool>(this);
    connect(copy->watcher, &QFutureWatcherBase::finished, this, [this, copy] { finishCopy(copy); });
    m_copies.append(copy);
    const std::shared_ptr<ProjectCopyJob> job = copy->job;
    copy->watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [job] { return job->run(); }));
    scheduleCopyProgress();
    return true;
}

bool DocumentsStorage::isBeingCopied(const Document *document) const
{
    if (!document)
        return false;
    return std::any_of(m_copies.cbegin(), m_copies.cend(), [document](const std::shared_ptr<RunningCopy> &copy) {
        return copy->source.data() == document;
    });
}

void DocumentsStorage::finishCopy(const std::shared_ptr<RunningCopy> &copy)
{
    m_copies.removeAll(copy);
    copy->watcher->deleteLater();
    if (m_copies.isEmpty())
        closeCopyProgress();

    Document *listed = nullptr;
    if (copy->watcher->result()) {
        DocumentSerializer serializer;
        listed = serializer.loadMeta(
            storageRoot() + QLatin1Char('/') + copy->uuid + QLatin1Char('/') + CopyProjectFileName, this);
        if (!listed)
            removeRootChildren({{storageRoot(), copy->uuid}});
    }
    Document *source = copy->source;
    if (!listed) {
        if (!copy->job->isCanceled()) {
            const int error = copy->job->error();
            const QString reason = error != 0 ? QStringLiteral(": ") + SystemError::text(error) : QString();
            const QString title = source ? source->title() : copy->sourceTitle;
            CSystemTools::instance().messageBox(
                QStringLiteral("Не удалось создать копию проекта «%1»%2.").arg(title, reason), QString(), 7);
        }
        Q_EMIT copyFinished(source, nullptr);
        return;
    }
    m_documents.append(listed);
    Q_EMIT documentAdded(listed);
    Q_EMIT copyFinished(source, listed);
}

void DocumentsStorage::stopCopies(int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    for (const std::shared_ptr<RunningCopy> &copy : qAsConst(m_copies))
        copy->job->cancel();
    for (const std::shared_ptr<RunningCopy> &copy : qAsConst(m_copies))
        copy->job->waitUntilFinished(int(qMax<qint64>(0, deadline.remainingTime())));
}

void DocumentsStorage::scheduleCopyProgress()
{
    if (!m_copyProgressDue) {
        m_copyProgressDue = new QTimer(this);
        m_copyProgressDue->setSingleShot(true);
        // A coarse timer may fire up to 5 % early.
        m_copyProgressDue->setTimerType(Qt::PreciseTimer);
        connect(m_copyProgressDue, &QTimer::timeout, this, &DocumentsStorage::showCopyProgress);
        m_copyProgressRefresh = new QTimer(this);
        m_copyProgressRefresh->setInterval(copyProgressRefreshMs);
        connect(m_copyProgressRefresh, &QTimer::timeout, this, &DocumentsStorage::passCopyCancel);
    }
    if (!m_copyProgressShown && !m_copyProgressDue->isActive())
        m_copyProgressDue->start(copyProgressDelayMs);
}

void DocumentsStorage::showCopyProgress()
{
    IProgressWindow *dialog = IProgressWindow::instance();
    // A package job that holds the window meanwhile keeps it; the copies then end without it.
    if (m_copies.isEmpty() || dialog->threadSafeIsVisible())
        return;
    dialog->reset();
    dialog->threadSafeSetWindowTitle(QStringLiteral("Копирование проекта…"));
    dialog->setPauseButtonVisible(false);
    dialog->startProgress();
    m_copyProgressShown = true;
    m_copyProgressRefresh->start();
}

void DocumentsStorage::passCopyCancel()
{
    if (!IProgressWindow::instance()->wasCanceled())
        return;
    for (const std::shared_ptr<RunningCopy> &copy : qAsConst(m_copies))
        copy->job->cancel();
}

void DocumentsStorage::closeCopyProgress()
{
    if (m_copyProgressDue)
        m_copyProgressDue->stop();
    if (m_copyProgressRefresh)
        m_copyProgressRefresh->stop();
    if (m_copyProgressShown)
        IProgressWindow::instance()->finishProgress(copyProgressCloseMs);
    m_copyProgressShown = false;
}
