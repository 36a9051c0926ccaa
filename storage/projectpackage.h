#pragma once

#include "storage/storagefailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>

class QFileDevice;

// One file that carries a project and its media: a tag, then a flat run of entries, each a small
// header (sizes, times, name, check byte) followed by the bytes of one file. No directory and no
// compression, so a package is written and read in one forward pass with flat memory.
//
// A package comes from outside (another machine, a download), so the reader trusts nothing: every
// length and size is held against the bytes really in the file, and every step moves forward.
//
// Threads: one worker thread owns the device, the mode and the current entry and drives every file
// operation. Any thread may call cancel() and progress(); they touch only the two atomics.
class ProjectPackage
{
public:
    enum Mode { ReadMode = 0, WriteMode = 1 };
    // Where a walk through the entries stands. nextEntry() is false both at the end of the file and
    // at a header it cannot trust (a cut download, a damaged byte); only this tells them apart.
    enum class WalkState { InEntries, CleanEnd, Damaged };

    // Copies go through one heap buffer of this size, so memory stays flat for files of any size.
    static constexpr qint64 blockSize = 1048576;
    // The fixed header fields (size, created, modified, reserved) with the name's zero byte and the
    // check byte: the shortest header that can be valid.
    static constexpr quint32 minHeaderLength = 34;
    // Entry names are uuids or "document.json"; anything near this bound is damage, and it keeps a
    // hostile header from making the reader allocate much.
    static constexpr quint32 maxHeaderLength = 34 + 4096;

    ProjectPackage();
    ~ProjectPackage();
    ProjectPackage(const ProjectPackage &) = delete;
    ProjectPackage &operator=(const ProjectPackage &) = delete;

    bool open(const QString &path, int mode);
    // Closes the device. A package being written is committed into place only here, replacing the
    // file of that name; false when that final write fails (nothing to do counts as success).
    bool close();
    // Closes a package being written without committing it: a file of that name stays as it was.
    // A package that is not whole must go this way, never through close().
    void discard();

    bool addFile(const QString &sourcePath, const QString &entryName);
    // Why the last open, addFile or close of a package being written failed, or why the last open
    // for reading did; no failure after one that worked.
    StorageFailure lastFailure() const { return m_failure; }

    bool readFirstEntry();
    bool nextEntry();
    WalkState walkState() const { return m_walkState; }
    bool readEntryHeader();
    QByteArray readEntryData(qint32 count);
    bool extractEntry(const QString &targetPath);
    // The system's reason (errno) when the last extractEntry failed to write its target file (a full
    // disk); 0 when it did not fail there.
    int targetWriteError() const { return m_targetWriteError; }

    QString entryName() const { return m_entryName; }
    qint64 entrySize() const { return m_entrySize; }
    QDateTime entryCreated() const { return m_entryCreated; }
    QDateTime entryModified() const { return m_entryModified; }

    void cancel();
    qint64 progress() const;

private:
    bool readTag();
    // Clears the cancel flag when it is set; true when it was set.
    bool takeCancel();
    // Cuts a package being written back to where the failed entry began; always false.
    bool rollBack(qint64 entryStart, const StorageFailure &failure);
    // Writes at the end of a package being written; false with the failure noted.
    bool writeBytes(const char *bytes, qint64 count);
    bool copySource(const QString &sourcePath, qint64 size);

    std::atomic<int> m_cancelFlag{0};
    std::atomic<qint64> m_bytesDone{0};

    std::unique_ptr<QFileDevice> m_device;
    int m_mode = ReadMode;
    QString m_path;
    // Writing goes past Qt's buffer straight to the descriptor, which keeps the system's reason of a
    // failed write; this is the end of what was written.
    qint64 m_writePos = 0;
    StorageFailure m_failure;

    QDateTime m_entryModified;
    QDateTime m_entryCreated;
    qint64 m_entrySize = 0;
    int m_targetWriteError = 0;
    QString m_entryName;
    qint64 m_dataStart = -1;
    WalkState m_walkState = WalkState::InEntries;
};
