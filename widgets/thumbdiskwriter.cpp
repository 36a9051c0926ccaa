#include "widgets/thumbdiskwriter.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>

#include <chrono>

ThumbDiskWriter::ThumbDiskWriter(Encoder encoder)
    : m_encoder(std::move(encoder))
    , m_thread([this] { run(); })
{
}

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
    if (folder == m_callerFolder)
        return;
    m_callerFolder = folder;
    std::lock_guard<std::mutex> locker(m_folderLock);
    m_openFolder = folder;
}

void ThumbDiskWriter::write(const QString &folder, const QString &fileName, const QImage &image,
                            const QString &replaces)
{
    if (folder.isEmpty() || folder != m_callerFolder || image.isNull())
        return;
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        m_queue.push_back({folder, fileName, replaces, image});
    }
    m_queueChanged.notify_all();
}

bool ThumbDiskWriter::waitUntilIdle(int msecs)
{
    std::unique_lock<std::mutex> locker(m_queueLock);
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
        if (isOpen(job.folder)) {
            const QByteArray bytes = m_encoder(job.image);
            // Checked again with the file written under the same lock: a switch made meanwhile
            // either comes first, and the picture is dropped, or waits for the file.
            std::lock_guard<std::mutex> folderLocker(m_folderLock);
            if (job.folder == m_openFolder)
                writeFile(job, bytes);
        }
        locker.lock();
        m_busy = false;
        m_queueChanged.notify_all();
    }
}

bool ThumbDiskWriter::isOpen(const QString &folder)
{
    std::lock_guard<std::mutex> locker(m_folderLock);
    return folder == m_openFolder;
}

void ThumbDiskWriter::writeFile(const Job &job, const QByteArray &bytes)
{
    // A failed write only costs a decode next time.
    if (bytes.isEmpty())
        return;
    if (!job.replaces.isEmpty()) {
        QDir dir(job.folder);
        for (const QString &name : dir.entryList({job.replaces}, QDir::Files)) {
            if (name != job.fileName)
                dir.remove(name);
        }
    }
    QSaveFile file(job.folder + QLatin1Char('/') + job.fileName);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit();
}
