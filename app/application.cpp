#include "app/application.h"

#include "app/previewcachecleanup.h"
#include "app/tempvideos.h"
#include "app/ui/ui.h"

#include "document/annotatedlocker.h"
#include "document/document.h"
#include "document/mediausagewatcher.h"
#include "document/metatypes.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/export/mediaencoder.h"
#include "engine/import/mediaimporter.h"
#include "foundation/processorcount.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "storage/documentsstorage.h"
#include "storage/effectrepository.h"
#include "storage/textpresetsrepository.h"
#include "storage/transitionsrepository.h"
#include "timeline/motionrandomizer.h"
#include "timeline/transitionrandomizer.h"
#include "widgets/progressdialog.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace {

#ifdef KV_TSAN_ANNOTATE
// What the clean-up task's hand-over is told to ThreadSanitizer on: the task reads it before any of
// its captures.
char cleanUpHandOver;
#endif

} // namespace

// The application's own state. The three preset libraries are children of the application; the
// start-up fills them from their repositories.
class Application::Private
{
public:
    MediaLibraryModel *textPresetsModel = nullptr;
    MediaLibraryModel *transitionsModel = nullptr;
    MediaLibraryModel *effectsModel = nullptr;
    QPointer<Document> currentDocument;
    DocumentsStorage *storage = nullptr;
    bool switchingDocument = false;
    // The session ends (a signal): nothing may wait for the user any more.
    bool endingSession = false;
    // The user chose to quit without the changes that could not be saved.
    bool quitWithoutSaving = false;
    bool remuxing = false;
    std::function<bool()> tempVideosCheck;
    EngineStart engineStart;
    bool shellTools = false;
    std::unique_ptr<Autosave> autosave;
    QString downloadUrl;
    QString updateDownloadUrl;
    // The current document's uuid for the clean-up worker, which never touches a Document.
    mutable QMutex currentUuidMutex;
    QString currentUuid; // under currentUuidMutex
    mutable QMutex componentStatesMutex;
    QHash<QString, QString> componentStates; // under componentStatesMutex
};

Application::Application(int &argc, char **argv)
    : CApplicaiton(argc, argv)
    , d(std::make_unique<Private>())
{
    // The pool's jobs are sized to the processors this process may use, not the machine's.
    QThreadPool::globalInstance()->setMaxThreadCount(usableProcessorCount());
    // Before any document exists: clip properties, queued signals and the settings carry these types.
    registerMetaTypes();
    // Before anything is written: a file-size limit must fail the write, not end the editor.
    core::ignoreFileSizeSignal();
    d->textPresetsModel = new MediaLibraryModel(this);
    d->transitionsModel = new MediaLibraryModel(this);
    d->effectsModel = new MediaLibraryModel(this);
    // The layers below the shell reach the application, the progress window and the media importer
    // only through these registrations.
    IDocumentHost::setInstance(this);
    IStorageHost::setInstance(this);
    IComponentStates::setInstance(this);
    IProgressWindow::setProvider([] { return ProgressDialog::instance(); });
    IMediaImporter::setProvider([] { return core::instance().mediaImporter(); });
    // Keeps the used marks of the current project's library for the whole run.
    new MediaUsageWatcher(this);
    d->engineStart.start = [] { return core::instance().init(); };
    d->engineStart.probe = [] {
        core::instance().detectCapabilities();
        return core::instance().capabilities();
    };
    d->autosave = std::make_unique<Autosave>(
        [this] {
            if (!d->currentDocument)
                return;
            DocumentsStorage *storage = documentsStorage();
            if (storage->saveDocument(d->currentDocument))
                return;
            // A session that ends cannot wait for an answer: the reason goes to the log.
            if (d->endingSession)
                qWarning("The project «%s» could not be saved: %s", qPrintable(d->currentDocument->title()),
                         qPrintable(storage->saveErrorText()));
            else
                storage->tellSaveFailure(d->currentDocument);
        },
        [] {
            const SettingsProvider *provider = settingsProvider();
            return provider ? int(provider->autosaveInterval()) : int(UiEnums::Every_5_mins);
        },
        &Application::currentActivity);
    // A period's end writes on the storage's worker: a slow disk must not hold the window up.
    d->autosave->setBackgroundSave([this] {
        if (d->currentDocument)
            documentsStorage()->saveDocumentInBackground(d->currentDocument);
    });
}

Application::~Application()
{
    // No autosave may fire into a half-destroyed application.
    d->autosave.reset();
    // The engine's thumbnail jobs and importer end while the objects they report to, and Qt's image
    // plugins they read with, still exist. Pages ask for thumbnails before the engine has started, so
    // this does not depend on the start.
    core::instance().shutdown();
    IMediaImporter::setProvider({});
    IProgressWindow::setProvider({});
    IComponentStates::setInstance(nullptr);
    IStorageHost::setInstance(nullptr);
    IDocumentHost::setInstance(nullptr);
    // The progress window is a widget: it must go while the application object still exists.
    ProgressDialog::releaseInstance();
}

void Application::setComponentState(const QString &key, const QString &stage)
{
    QMutexLocker locker(&d->componentStatesMutex);
    d->componentStates.insert(key, stage);
}

void Application::removeComponentState(const QString &key)
{
    QMutexLocker locker(&d->componentStatesMutex);
    d->componentStates.remove(key);
}

QHash<QString, QString> Application::componentStates() const
{
    QMutexLocker locker(&d->componentStatesMutex);
    return d->componentStates;
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

Document *Application::currentDocument() const
{
    return d->currentDocument;
}

void Application::setCurrentDocument(Document *document)
{
    // A switch runs its own event loop; a second one started from inside it would load two projects
    // into the same moment.
    if (!document || document == d->currentDocument || d->switchingDocument)
        return;
    d->switchingDocument = true;
    DocumentsStorage *storage = documentsStorage();
    ProgressDialog *dialog = ProgressDialog::instance();
    QElapsedTimer loading;
    loading.start();
    QElapsedTimer shown;
    d->remuxing = false;

    // Slow loads get the progress window after half a second; fast ones never flash it.
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        if (dialog->isVisible() || QApplication::activeModalWidget())
            return;
        // The splash says that the editor is loading; a second window over it would say it twice.
        if (!d->remuxing && (isStartScreenVisible() || loading.elapsed() <= 500))
            return;
        dialog->reset();
        dialog->setPauseButtonVisible(false);
        dialog->setWindowTitle(QStringLiteral("Открыть проект…"));
        dialog->startProgress();
        shown.start();
    });
    poll.start();

    Document *previous = d->currentDocument;
    setAutosaveSuspended(true);

    // The reader puts what it decoded into the document through this thread, so the loop must run
    // until the load is done; without a progress window the user cannot edit meanwhile.
    QFutureWatcher<bool> load;
    // Written by the load's worker, read here once it has finished.
    StorageFailure loadFailure;
    load.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [storage, document, &loadFailure] {
        if (storage->loadDocument(document, &loadFailure))
            return true;
        storage->unloadDocument(document);
        return false;
    }));
    QEventLoop loop;
    while (!load.isFinished()) {
        const QEventLoop::ProcessEventsFlags flags =
            dialog->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        loop.processEvents(flags | QEventLoop::WaitForMoreEvents);
    }

    if (!load.result() && !loadFailure.isCancelled()) {
        // The user must learn why the click changed nothing: which file, and what is wrong with it.
        CSystemTools::instance().messageBox(
            QStringLiteral("Не удалось открыть проект «%1»: %2.").arg(document->title(), loadFailure.text()),
            QStringLiteral("Предупреждение!"), CSystemTools::ErrorIcon);
    }
    if (load.result() && document != previous) {
        setCurrentDocumentPointer(document);
        if (d->tempVideosCheck && d->tempVideosCheck())
            onUpdateTempVideos(document);
        Q_EMIT currentDocumentChanged(document);
        Q_EMIT currentDocumentPathChanged(storage->documentFilePath(document));
        if (SettingsProvider *provider = settingsProvider()) {
            provider->setLastOpenedDocUuid(document->uuid());
            // On disk now, not at the next turn of the event loop: the next start opens the project the
            // user opened last even when this process dies right after.
            provider->sync();
        }
        if (previous) {
            // The writer reads the library and the undo stack, which belong to this thread.
            dialog->setCancelButtonEnabled(false);
            if (!storage->saveDocument(previous))
                storage->tellSaveFailure(previous);
        }
    }

    poll.stop();
    if (dialog->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        dialog->finishProgress(shown.isValid() && shown.elapsed() < 500 ? 500 : 0);
    }
    setAutosaveSuspended(false);
    d->switchingDocument = false;
}

void Application::setCurrentDocumentPointer(Document *document)
{
    d->currentDocument = document;
    AnnotatedLocker locker(d->currentUuidMutex);
    d->currentUuid = document ? document->uuid() : QString();
}

QString Application::currentDocumentUuid() const
{
    AnnotatedLocker locker(d->currentUuidMutex);
    return d->currentUuid;
}

void Application::setTempVideosCheck(std::function<bool()> check)
{
    d->tempVideosCheck = std::move(check);
}

bool Application::isRemuxing() const
{
    return d->remuxing;
}

void Application::onUpdateTempVideos(Document *doc)
{
    if (!doc)
        return;
    TempVideos(dataFolderPath(QStringLiteral("vtemp"))).update(doc->uuid(), doc->libraryModel(), [this] {
        d->remuxing = true;
    });
}

void Application::startCleanUpCheck(QThreadPool *pool, const QDateTime &now)
{
    if (!pool)
        return;
    const QString dataFolder = dataFolderPath(QString());
    auto cleanup = std::make_shared<PreviewCacheCleanup>(PreviewCacheCleanup::snapshot(documentsStorage()),
                                                         [this] { return currentDocumentUuid(); });
    std::function<void()> task = [dataFolder, now, cleanup] {
    // Qt hands the task over inside libQt5Core, whose ordering ThreadSanitizer cannot see.
#ifdef KV_TSAN_ANNOTATE
        __tsan_acquire(&cleanUpHandOver);
#endif
        if (PreviewCacheCleanup::isDue(dataFolder, now))
            cleanup->run(now);
    };
#ifdef KV_TSAN_ANNOTATE
    __tsan_release(&cleanUpHandOver);
#endif
    pool->start(std::move(task));
}

DocumentsStorage *Application::documentsStorage()
{
    if (!d->storage)
        d->storage = new DocumentsStorage(this);
    return d->storage;
}

void Application::setAutosaveSuspended(bool suspended)
{
    d->autosave->setSuspended(suspended);
}

bool Application::isAutosaveSuspended() const
{
    return d->autosave->isSuspended();
}

void Application::saveCurrentDocument()
{
    d->autosave->saveNow();
}

void Application::setAutosaveTimer(std::unique_ptr<AutosaveTimer> timer)
{
    d->autosave->setTimer(timer ? std::move(timer) : AutosaveTimer::create());
}

void Application::setActivityProbe(std::function<Autosave::Activity()> probe)
{
    d->autosave->setActivityProbe(probe ? std::move(probe) : std::function<Autosave::Activity()>(&currentActivity));
}

Autosave::Activity Application::currentActivity()
{
    const Ui *ui = Ui::instance();
    const Player *player = ui ? ui->player() : nullptr;
    if (!player)
        return Autosave::Activity::NoPlayer;
    if (mediaencoder::instance()->isRunning())
        return Autosave::Activity::Exporting;
    return player->state() == Player::Paused ? Autosave::Activity::Idle : Autosave::Activity::Playing;
}

bool Application::saveBeforeWindowCloses()
{
    d->quitWithoutSaving = false;
    if (!d->currentDocument || d->autosave->isQuitting())
        return true;
    DocumentsStorage *storage = documentsStorage();
    for (;;) {
        if (storage->saveDocument(d->currentDocument))
            return true;
        const int answer = systemTools()->messageBox(
            QStringLiteral("Не удалось сохранить проект «%1»: %2. Последние изменения будут потеряны, если выйти "
                           "без сохранения.")
                .arg(d->currentDocument->title(), storage->saveErrorText()),
            QStringLiteral("Проект не сохранён"), CSystemTools::ErrorIcon, QStringLiteral("ВЫЙТИ БЕЗ СОХРАНЕНИЯ"),
            QStringLiteral("ПОВТОРИТЬ"));
        if (answer == 1) {
            d->quitWithoutSaving = true;
            return true;
        }
        // Closed without an answer: the window stays, and the changes with it.
        if (answer != 2)
            return false;
    }
}

void Application::quitForSessionEnd()
{
    d->endingSession = true;
    QCoreApplication::quit();
}

void Application::onAboutToQuit()
{
    if (d->quitWithoutSaving)
        d->autosave->quitWithoutSaving();
    else
        d->autosave->quit();
    // A background save still under way ends before the process does.
    if (d->storage)
        d->storage->waitForBackgroundSaves();
    // A copy still being made is left whole or not at all; the wait for it is bounded.
    if (d->storage)
        d->storage->stopCopies(DocumentsStorage::StopCopiesWaitMs);
}

void Application::openLastDocument()
{
    DocumentsStorage *storage = documentsStorage();
    storage->reload();
    const DocumentsList newestFirst = storage->sortedDocuments(3);
    const SettingsProvider *provider = settingsProvider();
    const QString lastUuid = provider ? provider->lastOpenedDocUuid() : QString();
    Document *chosen = nullptr;
    for (Document *document : newestFirst) {
        if (!lastUuid.isEmpty() && document->uuid() == lastUuid) {
            chosen = document;
            break;
        }
    }
    if (!chosen && !newestFirst.isEmpty())
        chosen = newestFirst.first();
    if (chosen)
        setCurrentDocument(chosen);
    // No project yet, or the chosen one could not be read: the user still gets one to work in.
    if (!d->currentDocument)
        storage->createDocument();
    // A project whose file could not be read at all is not listed; it must not vanish without a word.
    storage->tellAboutUnreadableProjects();
}

MediaLibraryModel *Application::modelByClipType(Enums::ClipType type) const
{
    switch (type) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        // The current document's own library; there is none without a current document.
        return d->currentDocument ? d->currentDocument->libraryModel() : nullptr;
    case Enums::EffectClip:
        return d->effectsModel;
    case Enums::TextClip:
        return d->textPresetsModel;
    case Enums::TransitionClip:
        return d->transitionsModel;
    default:
        return nullptr;
    }
}

QVariant Application::modelData(Enums::ClipType type, const QString &uuid, int role) const
{
    const MediaLibraryModel *model = modelByClipType(type);
    return model ? model->dataByUuid(uuid, role) : QVariant();
}

QString Application::randomEffectUuid()
{
    return MotionRandomizer::draw();
}

QString Application::randomTransitionUuid()
{
    return TransitionRandomizer::draw();
}

QString Application::downloadUrl() const
{
    return d->downloadUrl;
}

void Application::setDownloadUrl(const QString &url)
{
    d->downloadUrl = url;
}

QString Application::updateDownloadUrl() const
{
    return d->updateDownloadUrl;
}

void Application::setUpdateDownloadUrl(const QString &url)
{
    d->updateDownloadUrl = url;
}

void Application::setEngineStart(EngineStart engineStart)
{
    if (engineStart.start)
        d->engineStart.start = std::move(engineStart.start);
    if (engineStart.probe)
        d->engineStart.probe = std::move(engineStart.probe);
}

void Application::useShellTools()
{
    d->shellTools = true;
}

CSystemTools *Application::createSystemTools()
{
    if (!d->shellTools)
        return CApplicaiton::createSystemTools();
    return new Ui(this);
}

bool Application::init()
{
    // The engine cannot run at all: nothing to tell the user that would help.
    if (!d->engineStart.start())
        return false;
    const std::uint32_t capabilities = d->engineStart.probe();
    if (refuseWithoutGraphics(capabilities))
        return false;
    fillPresetLibraries();
    documentsStorage();
    // A change of the period starts a full period of the new length at once.
    if (SettingsProvider *provider = settingsProvider())
        connect(provider, &SettingsProvider::autosaveIntervalChanged, this, [this] { d->autosave->onPeriodChanged(); });
    systemTools()->ensureMainWindow();
    return true;
}

bool Application::refuseWithoutGraphics(std::uint32_t capabilities)
{
    QString text;
    if (!(capabilities & core::OpenGl))
        text = QStringLiteral("Аппаратное ускорение OpenGL 3.3 не поддерживается на этом компьютере.");
    else if (!(capabilities & core::CpuDecode))
        text = QStringLiteral("Не удалось инициализировать критический компонент. Убедитесь, что установлены "
                              "последние версии видеодрайверов и обновления ОС.");
    if (text.isEmpty())
        return false;
    systemTools()->messageBox(text, QStringLiteral("Предупреждение!"), CSystemTools::DefaultIcon);
    return true;
}

void Application::fillPresetLibraries()
{
    // Each library is filled once from a repository that lives only for the filling.
    if (d->effectsModel->rowCount() > 0)
        return;
    const bool limitedText = !(core::instance().capabilities() & core::TextRendering);
    TextPresetsRepository textPresets(limitedText);
    TransitionsRepository transitions;
    EffectRepository effects;
    d->textPresetsModel->setRepository(&textPresets);
    d->transitionsModel->setRepository(&transitions);
    d->effectsModel->setRepository(&effects);
}

QMetaObject::Connection Application::connectCurrentDocumentChanged(QObject *receiver,
                                                                   std::function<void(Document *)> slot)
{
    return connect(this, &Application::currentDocumentChanged, receiver, std::move(slot));
}

QStringList Application::exportFormats()
{
    return {QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("mp3")};
}

QString Application::projectFileSuffix()
{
    return QStringLiteral("zep");
}

QStringList Application::supportedAudioFormats()
{
    return {QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("ac3"), QStringLiteral("dts"),
            QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("m4a")};
}

QStringList Application::supportedImageFormats()
{
    QStringList formats;
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const QByteArray &format : supported)
        formats.append(QString::fromLatin1(format));
    return formats;
}

QStringList Application::supportedVideoFormats()
{
    return {QStringLiteral("mov"), QStringLiteral("mp4"),  QStringLiteral("avi"), QStringLiteral("webm"),
            QStringLiteral("vob"), QStringLiteral("mts"),  QStringLiteral("mkv"), QStringLiteral("m4v"),
            QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("wmv"), QStringLiteral("m2ts")};
}
