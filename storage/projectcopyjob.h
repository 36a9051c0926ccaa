#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// The file work of a project copy: the source project's folder copied under the copy's hidden name,
// the copy's identity and title written into its project file, every file written through and the
// folder given its own name, which lists it. Whatever fails or is cancelled before that rename is
// deleted again, so the copy is listed whole or not at all.
//
// Threads. Made on the GUI thread and run once on a worker of the global thread pool; while it runs,
// other threads only cancel it or wait for its end. Its results are read once it has finished.
class ProjectCopyJob
{
public:
    // What the storage does with the folder the job writes (both safe on any thread).
    struct FolderSteps
    {
        // Gives the written folder its own name once all of it is on the disk: 0, or the system's reason.
        std::function<int()> publish;
        // Deletes what the job wrote, under the hidden name or already under its own.
        std::function<void()> discard;
    };

    // sourceFolder may be empty: a project whose folder cannot be used, which fails without a reason.
    ProjectCopyJob(const QString &sourceFolder, const QString &writingFolder, const QString &uuid, const QString &title,
                   FolderSteps steps);

    // Worker thread. True when the copy is on the disk under its own name.
    bool run();

    // Any thread. A copy not yet started writes nothing; one not yet renamed stops at its next file and
    // is deleted; one renamed stays.
    void cancel() { m_canceled.store(true); }
    bool isCanceled() const { return m_canceled.load(); }
    // Any thread: waits up to the time given for run() to return; true when it has.
    bool waitUntilFinished(int timeoutMs);

    // After run(): the system's reason of the failure, 0 when there is none to tell.
    int error() const { return m_error; }

private:
    void markFinished();

    QString m_sourceFolder;
    QString m_writingFolder;
    QString m_uuid;
    QString m_title;
    FolderSteps m_steps;
    std::atomic<bool> m_canceled{false};
    int m_error = 0;

    std::mutex m_finishedMutex;
    std::condition_variable m_finishedChanged;
    bool m_finished = false; // under m_finishedMutex
};
