/*
 * Runs a project copy as a chain in which each step is taken only when the one before it
 * succeeded: copy the folder, rewrite the project file, publish. A failure along the chain ends in
 * discard(). Each way out of run() passes through markFinished(), which sets the flag that
 * waitUntilFinished() watches under the same mutex.
 */
#include "storage/projectcopyjob.h"

#include "foundation/fileutils.h"
#include "storage/documentserializer.h"

#include <cerrno>
#include <chrono>

ProjectCopyJob::ProjectCopyJob(const QString &sourceFolder, const QString &writingFolder, const QString &uuid,
                               const QString &title, FolderSteps steps)
    : m_sourceFolder(sourceFolder)
    , m_writingFolder(writingFolder)
    , m_uuid(uuid)
    , m_title(title)
    , m_steps(std::move(steps))
{
}

bool ProjectCopyJob::run()
{
    m_error = 0;
    if (m_canceled.load()) {
        m_error = ECANCELED;
        markFinished();
        return false;
    }
    bool whole = !m_sourceFolder.isEmpty() && copyDirectory(m_sourceFolder, m_writingFolder, &m_error, &m_canceled);
    if (whole) {
        DocumentSerializer serializer;
        whole = serializer.rewriteCopyMeta(m_writingFolder + QStringLiteral("/document.json"), m_uuid, m_title);
        if (!whole)
            m_error = serializer.errorCode();
    }
    // The last moment a cancel can take the copy back: once renamed it is a whole project.
    if (whole && m_canceled.load()) {
        whole = false;
        m_error = ECANCELED;
    }
    if (whole && (m_error = m_steps.publish()) != 0)
        whole = false;
    if (!whole)
        m_steps.discard();
    // Comes after publish() or discard(), so a woken waiter finds the folder work over.
    markFinished();
    return whole;
}

void ProjectCopyJob::markFinished()
{
    {
        std::lock_guard<std::mutex> lock(m_finishedMutex);
        m_finished = true;
    }
    m_finishedChanged.notify_all();
}

bool ProjectCopyJob::waitUntilFinished(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_finishedMutex);
    // The predicate lets a wait begun after the end return at once.
    return m_finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_finished; });
}
