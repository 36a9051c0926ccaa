/*
 * Runs folder listings, file removals and picture writes as jobs on one worker thread, and answers
 * look-ups from a set of file names held in memory. The public calls compare the folder with
 * m_callerFolder and queue a Job; run() takes the jobs in the order they came, and runJob() drops
 * a job whose folder is not open when its turn comes. Opening a folder queues its listing before
 * any write or removal asked for afterwards, so those find the set already read. Files change only
 * under m_folderLock, which is how a switch of folders waits for the file in hand.
 */
#include "widgets/thumbdiskwriter.h"

#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <chrono>

// The thread starts inside the initialiser list and run() uses the locks, the queue and the flags
// at once. This works because m_thread is the last member declared, so keep it last.
ThumbDiskWriter::ThumbDiskWriter(Encoder encoder)
    : m_encoder(std::move(encoder))
    , m_thread([this] { run(); })
{
}

// run() returns only when the queue is empty, so join() waits for the jobs still queued. The flag
// is set under the lock so that the worker cannot miss it between testing its condition and
// falling asleep.
ThumbDiskWriter::~ThumbDiskWriter()
{
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    m_thread.join();
}

QByteArray ThumbDiskWriter::encodeJpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG"))
        return QByteArray();
    return bytes;
}

void ThumbDiskWriter::setOpenFolder(const QString &folder)
{
    // Going on with an unchanged folder would also clear its listing and have it read again.
    if (folder == m_callerFolder)
        return;
    m_callerFolder = folder;
    {
        std::lock_guard<std::mutex> locker(m_folderLock);
        m_openFolder = folder;
        std::lock_guard<std::mutex> listingLocker(m_listingLock);
        // With no listed folder, presence() answers Unknown until the new folder's List job has
        // run.
        m_listedFolder.clear();
        m_listing.clear();
    }
    if (!folder.isEmpty()) {
        Job job;
        job.kind = Job::List;
        job.folder = folder;
        enqueue(std::move(job));
    }
}

ThumbDiskWriter::Presence ThumbDiskWriter::presence(const QString &folder, const QString &fileName)
{
    std::lock_guard<std::mutex> locker(m_listingLock);
    // The test for an empty folder matters: m_listedFolder is empty too while no listing is held,
    // and the two would compare equal and give Absent.
    if (folder.isEmpty() || folder != m_listedFolder)
        return Unknown;
    return m_listing.contains(fileName) ? Present : Absent;
}

void ThumbDiskWriter::removeMatching(const QString &folder, const QString &pattern, const QString &keep)
{
    if (folder.isEmpty() || folder != m_callerFolder || pattern.isEmpty())
        return;
    Job job;
    job.kind = Job::Remove;
    job.folder = folder;
    // A Remove job borrows the fields of a write: `replaces` carries the pattern and `fileName`
    // the one name to spare.
    job.replaces = pattern;
    job.fileName = keep;
    enqueue(std::move(job));
}

void ThumbDiskWriter::write(const QString &folder, const QString &fileName, const QImage &image,
                            const QString &replaces)
{
    if (folder.isEmpty() || folder != m_callerFolder || image.isNull())
        return;
    Job job;
    job.folder = folder;
    job.fileName = fileName;
    job.replaces = replaces;
    job.image = image;
    enqueue(std::move(job));
}

void ThumbDiskWriter::enqueue(Job job)
{
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        m_queue.push_back(std::move(job));
    }
    // The worker and waitUntilIdle() sleep on the same condition, so waking just one could wake
    // the wrong one.
    m_queueChanged.notify_all();
}

bool ThumbDiskWriter::waitUntilIdle(int msecs)
{
    std::unique_lock<std::mutex> locker(m_queueLock);
    // A job leaves the queue before it runs, so an empty queue alone would count as idle while the
    // last file is still being written.
    return m_queueChanged.wait_for(locker, std::chrono::milliseconds(msecs),
                                   [this] { return m_queue.empty() && !m_busy; });
}

void ThumbDiskWriter::run()
{
    std::unique_lock<std::mutex> locker(m_queueLock);
    for (;;) {
        m_queueChanged.wait(locker, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything queued is done
        const Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        locker.unlock();
        runJob(job);
        locker.lock();
        m_busy = false;
        m_queueChanged.notify_all();
    }
}

void ThumbDiskWriter::runJob(const Job &job)
{
    // Spares the encoding of a picture whose folder is already closed. The answer may be out of
    // date once the lock is released, so the cases below test again.
    if (!isOpen(job.folder))
        return;
    switch (job.kind) {
    case Job::List:
        readListing(job.folder);
        break;
    case Job::Remove: {
        std::lock_guard<std::mutex> folderLocker(m_folderLock);
        if (job.folder == m_openFolder)
            removeListed(job.folder, job.replaces, job.fileName);
        break;
    }
    case Job::Write: {
        // Encoded before m_folderLock is taken, so that a switch of folders does not wait for the
        // encoder.
        const QByteArray bytes = m_encoder(job.image);
        // Checked again with the file written under the same lock: a switch made meanwhile
        // either comes first, and the picture is dropped, or waits for the file.
        std::lock_guard<std::mutex> folderLocker(m_folderLock);
        if (job.folder == m_openFolder)
            writeFile(job, bytes);
        break;
    }
    }
}

bool ThumbDiskWriter::isOpen(const QString &folder)
{
    std::lock_guard<std::mutex> locker(m_folderLock);
    return folder == m_openFolder;
}

void ThumbDiskWriter::readListing(const QString &folder)
{
    // Read without the lock: the GUI thread may switch folders meanwhile, and then this listing is
    // not taken (the new folder's own listing job follows).
    const QStringList names = QDir(folder).entryList(QDir::Files);
    std::lock_guard<std::mutex> locker(m_folderLock);
    if (folder != m_openFolder)
        return;
    std::lock_guard<std::mutex> listingLocker(m_listingLock);
    m_listing = QSet<QString>(names.begin(), names.end());
    m_listedFolder = folder;
}

// Collects the matching names under the listing lock, deletes the files without it, then takes the
// names out of the set. With a.jpg, a2.jpg and b.jpg listed, the pattern "a*" and a2.jpg to keep,
// only a.jpg goes. Files missing from the listing are not touched.
void ThumbDiskWriter::removeListed(const QString &folder, const QString &pattern, const QString &keep)
{
    if (pattern.isEmpty())
        return;
    // As the folder's own name filter matches: wildcards, case ignored.
    const QRegularExpression matching(QRegularExpression::wildcardToRegularExpression(pattern),
                                      QRegularExpression::CaseInsensitiveOption);
    QStringList matched;
    {
        std::lock_guard<std::mutex> locker(m_listingLock);
        if (folder != m_listedFolder)
            return;
        for (const QString &name : qAsConst(m_listing)) {
            if (name != keep && matching.match(name).hasMatch())
                matched.append(name);
        }
    }
    QDir dir(folder);
    for (const QString &name : qAsConst(matched))
        dir.remove(name);
    std::lock_guard<std::mutex> locker(m_listingLock);
    if (folder != m_listedFolder)
        return;
    for (const QString &name : qAsConst(matched))
        m_listing.remove(name);
}

void ThumbDiskWriter::writeFile(const Job &job, const QByteArray &bytes)
{
    // A failed write only costs a decode next time.
    if (bytes.isEmpty())
        return;
    removeListed(job.folder, job.replaces, job.fileName);
    // QSaveFile writes to a temporary file and discards it unless commit() succeeds. The name
    // enters the listing only after that, so a failed write adds no entry.
    QSaveFile file(job.folder + QLatin1Char('/') + job.fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return;
    std::lock_guard<std::mutex> locker(m_listingLock);
    if (job.folder == m_listedFolder)
        m_listing.insert(job.fileName);
}
