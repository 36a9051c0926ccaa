#include "storage/documentsstorage.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "foundation/systemerror.h"
#include "storage/documentserializer.h"
#include "storage/importjournal.h"
#include "storage/projectfileaccess.h"
#include "storage/projectsavequeue.h"
#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QThreadPool>
#include <QUndoStack>
#include <QUuid>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace {

const QLatin1String ProjectFileName("document.json");
const QLatin1String ImageCacheName("imagecache");
// A removed project's folders are first renamed to a hidden name with this prefix, then deleted.
const QLatin1String RemovingPrefix(".removing-");
// A copied or imported project's folder is written under a hidden name with this prefix, then renamed.
const QLatin1String WritingPrefix(".writing-");

// Shared by every storage of the process; set by the first one made.
QString &sharedStorageRoot()
{
    static QString root;
    return root;
}

QString legacyRoot(const char *name)
{
    return CApplicaiton::dataFolderPath(QString::fromLatin1(name));
}

QString previewCacheRoot()
{
    return CApplicaiton::dataFolderPath(QStringLiteral("previewcache"));
}

SettingsProvider *settings()
{
    return settingsProvider();
}

// Creates the folder when missing; empty when it cannot be made or is a link. Projects are made
// only by the editor, inside its data folder: a link there came from a copied or unpacked folder
// and would take saves, caches and copies wherever it points. A moved data folder or root is a
// link above these folders and stays supported.
// Each on a line of its own, numbered, the first ten only.
QString unreadableListText(const QStringList &entries)
{
    QString text;
    const int shown = qMin(entries.size(), 10);
    for (int i = 0; i < shown; ++i)
        text += QStringLiteral("\n%1. %2").arg(QString::number(i + 1), entries.at(i));
    if (entries.size() > shown)
        text += QStringLiteral("\n...");
    return text;
}

#ifdef KV_TSAN_ANNOTATE
// What the scan's hand-over of its documents is told to ThreadSanitizer on: Qt passes the result
// inside libQt5Core, whose ordering the sanitizer cannot see.
char scanHandOver;
#endif

QString ownFolder(const QString &path)
{
    if (path.isEmpty() || !ensureDir(path) || !ProjectFileAccess::isRealFolder(path))
        return QString();
    return path;
}

} // namespace

DocumentsStorage::DocumentsStorage(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<DocumentsList>("DocumentsList");
    qRegisterMetaType<ExportDocumentMode>("DocumentsStorage::ExportDocumentMode");
    QString &root = sharedStorageRoot();
    if (root.isEmpty()) {
        root = CApplicaiton::dataFolderPath(QStringLiteral("documents_v4"));
        ensureDir(root);
    }
}

DocumentsStorage::~DocumentsStorage()
{
    stopCopies(StopCopiesWaitMs);
}

QString DocumentsStorage::storageRoot()
{
    return sharedStorageRoot();
}

QStringList DocumentsStorage::roots()
{
    return {storageRoot(), legacyRoot("documents_v3"), legacyRoot("documents_v2"), legacyRoot("documents")};
}

bool DocumentsStorage::isProjectUuid(const QString &uuid)
{
    // QUuid also reads texts without braces and with trailing junk; a folder name must be exactly
    // the braced form, so the shape is checked first.
    return uuid.size() == 38 && uuid.front() == QLatin1Char('{') && uuid.back() == QLatin1Char('}') &&
           !QUuid::fromString(uuid).isNull();
}

void DocumentsStorage::reload()
{
    // A scan runs its own event loop; one asked from inside it would list the same folders twice.
    if (m_scanning)
        return;
    m_scanning = true;
    QSet<QString> listed;
    for (Document *document : qAsConst(m_documents))
        listed.insert(document->uuid());
    m_unreadable.clear();

    // A project of 100,000 library items is a file of some 95 MB that the Meta scan reads to its end:
    // the reads go to a worker while this thread turns its event loop (the splash keeps moving, the
    // windows repaint). User input waits meanwhile, as during a project's load.
    const QStringList scannedRoots = roots();
    QThread *documentsThread = thread();
    QFutureWatcher<QVector<ScannedFolder>> scan;
    scan.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [scannedRoots, listed, documentsThread] {
        QVector<ScannedFolder> found = scanRoots(scannedRoots, listed, documentsThread);
#ifdef KV_TSAN_ANNOTATE
        __tsan_release(&scanHandOver);
#endif
        return found;
    }));
    QEventLoop loop;
    while (!scan.isFinished())
        loop.processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
#ifdef KV_TSAN_ANNOTATE
    __tsan_acquire(&scanHandOver);
#endif

    for (const ScannedFolder &found : scan.result()) {
        if (!found.document) {
            // Left where it is: the user learns which project it is and why it cannot be read.
            noteUnreadable(found.failure);
            continue;
        }
        // Listed meanwhile (a project made while the scan ran): the object already listed stays.
        if (std::any_of(m_documents.cbegin(), m_documents.cend(),
                        [&found](const Document *document) { return document->uuid() == found.document->uuid(); })) {
            delete found.document;
            continue;
        }
        found.document->setParent(this);
        m_documents.append(found.document);
        m_readFrom.insert(found.document, found.folder);
    }
    m_scanning = false;
    Q_EMIT storageChanged(m_documents);
}

QVector<DocumentsStorage::ScannedFolder> DocumentsStorage::scanRoots(const QStringList &scannedRoots,
                                                                     QSet<QString> seen, QThread *documentsThread)
{
    QVector<ScannedFolder> found;
    for (const QString &root : scannedRoots) {
        const QDir dir(root);
        if (root.isEmpty() || !dir.exists())
            continue;
        // Project folders that are links are not listed: nothing of ours may be written through them.
        const QStringList names = dir.entryList(
            QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
        for (const QString &name : names) {
            if (name == QLatin1String("bad"))
                continue;
            // What a removal, a copy or an import cut short (the editor killed, the power gone) left
            // behind goes now.
            if (name.startsWith(RemovingPrefix) || name.startsWith(WritingPrefix)) {
                if (name.startsWith(WritingPrefix))
                    ImportJournal::undo(root + QLatin1Char('/') + name, name.mid(WritingPrefix.size()));
                removeRootChild(root, name);
                continue;
            }
            const QString file = root + QLatin1Char('/') + name + QLatin1Char('/') + ProjectFileName;
            const QFileInfo fileInfo(file);
            if (!fileInfo.exists() && !fileInfo.isSymLink())
                continue;
            DocumentSerializer serializer;
            std::unique_ptr<Document> document(serializer.loadMeta(file, nullptr));
            if (!document) {
                found.append({{root, name}, nullptr, serializer.readFailure()});
                continue;
            }
            // A project listed under an identity that cannot name a folder could neither be saved
            // nor removed safely; and a uuid seen in an earlier root is the same project again.
            const QString uuid = document->uuid();
            if (!isProjectUuid(uuid) || seen.contains(uuid))
                continue;
            seen.insert(uuid);
            // An import killed after its project was listed and before its journal went left the
            // journal behind; everything it records is done.
            const QString folder = root + QLatin1Char('/') + name;
            if (ImportJournal::exists(folder))
                ImportJournal::forget(folder);
            // Made here, the document is handed to the storage's thread, which gives it its parent.
            document->moveToThread(documentsThread);
            found.append({{root, name}, document.release(), StorageFailure()});
        }
    }
    return found;
}

QStringList DocumentsStorage::titles() const
{
    QStringList result;
    result.reserve(m_documents.size());
    for (Document *document : m_documents)
        result.append(document->title());
    return result;
}

QString DocumentsStorage::nextDocumentTitle()
{
    const QString pattern = QStringLiteral("Проект №%1");
    SettingsProvider *provider = settings();
    int n = (provider ? provider->lastDocNumber() : 0) + 1;
    const QStringList taken = titles();
    while (taken.contains(pattern.arg(n), Qt::CaseInsensitive))
        ++n;
    if (provider)
        provider->setLastDocNumber(n);
    return pattern.arg(n);
}

QString DocumentsStorage::duplicateTitle(const QString &title) const
{
    const QStringList taken = titles();
    const QString first = QStringLiteral("%1 – Копия").arg(title);
    if (!taken.contains(first, Qt::CaseInsensitive))
        return first;
    for (int m = 2;; ++m) {
        const QString candidate = QStringLiteral("%1 – Копия (%2)").arg(title, QString::number(m));
        if (!taken.contains(candidate, Qt::CaseInsensitive))
            return candidate;
    }
}

Document *DocumentsStorage::createListedDocument()
{
    SettingsProvider *provider = settings();
    auto *document = new Document(DocType::Simple, provider ? provider->aspectRatioV2() : 16.0 / 9.0, this);
    document->setTitle(nextDocumentTitle());
    m_documents.append(document);
    // The project stays open in memory; the user learns that it is not on disk yet.
    if (!saveDocument(document))
        tellSaveFailure(document);
    return document;
}

Document *DocumentsStorage::createDocument()
{
    Document *document = createListedDocument();
    Q_EMIT documentAdded(document);
    if (IDocumentHost *application = IDocumentHost::instance())
        application->setCurrentDocument(document);
    return document;
}

bool DocumentsStorage::isCurrent(Document *document) const
{
    const IDocumentHost *application = IDocumentHost::instance();
    return document && application && application->currentDocument() == document;
}

QString DocumentsStorage::savePathFor(const QString &uuid, const QString &ownPath, QString &reason)
{
    reason.clear();
    if (!isProjectUuid(uuid)) {
        reason = QStringLiteral("у проекта нет допустимого идентификатора");
        return QString();
    }
    const QString folderPath = storageRoot() + QLatin1Char('/') + uuid;
    const QString folder = ownFolder(folderPath);
    if (folder.isEmpty()) {
        reason = QStringLiteral("не удалось создать папку проекта «%1»").arg(folderPath);
        return QString();
    }
    const QString path = folder + QLatin1Char('/') + ProjectFileName;
    // A project read from an older root has no file here yet. Starting from a copy of its own file
    // keeps the parts that are not in memory (a project listed by its Meta part alone holds neither
    // library nor timeline), instead of writing them empty into a file that later scans prefer. A
    // copy that fails stops the save for the same reason.
    if (!QFileInfo::exists(path) && !ownPath.isEmpty() && ownPath != path && QFileInfo(ownPath).isFile()) {
        QFile source(ownPath);
        if (!source.copy(path)) {
            QFile::remove(path);
            reason = QStringLiteral("не удалось скопировать файл проекта «%1»: %2").arg(ownPath, source.errorString());
            return QString();
        }
    }
    return path;
}

QString DocumentsStorage::prepareSavePath(Document *document)
{
    m_saveError.clear();
    if (!document) {
        m_saveError = QStringLiteral("у проекта нет допустимого идентификатора");
        return QString();
    }
    return savePathFor(document->uuid(), document->storagePath(), m_saveError);
}

QString DocumentsStorage::saveFailureReason(int errorCode, bool refusedForeignFile)
{
    if (errorCode != 0)
        return SystemError::text(errorCode);
    if (refusedForeignFile)
        return QStringLiteral("в папке проекта лежит файл другого проекта");
    return QStringLiteral("файл проекта не удалось прочитать");
}

void DocumentsStorage::noteSaveFailure(const DocumentSerializer &serializer)
{
    m_saveError = saveFailureReason(serializer.errorCode(), serializer.refusedForeignFile());
}

ProjectSaveQueue *DocumentsStorage::saveQueue()
{
    if (!m_saveQueue) {
        m_saveQueue = new ProjectSaveQueue(&DocumentsStorage::savePathFor, &DocumentsStorage::saveFailureReason, this);
        connect(m_saveQueue, &ProjectSaveQueue::finished, this, &DocumentsStorage::onBackgroundSaveFinished);
    }
    return m_saveQueue;
}

bool DocumentsStorage::saveDocument(Document *document)
{
    // A write of an older state still waiting or under way must not land after this one.
    waitForBackgroundSave(document);
    const QString path = prepareSavePath(document);
    if (path.isEmpty())
        return false;
    DocumentSerializer serializer;
    if (!serializer.save(document, path)) {
        noteSaveFailure(serializer);
        return false;
    }
    document->undoStack()->setClean();
    return true;
}

void DocumentsStorage::saveDocumentInBackground(Document *document)
{
    if (!document)
        return;
    saveQueue()->enqueue(document, DocumentSerializer::captureForSave(document), document->storagePath());
}

void DocumentsStorage::waitForBackgroundSave(const Document *document)
{
    if (m_saveQueue && document)
        m_saveQueue->waitFor(document);
}

void DocumentsStorage::waitForBackgroundSaves()
{
    if (m_saveQueue)
        m_saveQueue->waitFor(nullptr);
}

void DocumentsStorage::onBackgroundSaveFinished(Document *document, bool saved, const QString &reason)
{
    if (saved) {
        Q_EMIT backgroundSaveFinished(document, true, QString());
        return;
    }
    m_saveError = reason;
    Q_EMIT backgroundSaveFinished(document, false, reason);
    // The project stays open in memory; the user learns that the latest changes are not on disk.
    if (document && m_tellBackgroundFailures)
        tellSaveFailure(document);
}

bool DocumentsStorage::saveDocumentMeta(Document *document)
{
    // A background write of an older state must not land over this one.
    waitForBackgroundSave(document);
    const QString path = prepareSavePath(document);
    if (path.isEmpty())
        return false;
    DocumentSerializer serializer;
    if (!serializer.saveMeta(document, path)) {
        noteSaveFailure(serializer);
        return false;
    }
    return true;
}

void DocumentsStorage::tellSaveFailure(Document *document)
{
    const QString title = document ? document->title() : QString();
    CSystemTools::instance().messageBox(QStringLiteral("Не удалось сохранить проект «%1»: %2.").arg(title, m_saveError),
                                        QString(), CSystemTools::ErrorIcon);
}

bool DocumentsStorage::loadDocument(Document *document, StorageFailure *failure)
{
    if (failure)
        *failure = StorageFailure();
    if (!document)
        return false;
    // Nothing is left to read (a new project, one still open): a second read would only take the
    // Meta part back from the file over changes not yet saved.
    if (document->libraryLoaded() && document->timelineLoaded())
        return true;
    DocumentSerializer serializer;
    const QString path = documentFilePath(document);
    const bool loaded = serializer.load(document, path);
    if (loaded && serializer.skippedClipCount() > 0)
        tellAboutSkippedClips(document, serializer.skippedClipCount());
    if (!loaded && failure) {
        *failure = serializer.readFailure();
        // A file that could not even be opened leaves no reason of the reader's own.
        if (!failure->failed())
            *failure = StorageFailure::system(StorageFailure::ReadProject, path, EIO);
    }
    return loaded;
}

void DocumentsStorage::noteUnreadable(const StorageFailure &failure)
{
    for (const StorageFailure &known : qAsConst(m_unreadable)) {
        if (known.path() == failure.path())
            return;
    }
    m_unreadable.append(failure);
}

void DocumentsStorage::tellAboutUnreadableProjects()
{
    QStringList entries;
    for (const StorageFailure &failure : qAsConst(m_unreadable)) {
        const QString folder = QFileInfo(failure.path()).path();
        if (m_toldUnreadable.contains(folder))
            continue;
        m_toldUnreadable.insert(folder);
        entries.append(QStringLiteral("«%1» (%2)").arg(QDir::toNativeSeparators(folder), failure.reasonText()));
    }
    if (entries.isEmpty())
        return;
    const QString text =
        entries.size() == 1
            ? QStringLiteral("Не удалось прочитать проект из папки %1. Папка оставлена как есть.").arg(entries.first())
            : QStringLiteral("Не удалось прочитать проекты из папок (они оставлены как есть):%1")
                  .arg(unreadableListText(entries));
    CSystemTools::instance().messageBox(text, QString(), CSystemTools::ErrorIcon);
}

void DocumentsStorage::tellAboutSkippedClips(Document *document, int skipped)
{
    {
        QMutexLocker locker(&m_reportedMutex);
        if (m_reported.contains(document->uuid()))
            return;
        m_reported.insert(document->uuid());
    }
    // Blocks a worker until the GUI thread has shown the box; the GUI thread keeps its loop running
    // while a project loads.
    CSystemTools::instance().messageBox(
        QStringLiteral("Не удалось восстановить сцены проекта «%1» (%2): их файлов нет в библиотеке проекта.")
            .arg(document->title(), QString::number(skipped)),
        QString(), CSystemTools::ErrorIcon);
}

void DocumentsStorage::unloadDocument(Document *document)
{
    if (!document)
        return;
    DocumentSerializer serializer;
    serializer.unload(document);
}

bool DocumentsStorage::isRootChild(const QString &root, const QString &name)
{
    return !root.isEmpty() && !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

void DocumentsStorage::removeRootChild(const QString &root, const QString &name)
{
    if (!isRootChild(root, name))
        return;
    const QString path = root + QLatin1Char('/') + name;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        removeDirectory(path);
}

QString DocumentsStorage::hideRootChild(const QString &root, const QString &name)
{
    if (!isRootChild(root, name))
        return QString();
    const QString path = root + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return QString();
    const QString hidden = RemovingPrefix + name;
    removeRootChild(root, hidden);
    if (QDir(root).rename(name, hidden))
        return hidden;
    // Where it cannot be renamed it goes as it is.
    removeRootChild(root, name);
    return QString();
}

QString DocumentsStorage::writingName(const QString &uuid)
{
    return WritingPrefix + uuid;
}

int DocumentsStorage::publishWrittenFolder(const QString &uuid)
{
    const QString root = storageRoot();
    const QString hidden = root + QLatin1Char('/') + writingName(uuid);
    if (!isProjectUuid(uuid))
        return EINVAL;
    if (!flushTree(hidden))
        return errno != 0 ? errno : EIO;
    if (const int error = renameWithoutReplacing(hidden, root + QLatin1Char('/') + uuid))
        return error;
    // The new name is already listed; written through, it stays so after a power cut.
    flushFolder(root);
    return 0;
}

void DocumentsStorage::removeRootChildren(const QList<RootChild> &folders)
{
    // A folder deleted file by file and cut short in the middle would list as a project with part
    // of it gone. Each leaves the scans at once instead, with one rename, before any file of it goes
    // (the one the project was listed from last, so that until then it is listed whole); a scan
    // deletes whatever such a folder still holds.
    QList<RootChild> hidden;
    for (const RootChild &folder : folders) {
        const QString name = hideRootChild(folder.root, folder.name);
        if (!name.isEmpty())
            hidden.append({folder.root, name});
    }
    for (const RootChild &folder : qAsConst(hidden))
        removeRootChild(folder.root, folder.name);
}

void DocumentsStorage::removeDocument(Document *document)
{
    // A folder deleted under a running copy would fail it halfway.
    if (!document || !m_documents.contains(document) || isBeingCopied(document))
        return;
    // A background save would make the folder again after it went.
    waitForBackgroundSave(document);

    const bool wasCurrent = isCurrent(document);
    Document *successor = nullptr;
    if (wasCurrent) {
        // Newest first: the next older project follows, or the new oldest one when this was the oldest.
        DocumentsList newestFirst = sortedDocuments(ModifiedDescending);
        const int index = newestFirst.indexOf(document);
        newestFirst.removeAll(document);
        if (!newestFirst.isEmpty())
            successor = newestFirst.at(qBound(0, index, newestFirst.size() - 1));
    }

    Q_EMIT documentAboutToBeRemoved(document);
    m_documents.removeAll(document);

    if (wasCurrent) {
        IDocumentHost *application = IDocumentHost::instance();
        if (successor)
            application->setCurrentDocument(successor);
        // No other project, or it could not be opened: the user still gets a project to work in.
        if (application->currentDocument() == document) {
            Document *replacement = createListedDocument();
            Q_EMIT documentAdded(replacement);
            application->setCurrentDocument(replacement);
        }
    }

    QList<RootChild> folders;
    const QString uuid = document->uuid();
    if (isProjectUuid(uuid)) {
        removeRootChild(previewCacheRoot(), uuid);
        const QStringList all = roots();
        for (int i = 1; i < all.size(); ++i)
            folders.append({all.at(i), uuid});
        folders.append({storageRoot(), uuid});
    }
    const auto readFrom = m_readFrom.constFind(document);
    if (readFrom != m_readFrom.constEnd())
        folders.append(*readFrom);
    m_readFrom.remove(document);
    removeRootChildren(folders);
}

DocumentsList DocumentsStorage::sortedDocuments(int order) const
{
    DocumentsList sorted = m_documents;
    switch (order) {
    case CreatedAscending:
    case CreatedDescending:
        std::sort(sorted.begin(), sorted.end(),
                  [](Document *a, Document *b) { return a->createdTime() < b->createdTime(); });
        break;
    case ModifiedAscending:
    case ModifiedDescending:
        std::sort(sorted.begin(), sorted.end(),
                  [](Document *a, Document *b) { return a->modifiedTime() < b->modifiedTime(); });
        break;
    default:
        return sorted;
    }
    if (order == CreatedDescending || order == ModifiedDescending)
        std::reverse(sorted.begin(), sorted.end());
    return sorted;
}

QString DocumentsStorage::documentFilePath(Document *document)
{
    if (!document)
        return QString();
    if (!document->storagePath().isEmpty())
        return document->storagePath();
    const QString folder = documentFolder(document);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + ProjectFileName;
}

QString DocumentsStorage::documentFolder(Document *document)
{
    if (!document)
        return QString();
    QString folder;
    if (!document->storagePath().isEmpty())
        folder = QFileInfo(document->storagePath()).path();
    else if (isProjectUuid(document->uuid()))
        folder = storageRoot() + QLatin1Char('/') + document->uuid();
    return ownFolder(folder);
}

QString DocumentsStorage::previewCachePath(Document *document) const
{
    if (!document || !isProjectUuid(document->uuid()))
        return QString();
    return previewCacheRoot() + QLatin1Char('/') + document->uuid();
}

QString DocumentsStorage::previewCacheDir(Document *document)
{
    return ownFolder(previewCachePath(document));
}

QString DocumentsStorage::imageCacheDir(Document *document)
{
    const QString folder = documentFolder(document);
    if (folder.isEmpty())
        return QString();
    return ownFolder(folder + QLatin1Char('/') + ImageCacheName);
}

qint64 DocumentsStorage::bytesAvailable(const QString &path)
{
    return QStorageInfo(QFileInfo(path).absolutePath()).bytesAvailable();
}
