#pragma once

#include <QByteArray>
#include <QImage>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Writes the JPEG the thumbnail cache keeps of a video thumbnail in the open project's "imagecache"
// folder, on a thread of its own: encoding a picture takes milliseconds, more than a frame of the GUI
// thread can spare while thumbnails pour in.
//
// A project may be closed or switched while its pictures wait here. Only the open folder is written
// to: once setOpenFolder has named another one (or none) and returned, no file is written into the old
// one, and what waited for it is dropped (it costs a decode the next time that project is open). What
// waits for the open folder is written, also when the writer is destroyed. A file appears whole or not
// at all (written beside and renamed), so a reader on the GUI thread never loads half a picture.
//
// The writer keeps a listing of the open folder: read on its own thread when a folder is opened, and
// kept up to date as it writes and removes files. The GUI thread asks it whether a file is there and
// has files removed through it, so that it never lists the folder itself (a folder of thousands of
// pictures, listed on every request whose picture is not there yet).
//
// Threads: setOpenFolder, write, presence and removeMatching are called from one thread (the GUI
// thread); the writer's own thread lists, encodes, writes and removes. The queue is under
// m_queueLock; the open folder under m_folderLock, which the writer's thread also holds while it
// writes or removes a file (a switch of folders waits for that file); the listing under
// m_listingLock alone, taken only for a look-up or a change of the set, never across the disk's work,
// so that the GUI thread's question never waits for a file being written (a commit may wait for the
// disk). Order: m_folderLock before m_listingLock.
class ThumbDiskWriter
{
public:
    using Encoder = std::function<QByteArray(const QImage &)>;

    // The encoder turns a picture into the bytes of its file; the JPEG of encodeJpeg unless a test
    // needs to see where and when encoding happens.
    explicit ThumbDiskWriter(Encoder encoder = &ThumbDiskWriter::encodeJpeg);
    ~ThumbDiskWriter();
    ThumbDiskWriter(const ThumbDiskWriter &) = delete;
    ThumbDiskWriter &operator=(const ThumbDiskWriter &) = delete;

    // The bytes QImage::save(path, "JPG") writes for the picture.
    static QByteArray encodeJpeg(const QImage &image);

    // The folder files may be written to from now on; empty: none. Waits for a file being written.
    void setOpenFolder(const QString &folder);
    enum Presence {
        Unknown, // not the open folder, or its listing is not read yet
        Absent,
        Present
    };
    // Whether the open folder holds the file, as the listing says.
    Presence presence(const QString &folder, const QString &fileName);
    // Queues the removal of the folder's files that match the wildcard pattern, but `keep`.
    void removeMatching(const QString &folder, const QString &pattern, const QString &keep);
    // Queues the picture for folder/fileName; dropped at once when the folder is not the open one.
    // Files of the folder that match `replaces` (a wildcard pattern) go when it is written. The
    // picture is shared, not copied: nothing changes its pixels once it is finished.
    void write(const QString &folder, const QString &fileName, const QImage &image,
               const QString &replaces = QString());
    // Waits until every queued picture is written or dropped; false when the time ran out.
    bool waitUntilIdle(int msecs);

private:
    struct Job
    {
        enum Kind { List, Remove, Write };
        Kind kind = Write;
        QString folder;
        QString fileName;
        QString replaces;
        QImage image;
    };

    void run();
    void runJob(const Job &job);
    void enqueue(Job job);
    bool isOpen(const QString &folder);
    void readListing(const QString &folder);
    // Under m_folderLock, the folder open.
    void removeListed(const QString &folder, const QString &pattern, const QString &keep);
    void writeFile(const Job &job, const QByteArray &bytes);

    const Encoder m_encoder;
    // The open folder as the calling thread last set it, so that an unchanged one costs no lock.
    QString m_callerFolder;

    std::mutex m_folderLock;
    QString m_openFolder;

    std::mutex m_listingLock;
    // The folder whose listing m_listing is; empty until the open folder's listing has been read.
    QString m_listedFolder;
    QSet<QString> m_listing;

    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<Job> m_queue;
    bool m_busy = false;
    bool m_stopping = false;

    std::thread m_thread;
};
