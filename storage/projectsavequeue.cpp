/*
 * Saves snapshots in the background by moving jobs from a waiting list to a done list under one
 * mutex. enqueue() fills the waiting list and starts drain() on the pool when none is active;
 * drain() takes jobs from the front, lets write() fill in their result and parks them as done.
 * deliverFinished() empties the done list, reached by a queued call to the queue's own thread or
 * directly from waitFor().
 */
#include "storage/projectsavequeue.h"

#include "storage/documentserializer.h"

namespace {

std::mutex gateMutex;
std::function<void(const QString &)> writeGate; // under gateMutex

} // namespace

ProjectSaveQueue::ProjectSaveQueue(PathPreparer preparePath, ReasonOf reasonOf, QObject *parent)
    : QObject(parent)
    , m_preparePath(std::move(preparePath))
    , m_reasonOf(std::move(reasonOf))
{
    m_worker.setMaxThreadCount(1);
    // The worker keeps no thread while nothing is to be written.
    m_worker.setExpiryTimeout(30000);
}

ProjectSaveQueue::~ProjectSaveQueue()
{
    {
        // Emptied first, so drain() finds nothing after its current write and returns; otherwise
        // the wait below would last through the whole backlog.
        std::lock_guard<std::mutex> locker(m_mutex);
        m_waiting.clear();
    }
    m_worker.waitForDone();
}

void ProjectSaveQueue::setWriteGate(std::function<void(const QString &path)> gate)
{
    std::lock_guard<std::mutex> locker(gateMutex);
    writeGate = std::move(gate);
}

void ProjectSaveQueue::enqueue(Document *document, ProjectSnapshot snapshot, const QString &ownPath)
{
    if (!document)
        return;
    Job job;
    job.document = document;
    job.key = document;
    job.snapshot = std::move(snapshot);
    job.ownPath = ownPath;
    std::lock_guard<std::mutex> locker(m_mutex);
    bool replaced = false;
    for (Job &waiting : m_waiting) {
        if (waiting.key == document) {
            // The newer snapshot takes over the old one's place: with A and B waiting, a new A is
            // still written before B. A running job has left this list, so another snapshot of its
            // document queues behind it.
            waiting = std::move(job);
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_waiting.append(std::move(job));
    if (!m_draining) {
        m_draining = true;
        // kv-thread-owner: the pool is the queue's own member, and the destructor waits for it.
        m_worker.start([this] { drain(); });
    }
}

void ProjectSaveQueue::drain()
{
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            if (m_waiting.isEmpty()) {
                // Cleared under the same lock as the emptiness check: an enqueue() either came
                // before and its job is taken, or comes after and starts a new drain().
                m_draining = false;
                m_running = nullptr;
                m_idle.notify_all();
                return;
            }
            job = m_waiting.takeFirst();
            m_running = job.key;
        }
        write(job);
        {
            std::lock_guard<std::mutex> locker(m_mutex);
            // Stored before the waiters wake, so that waitFor() can deliver it itself; the queued
            // call below may then find the list empty and do nothing.
            m_done.append(std::move(job));
            m_running = nullptr;
            m_idle.notify_all();
        }
        QMetaObject::invokeMethod(this, &ProjectSaveQueue::deliverFinished, Qt::QueuedConnection);
    }
}

void ProjectSaveQueue::write(Job &job) const
{
    const QString path = m_preparePath(job.snapshot.uuid, job.ownPath, job.reason);
    if (path.isEmpty())
        return;
    std::function<void(const QString &)> gate;
    {
        std::lock_guard<std::mutex> locker(gateMutex);
        // Copied, so that a gate that blocks does not hold gateMutex meanwhile.
        gate = writeGate;
    }
    if (gate)
        gate(path);
    DocumentSerializer serializer;
    job.saved = serializer.saveSnapshot(job.snapshot, path, job.outcome);
    if (!job.saved)
        job.reason = m_reasonOf(serializer.errorCode(), serializer.refusedForeignFile());
}

void ProjectSaveQueue::waitFor(const Document *document)
{
    {
        std::unique_lock<std::mutex> locker(m_mutex);
        const auto busy = [this, document] {
            if (m_running && (!document || m_running == document))
                return true;
            for (const Job &job : qAsConst(m_waiting)) {
                if (!document || job.key == document)
                    return true;
            }
            return false;
        };
        m_idle.wait(locker, [&busy] { return !busy(); });
    }
    deliverFinished();
}

bool ProjectSaveQueue::isBusyWith(const Document *document) const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    if (m_running == document)
        return true;
    for (const Job &job : m_waiting) {
        if (job.key == document)
            return true;
    }
    return false;
}

void ProjectSaveQueue::deliverFinished()
{
    QList<Job> done;
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        // Swapped out so that the signals go out unlocked: a slot may call enqueue() without
        // deadlocking on m_mutex.
        done.swap(m_done);
    }
    for (const Job &job : qAsConst(done)) {
        Document *document = job.document.data();
        DocumentSerializer::applySaveOutcome(document, job.snapshot, job.outcome);
        Q_EMIT finished(document, job.saved, job.reason);
    }
}
