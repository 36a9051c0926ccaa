#pragma once

#include "storage/importjournal.h"
#include "storage/storagefailure.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class Document;
class ProjectPackage;
class QThread;

// The file work of a project import: reads the project from a package into a new document, copies
// each media entry into the target folder under the import's own hidden name (the storage gives each
// its numbered name once the project is written), points the library items at the numbered names,
// and drops the items the package does not carry.
//
// Threads. Made on the GUI thread and shared with one worker of the global thread pool that runs
// run(). While it runs, the GUI thread reads only total() (and the package's atomics); everything
// else it reads once the job has finished. The document is made on the worker and handed to the
// documents' thread before run() returns, also when the import failed.
class ProjectImportJob
{
public:
    // uuid: the identity the imported project will take, which names the hidden files.
    ProjectImportJob(std::shared_ptr<ProjectPackage> package, const QString &packagePath, const QString &targetFolder,
                     const QString &uuid, QThread *documentThread);

    // Worker thread. No failure when the project was read and every media entry copied; otherwise
    // what failed (Cancelled after a cancel).
    StorageFailure run();

    // The data bytes of all entries, known once the package is open: the progress divisor.
    qint64 total() const { return m_total.load(); }
    // After run(): the imported project (no parent), or null when none could be read.
    Document *document() const { return m_document; }
    // After run(): the files the import made, in order, each under its hidden name.
    QVector<ImportJournal::PlacedFile> placedFiles() const { return m_placedFiles; }
    QStringList errors() const { return m_errors; }
    QStringList warnings() const { return m_warnings; }
    // After run(): clips of the project left out because their library item is missing.
    int skippedClipCount() const { return m_skippedClipCount; }

private:
    StorageFailure copyMedia();
    // What an extraction that failed ran into.
    StorageFailure extractionFailure() const;
    StorageFailure damagedPackage() const;
    // Library items of media files that came without an entry go (or move to the removed-items
    // folder while clips use them).
    void pruneLibrary();
    // A path the import did not make itself is some other machine's, or worse a file of the
    // importing user named by a crafted package: the project must never read or pack it.
    void markForeignPaths();

    std::shared_ptr<ProjectPackage> m_package;
    QString m_packagePath;
    QString m_targetFolder;
    QString m_uuid;
    QThread *m_documentThread = nullptr;

    std::atomic<qint64> m_total{0};
    Document *m_document = nullptr;
    QVector<ImportJournal::PlacedFile> m_placedFiles;
    QStringList m_errors;
    QStringList m_warnings;
    int m_skippedClipCount = 0;
    // Entry names met in the package, and item uuid -> the path the import gave the item.
    QSet<QString> m_seenEntries;
    QHash<QString, QString> m_importedPaths;
};
