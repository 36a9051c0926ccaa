#pragma once

#include "document/document.h"
#include "storage/storagefailure.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class DocumentSerializer;
class ProjectPackage;
class ProjectSaveQueue;
class QThread;
class QTimer;
template<typename T> class QFuture;

using DocumentsList = QList<Document *>;

// The one place that decides where projects live on disk. Each project is a folder named by its
// braced uuid that holds "document.json" (and the thumbnail folder "imagecache"). New work is always
// written into the current root "documents_v4"; the older roots "documents_v3", "documents_v2" and
// "documents" are only read, and a project's folders in them go when the project is removed. A removal
// first renames each folder to a hidden ".removing-" name, which scans never list, then deletes it: cut
// short, it leaves the project listed whole or not at all, and the next scan deletes what is left. A
// folder made whole elsewhere (a copy, an import) is written under a hidden ".writing-" name beside
// the others and renamed to its own only once every file of it is on the disk, so that the same holds
// for it. An import's hidden folder also holds the journal of the media files it put into the folder
// the user chose (ImportJournal): the scan that deletes the folder deletes those files first.
//
// Folder names come from project files, which come from outside (copied folders, imported
// packages): a uuid names a folder only when it is a braced UUID, and nothing is ever deleted but a
// direct child folder of a root (or of the preview cache), so no project file can point a save or a
// removal anywhere else.
//
// Threads. Everything runs on the GUI thread, except loadDocument and unloadDocument, which the
// application also runs on a worker of the global thread pool while it switches projects; they touch
// only the document passed in (and m_reportedMutex guards the set of reported loads). The reads of a
// scan (scanRoots) run on a worker of the global thread pool and touch no member; their documents
// come back through the job's result. The file work of a copy (ProjectCopyJob) runs on a worker of
// the global thread pool while the interface goes on; its end comes back to the GUI thread as a
// queued event. Background saves (ProjectSaveQueue) write a
// snapshot taken on the GUI thread on a worker of their own and hand their end back the same way. The
// document list is changed on the GUI thread only.
class DocumentsStorage : public QObject
{
    Q_OBJECT
public:
    // What a project package carries besides the project file.
    enum ExportDocumentMode {
        ExportWholeLibrary = 0, // every video, audio and photo file of the project library
        ExportTimelineFiles = 1 // only the files clips on the timeline show
    };
    Q_ENUM(ExportDocumentMode)

    // Orders of sortedDocuments.
    enum SortOrder { CreatedAscending = 0, CreatedDescending = 1, ModifiedAscending = 2, ModifiedDescending = 3 };

    explicit DocumentsStorage(QObject *parent = nullptr);
    ~DocumentsStorage() override;

    // The current root ("documents_v4" in the data folder), shared by every storage of the process.
    static QString storageRoot();
    // The roots in scan order: the current one first, then the older ones.
    static QStringList roots();
    // Whether a text is a braced UUID, the only form of a project identity that may name a folder.
    static bool isProjectUuid(const QString &uuid);

    DocumentsList documents() const { return m_documents; }
    // Lists every project of the four roots (Meta part only), then announces the list. The folders
    // are read on a worker of the global thread pool while this thread turns its event loop without
    // user input; the call returns once the list is made.
    void reload();

    // A new numbered project, saved and made current.
    Document *createDocument();
    // Writes the project into its folder under the current root; the undo stack is clean afterwards.
    // False when the project could not be written (the stack then stays dirty); saveErrorText() then
    // says why, and tellSaveFailure() shows it to the user.
    bool saveDocument(Document *document);
    // The same write on a worker (ProjectSaveQueue): the project's state is taken now, the file is
    // written and synced while the interface goes on; a newer save of the project replaces one still
    // waiting. Its end comes as backgroundSaveFinished; a failure is also told to the user.
    void saveDocumentInBackground(Document *document);
    // Waits until no background save of the document (of any, without one) waits or runs, and hands
    // their ends over.
    void waitForBackgroundSave(const Document *document);
    void waitForBackgroundSaves();
    // Whether a failed background save shows its box (the editor's own; tests and a quit answer it
    // themselves).
    void setTellBackgroundFailures(bool tell) { m_tellBackgroundFailures = tell; }
    // Rewrites only the Meta part (after a rename); false as saveDocument.
    bool saveDocumentMeta(Document *document);
    // Why the last save of this storage failed: a Russian phrase, lower case ("недостаточно места на
    // диске"); empty after a save that worked.
    QString saveErrorText() const { return m_saveError; }
    // Tells the user that the project could not be saved, and why (the last failure).
    void tellSaveFailure(Document *document);
    // Reads the library and the timeline; may run on a worker thread. failure (when given) takes why
    // the project could not be read.
    bool loadDocument(Document *document, StorageFailure *failure = nullptr);
    void unloadDocument(Document *document);
    // Starts a copy of the project with its own identity and a "– Копия" title, made on a worker;
    // false when none was started: no such project, a copy of it is being made already, or its latest
    // changes could not be saved (the user was told). The copy is listed (documentAdded) once it is whole
    // on the disk; copyFinished tells the end either way, after the user was told why a copy failed.
    bool duplicateDocument(Document *document);
    // Whether a copy of the project is being made: meanwhile it is neither copied again nor removed.
    bool isBeingCopied(const Document *document) const;
    // Cancels the copies being made and waits for their workers up to the time given (at quit). A copy
    // is left listed whole or not at all; what one still running leaves is deleted by the next scan.
    void stopCopies(int waitMs);
    // How long a quit waits for the copies to stop.
    static constexpr int StopCopiesWaitMs = 3000;
    // Takes the project out of the list and deletes its folders; a current project is replaced first.
    // A project being copied stays.
    void removeDocument(Document *document);
    // A copy of the list in one of the SortOrder orders; any other value leaves it unsorted.
    DocumentsList sortedDocuments(int order) const;

    QString documentFilePath(Document *document);
    QString documentFolder(Document *document);
    QString previewCachePath(Document *document) const;
    QString previewCacheDir(Document *document);
    QString imageCacheDir(Document *document);

    // Bytes of the package each ExportDocumentMode writes (keys 0 and 1): the media files, the project
    // file and the package's own headers, so that a size the export dialog finds room for fits.
    QMap<int, qint64> exportSizes(Document *document);
    // Free bytes for the user on the volume of the path's folder.
    static qint64 bytesAvailable(const QString &path);
    // Writes a project package and tells the user how it went: what failed and the system's reason,
    // or nothing after a cancel. A package of that name is replaced only by one written whole; after
    // a failure or a cancel it is left byte for byte as it was. Returns what failed.
    StorageFailure exportDocument(Document *document, const QString &path, ExportDocumentMode mode);
    // Reads a project package into a new listed project whose media files are copied into
    // targetFolder; null when the package could not be read (the user was told, unless they cancelled).
    // targetMadeForIt: the folder was made for this import, and goes again when an import cut short
    // (the editor killed) leaves it empty.
    Document *importDocument(const QString &path, const QString &targetFolder, bool targetMadeForIt = false);

    // Project folders the last scans found but could not read (a cut, empty or damaged project file):
    // each is left where it is, never deleted, and told about once a run.
    QList<StorageFailure> unreadableProjects() const { return m_unreadable; }
    // Tells the user which projects could not be read and why, those not told yet in this run; nothing
    // when there are none.
    void tellAboutUnreadableProjects();

Q_SIGNALS:
    void storageChanged(const DocumentsList &docs);
    void documentAdded(Document *doc);
    void documentAboutToBeRemoved(Document *doc);
    // A copy started by duplicateDocument ended: copy is the listed copy, or null when it failed (the
    // user was told) or was cancelled. source is null when it is gone meanwhile.
    void copyFinished(Document *source, Document *copy);
    // A background save ended: reason (a Russian phrase) is empty when it was written. The document is
    // null when it went meanwhile.
    void backgroundSaveFinished(Document *document, bool saved, const QString &reason);

private:
    struct RunningCopy;

    struct JobWait
    {
        bool shown = false;
        bool canceled = false;
    };

    QString nextDocumentTitle();
    QString duplicateTitle(const QString &title) const;
    QStringList titles() const;
    Document *createListedDocument();
    bool isCurrent(Document *document) const;
    // Whether name is a plain folder name (no separators, not "." or "..") under a root.
    static bool isRootChild(const QString &root, const QString &name);
    // Deletes root + "/" + name when it is a root child.
    static void removeRootChild(const QString &root, const QString &name);
    // Renames root + "/" + name to its hidden name of a removal, which the scans pass by; the hidden
    // name, or empty when there was nothing to rename (a folder that cannot be renamed is deleted).
    static QString hideRootChild(const QString &root, const QString &name);
    // The hidden name under which the project folder of this uuid is written before it is listed.
    static QString writingName(const QString &uuid);
    // Gives the folder written under writingName(uuid) in the current root its own name, once every
    // file and folder of it is written through to the disk; 0, or the system's reason with the folder
    // left hidden.
    static int publishWrittenFolder(const QString &uuid);
    // Takes back what a failed import of this uuid wrote: its media files in the folder the user chose
    // (and that folder only when it was made for the import and is left empty; a folder the user had
    // is never removed) and its hidden project folder.
    static void discardImport(const QString &uuid);
    // Runs while a package job works on the pool: keeps the interface alive, shows the progress
    // window after half a second and forwards a cancel to the package.
    JobWait waitForJob(const QFuture<StorageFailure> &job, ProjectPackage &package, const QString &title,
                       const std::function<qint64()> &total);
    void tellAboutSkippedClips(Document *document, int skipped);
    // The file work of exportDocument, without telling the user.
    StorageFailure writePackage(Document *document, const QString &path, ExportDocumentMode mode);
    // Notes a project folder the scan could not read (once, however often it is scanned).
    void noteUnreadable(const StorageFailure &failure);
    // The project's file under the current root, ready for a save: its folder made, and a project
    // still living in an older root copied there first. Empty, with m_saveError set, when not.
    QString prepareSavePath(Document *document);
    // The same from the project's identity and the file it was read from; any thread.
    static QString savePathFor(const QString &uuid, const QString &ownPath, QString &reason);
    // Why a write failed, from the writer's errno and whether it refused another project's file.
    static QString saveFailureReason(int errorCode, bool refusedForeignFile);
    ProjectSaveQueue *saveQueue();
    void onBackgroundSaveFinished(Document *document, bool saved, const QString &reason);
    // Notes why a serializer's save failed.
    void noteSaveFailure(const DocumentSerializer &serializer);

    struct RootChild
    {
        QString root;
        QString name;
    };

    // Deletes the folders, each out of the scans before any file of it goes.
    static void removeRootChildren(const QList<RootChild> &folders);

    // What the scan's worker found in one project folder.
    struct ScannedFolder
    {
        RootChild folder;
        // Its Meta part, without parent, living on the storage's thread; null when unreadable.
        Document *document = nullptr;
        // Why it could not be read, without a document.
        StorageFailure failure;
    };
    // The file work of reload, on any thread: lists the roots' project folders in order, deletes what
    // cut-short removals, copies and imports left, and reads each project's Meta part. A project whose
    // uuid is in seen (or was met in an earlier root) or cannot name a folder is left out.
    static QVector<ScannedFolder> scanRoots(const QStringList &scannedRoots, QSet<QString> seen,
                                            QThread *documentsThread);

    // Lists a copy whose worker has finished, or tells why it failed.
    void finishCopy(const std::shared_ptr<RunningCopy> &copy);
    // The progress window for the copies: shown half a second after a copy starts while any runs, its
    // cancel passed on to each of them, closed when the last one ends.
    void scheduleCopyProgress();
    void showCopyProgress();
    void passCopyCancel();
    void closeCopyProgress();

    DocumentsList m_documents;
    // The folder each listed project was read from, for removal (its name need not be the uuid).
    QHash<const Document *, RootChild> m_readFrom;
    QString m_saveError;
    QList<StorageFailure> m_unreadable;
    QSet<QString> m_toldUnreadable;
    bool m_scanning = false;
    ProjectSaveQueue *m_saveQueue = nullptr;
    bool m_tellBackgroundFailures = true;
    // Projects whose missing scenes the user was told about in this run.
    QMutex m_reportedMutex;
    QSet<QString> m_reported;
    QList<std::shared_ptr<RunningCopy>> m_copies;
    QTimer *m_copyProgressDue = nullptr;
    QTimer *m_copyProgressRefresh = nullptr;
    bool m_copyProgressShown = false;
};

Q_DECLARE_METATYPE(DocumentsList)
