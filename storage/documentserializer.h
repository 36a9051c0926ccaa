#pragma once

#include "storage/projectsnapshot.h"
#include "storage/storagefailure.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class Document;
class QObject;

// Reads and writes the project file "document.json" of one document. Made on the stack for one
// operation and never shared between threads.
//
// Reading fills a document in parts (Meta, then the library, then the timeline); a part already
// loaded is not read again. Writing replaces only the parts whose change flags say they changed and
// keeps the others as they stand in the file. Failures leave a short English text in errorText()
// for diagnosis; callers act on the boolean result.
//
// Threads. A read may run on a worker thread while the document lives on the GUI thread. The file
// is parsed and decoded on the calling thread (JSON, property values, file checks, cancel
// checkpoints); what was decoded is then put into the document on the document's own thread, with
// one blocking call when that is another thread, because the library model, the undo stack, the
// document's child objects and the views connected to its signals belong there. That thread must
// therefore keep processing events while another thread reads into its document. A worker asks the
// GUI thread whether the shown progress dialog was cancelled without waiting for the answer, except
// once just before a document of the GUI thread changes (as long as the GUI thread takes to answer,
// since a busy GUI thread must not lose a press of cancel); a cancelled or failed read leaves the
// document as it was. The writer and unload run on the document's thread.
class DocumentSerializer
{
public:
    // The largest project file read or written. A clip takes about 1.4 KB of the file, a library
    // item about 1 KB: 128 MiB holds some 90,000 clips or 130,000 items, and Qt's JSON reader takes
    // no more. A file beyond that is not a project, and reading it would only stall the start-up scan
    // and exhaust memory; a save that would pass it is refused, so that no project is ever written
    // that the editor cannot open again.
    static constexpr qint64 MaxProjectFileBytes = qint64(128) << 20;

    DocumentSerializer() = default;

    // With renewal on, every clip read gets a fresh uuid (importing a project beside its original).
    void setRenewUuids(bool renew) { m_renewUuids = renew; }
    QString errorText() const { return m_errorText; }
    // The errno of the last failed write (0 when it was no file-system failure, or none failed).
    int errorCode() const { return m_errorCode; }
    // Why the last read failed, as the user is told it: the file and the system's reason or what is
    // wrong with its content ("файл обрезан"); Cancelled after a cancel, no failure after a read
    // that worked. For a read from bytes the path is empty.
    StorageFailure readFailure() const { return m_readFailure; }
    // The last save was refused because the file at the path belongs to another project and the
    // document does not hold the parts it would have to keep of it.
    bool refusedForeignFile() const { return m_refusedForeignFile; }

    // Reading.
    // A new document holding only the file's Meta part, or null.
    Document *loadMeta(const QString &path, QObject *parent);
    bool load(Document *document, const QString &path);
    // A new document without parent filled from the bytes of a project file, or null.
    Document *createFromBytes(const QByteArray &bytes);
    bool loadFromBytes(Document *document, const QByteArray &bytes);
    // Returns a loaded document to its Meta-only state.
    void unload(Document *document);
    // The file's top object; empty on failure.
    QJsonObject readJsonFile(const QString &path);

    // Clips of the last read that were left out because the library item they show exists neither
    // in the project's library nor among the presets, or because the track they are placed on is
    // not in the file (the rest of the project loads).
    QStringList skippedClips() const { return m_skippedClips; }
    int skippedClipCount() const { return m_skippedClips.size(); }

    // Writing.
    // Captures the document (its thread), writes it and marks what was written as saved.
    bool save(Document *document, const QString &path);
    // A save in two halves, for a write on another thread: the document's state as the save writes it,
    // taken on the document's thread (the Meta part alone with metaOnly)...
    static ProjectSnapshot captureForSave(Document *document, bool metaOnly = false);
    // ...written at the path on any thread, what the document takes over put into outcome...
    bool saveSnapshot(const ProjectSnapshot &snapshot, const QString &path, ProjectSaveOutcome &outcome);
    // ...and taken over on the document's thread: a part changed since the capture stays unsaved.
    static void applySaveOutcome(Document *document, const ProjectSnapshot &snapshot,
                                 const ProjectSaveOutcome &outcome);
    bool saveMeta(Document *document, const QString &path);
    // Gives a copied project file its own identity: uuid, title, no exported path, modified now.
    bool rewriteCopyMeta(const QString &path, const QString &newUuid, const QString &newTitle);
    bool writeJsonFile(const QString &path, QJsonObject object);
    // The document's file was moved to path with its folder (renamed, not rewritten): later saves
    // and reads go there, and it is still the file the document last wrote or read.
    static void followMovedFile(Document *document, const QString &path);

private:
    struct Content;
    struct TrackContent;
    struct ClipContent;
    struct CancelProbe;

    // Reading, on the calling thread.
    bool readFileBytes(const QString &path, QByteArray &bytes);
    bool readMetaPart(const QString &path, QJsonObject &meta);
    // problem (when given) takes what is wrong with a text that does not parse, as a reason to show.
    bool parseTopObject(const QByteArray &bytes, QJsonObject &top, QString *problem = nullptr) const;
    bool checkMeta(const QJsonObject &meta);
    // Notes why the read of m_readPath failed.
    void failRead(int error);
    void failRead(const QString &reason);
    bool decodeLibrary(const QJsonObject &library, Content &content);
    bool decodeTimeline(const QJsonObject &timeline, Content &content);
    bool decodeClips(const QJsonValue &array, QVector<ClipContent> &clips);
    bool readIntoDocument(Document *document, const QByteArray &bytes, const QString *storagePath);
    // Whether the file is still the one the document last read or wrote whole, by its size and time
    // (the content hash is compared once the bytes are read); and noting that it is.
    static bool storedFileUnchanged(const Document::StoredFile &stored, const QString &path);
    // The hash a stored file is known by.
    static QByteArray contentHash(const QByteArrayList &pieces);
    // Whether a file's top object is this document's own project (by its Meta uuid); sets the error
    // when it is not.
    bool isOwnFile(const QString &uuid, const QJsonObject &top);
    // After a successful write: which parts are written, and the file as the document then knows it.
    void noteWritten(ProjectSaveOutcome &outcome, const QString &path, bool meta, bool library, bool timeline,
                     bool wholeFile) const;
    static void rememberStoredFile(Document *document, const QString &path, const QByteArray &hash);
    // A save over a file known to be whole: the parts not rewritten are copied as text. False with
    // handled unset when the file's top level cannot be scanned (the caller parses it instead).
    bool saveKeepingText(const ProjectSnapshot &snapshot, const QString &path, bool metaOnly, bool &handled,
                         ProjectSaveOutcome &outcome);
    bool writeTextFile(const QString &path, const QByteArray &text);
    // The file's text as the pieces in order.
    bool writeTextFile(const QString &path, const QByteArrayList &pieces);
    QString renewedUuid(const QString &uuid);
    // True when the user cancelled through the shown progress dialog; sets the error text. On a
    // worker the question is answered by the GUI thread later; only the check before the document
    // changes waits for the answer.
    bool cancelled(bool beforeChanges = false);
    void startCancelQuestions();

    // Applying, on the document's thread.
    // Without wholeRead only the Meta part is put in (listing projects).
    void applyContent(Document *document, Content &content, bool wholeRead);
    void applyTimeline(Document *document, Content &content);
    void applyClips(Document *document, QVector<ClipContent> &clips, const QString &trackUuid);
    static void repairTransitionPaths(Document *document);
    static void recomputeUsedMarks(Document *document);

    // Capturing, on the document's thread.
    static QJsonObject metaToJson(Document *document);
    static QVector<MediaLibraryItem> storedLibraryItems(Document *document);
    static QVector<ProjectSnapshot::Track> timelineTracks(Document *document, int &clipCount);
    // Writing, on any thread.
    static QJsonObject libraryToJson(const QVector<MediaLibraryItem> &items);
    // The value of the file's "Timeline" member as the indented writer lays it out one level deep.
    static QByteArray timelineText(const ProjectSnapshot &snapshot);

    bool m_renewUuids = false;
    QHash<QString, QString> m_uuidMap;
    QString m_errorText;
    int m_errorCode = 0;
    QString m_readPath;
    StorageFailure m_readFailure;
    bool m_refusedForeignFile = false;
    // The content hash of the last file this serializer wrote.
    QByteArray m_writtenHash;
    QStringList m_skippedClips;
    // The cancel questions a worker puts to the GUI thread, and their pace.
    std::shared_ptr<CancelProbe> m_cancelProbe;
    QElapsedTimer m_lastCancelQuery;
};
