#pragma once

#include <QString>

// What a storage operation could not do, and why: the step that failed, the file it failed on and
// the system's reason (an errno value) or, where the system gives none, a reason of our own ("the
// file is empty"). It travels as a value from the file work up to the layer that tells the user, so
// that the message says what really happened instead of guessing ("check the free disk space" for
// a folder that does not exist).
class StorageFailure
{
public:
    enum Step {
        NoFailure,
        // The user cancelled: nothing to tell.
        Cancelled,
        // Project files.
        ReadProject, // a project file could not be read
        SaveProject, // the project could not be saved (reason: the save's own text)
        // Writing a package.
        MissingTargetFolder, // the folder the package is to go into does not exist
        CreatePackage,       // the package file could not be created
        WritePackage,        // writing into the package failed
        ReadMedia,           // a media file to pack could not be read
        MediaChanged,        // a media file changed its size while it was packed
        ReplacePackage,      // the written package could not take its name
        // Reading a package.
        OpenPackage,    // the package file could not be opened
        NotAPackage,    // the file is no project package
        DamagedPackage, // an entry past the first cannot be trusted (cut short, a damaged header)
        ReadPackage,    // reading from the package failed
        ProjectEntry,   // the project inside the package could not be read
        CopyMedia,      // a media file could not be written into the chosen folder
        WriteProject,   // the imported project could not be written into the projects folder
    };

    StorageFailure() = default;
    // A failure with the system's reason.
    static StorageFailure system(Step step, const QString &path, int error);
    // A failure whose reason the system does not give, as a lower-case Russian phrase.
    static StorageFailure reason(Step step, const QString &path, const QString &reasonText);
    static StorageFailure cancelled();
    // A package whose entries cannot all be trusted: cut short, or a header damaged.
    static StorageFailure damagedPackage(const QString &path);

    bool failed() const { return m_step != NoFailure; }
    bool isCancelled() const { return m_step == Cancelled; }
    Step step() const { return m_step; }
    QString path() const { return m_path; }
    // The errno value; 0 when the reason is one of our own.
    int error() const { return m_error; }

    // The reason alone: the system's text for the errno, or the phrase given.
    QString reasonText() const;
    // The step and its reason as one lower-case phrase, to follow a sentence that says which
    // operation failed: "не удалось записать файл «/home/u/trip.zep» (недостаточно места на диске)".
    QString text() const;

private:
    Step m_step = NoFailure;
    QString m_path;
    int m_error = 0;
    QString m_reason;
};
