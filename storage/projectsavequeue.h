#pragma once

#include "storage/projectsnapshot.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <condition_variable>
#include <functional>
#include <mutex>

class Document;

// Writes project snapshots on a worker thread of its own, so that a slow disk never holds up the
// interface: one write at a time, in the order asked; a snapshot that waits for its turn is replaced
// by a newer one of the same project (the newest wins: an older state would only be written over).
// Each write makes the project's folder when missing, writes the file beside the old one, syncs it
// and renames it into place (DocumentSerializer's writer). Its end comes back to the GUI thread,
// where the document takes over what was written (a part changed meanwhile stays unsaved) and
// `finished` tells how it went.
//
// Threads. enqueue, waitFor and the signal: the GUI thread. m_mutex guards m_waiting, m_running,
// m_done and m_draining, shared with the worker; the worker owns the job it took out of m_waiting.
class ProjectSaveQueue : public QObject
{
    Q_OBJECT
public:
    // The project's file for a save, made ready on the worker: its folder made, and so on; empty with
    // the reason (a Russian phrase) when it cannot be written there.
    using PathPreparer = std::function<QString(const QString &uuid, const QString &ownPath, QString &reason)>;
    // The reason a failed write gives the user, from the writer's errno (0 when it is no file-system
    // failure) and whether it refused another project's file.
    using ReasonOf = std::function<QString(int errorCode, bool refusedForeignFile)>;

    ProjectSaveQueue(PathPreparer preparePath, ReasonOf reasonOf, QObject *parent = nullptr);
    // Waits for the write under way; snapshots still waiting are dropped.
    ~ProjectSaveQueue() override;

    // Writes the snapshot of the document after the writes asked before it; `ownPath` is the file
    // the document was read from or last written.
    void enqueue(Document *document, ProjectSnapshot snapshot, const QString &ownPath);
    // Waits until the document's snapshots are written (those waiting too) and hands every finished
    // write over. Null waits for every project's.
    void waitFor(const Document *document);
    // Whether a write of the document waits or runs.
    bool isBusyWith(const Document *document) const;

    // Tests: runs on the worker right before each write, with the project file's path (a slow disk).
    static void setWriteGate(std::function<void(const QString &path)> gate);

Q_SIGNALS:
    // A write ended: the document took over what it wrote; reason is empty on success. The document
    // is null when it went meanwhile.
    void finished(Document *document, bool saved, const QString &reason);

private:
    struct Job
    {
        QPointer<Document> document;
        const Document *key = nullptr;
        ProjectSnapshot snapshot;
        QString ownPath;
        ProjectSaveOutcome outcome;
        bool saved = false;
        QString reason;
    };

    void drain();
    void write(Job &job) const;
    void deliverFinished();

    PathPreparer m_preparePath;
    ReasonOf m_reasonOf;
    QThreadPool m_worker;
    // Standard locks rather than Qt's: ThreadSanitizer sees their ordering.
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    QList<Job> m_waiting;                // under m_mutex
    const Document *m_running = nullptr; // under m_mutex
    QList<Job> m_done;                   // under m_mutex
    bool m_draining = false;             // under m_mutex
};
