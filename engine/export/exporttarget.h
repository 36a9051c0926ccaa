#pragma once
// The file an export writes, kept away from the name the user chose until it is whole.
//
// A writer never opens the final name: it writes a temporary beside it, in the same folder (so the
// rename that ends the export never crosses file systems), named
//     <final file name>.kvexport-<process id>-<6 hex digits>.part
// Only once the writer has finished and closed the file does commit() flush it to the disk and rename
// it over the final name. Whatever happens before that (a failure, a cancel, a full disk, a killed
// process) an earlier file of the final name stays as it was, and no broken file ever carries the
// user's name. An uncommitted temporary is removed when the target goes.
//
// A process killed mid-export cannot remove its temporary. So that the next start can, every export
// first notes its temporary in the record of exports in progress ("exportparts" in the data folder):
// one small file per export, named by the process (id and start time) and the temporary's token,
// holding the temporary's path. removeLeftovers() takes away the temporaries of processes that are
// gone, and their notes; the note of a live process is left alone.
//
// Threads: a target belongs to the thread that writes the export; removeLeftovers may run on any.

#include <QString>

class exporttarget
{
public:
    explicit exporttarget(const QString &finalPath);
    // Removes a temporary that was never committed.
    ~exporttarget();
    exporttarget(const exporttarget &) = delete;
    exporttarget &operator=(const exporttarget &) = delete;

    QString finalPath() const { return m_finalPath; }
    // The file the writer opens; empty until create() succeeded.
    QString temporaryPath() const { return m_temporaryPath; }
    bool isCommitted() const { return m_committed; }

    // Reserves a new empty temporary beside the final name (never one that exists) and notes it in
    // the record. False, with error() set, when the folder refuses the file or the final name is
    // taken by a folder or a device.
    bool create();
    // After the writer has closed the temporary: flushes it to the disk and renames it over the final
    // name. False, with error() set, when either fails (the temporary is then still there).
    bool commit();
    // Removes the temporary and its note.
    void discard();

    // The errno of the first failure met by this target or handed to it by its writer; 0 when none.
    int error() const { return m_error; }
    // A writer's file error (an errno value); the first one is kept.
    void noteError(int error);

    // Whether a file name has the form of a temporary.
    static bool isTemporaryName(const QString &fileName);
    // The folder of the record of exports in progress, in the per-user data folder.
    static QString recordFolder();
    // Removes the temporaries noted in the record by processes that have ended, and their notes. The
    // application calls it once at start-up. Returns how many temporaries were removed.
    static int removeLeftovers(const QString &recordFolder = exporttarget::recordFolder());

private:
    bool finalNameTaken();
    void writeNote();
    void removeNote();

    const QString m_finalPath;
    QString m_temporaryPath;
    QString m_notePath;
    bool m_committed = false;
    int m_error = 0;
};
