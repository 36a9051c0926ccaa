#pragma once

#include "platform/base/hresult.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QFile;
class QThreadPool;

// The frames a reverse store is made from, read front to back: the clip's video reader behind a
// narrow face, so that the store does not care how the frames are decoded.
class IReverseFrameReader
{
public:
    virtual ~IReverseFrameReader() = default;
    virtual bool open() = 0;
    // Length of the media in 100-ns ticks.
    virtual std::int64_t duration() const = 0;
    virtual void seek(std::int64_t position) = 0;
    // The next frame and its time stamp: S_OK; S_FALSE at the end of the stream; negative when
    // this read failed (the next one may work).
    virtual HRESULT readFrame(QImage &frame, std::int64_t &timeStamp) = 0;
};

// A reversed clip's store of ready frames: the needed range of the clip's media is decoded once,
// front to back, every frame kept as a JPEG record in a ".rev" file, and afterwards the frame
// whose interval holds any media time is served from that file.
//
// File: "REV0", then the covered range as two little-endian int64 (first, last time), then records
// back to back: int64 time stamp, int32 length N, N bytes of JPEG. Records are appended by parallel
// writers, so they are not in time order. A file is outside input: a record is believed only when
// it lies whole inside the file, so a torn or hostile file is read up to its last whole record and
// nothing larger than the file is ever allocated for it.
//
// Threads: the producer and the writers run on the store's own pool; m_mutex serialises the file
// appends, the header rewrites and the index insertions. frameAt, openFile, start, covers, isBusy
// and progress belong to one thread (the frame-cache thread), and frameAt reads only while no job
// runs, so it takes no lock.
class revvideosource
{
public:
    using ReaderFactory = std::function<std::unique_ptr<IReverseFrameReader>(const QString &sourcePath)>;

    explicit revvideosource(const QString &path);
    // Waits for the producer and every writer; the file stays on disk.
    ~revvideosource();
    revvideosource(const revvideosource &) = delete;
    revvideosource &operator=(const revvideosource &) = delete;

    // Opens (or creates) the file and reads its covered range; false when it cannot be opened.
    bool openFile();
    bool covers(std::int64_t from, std::int64_t to) const;
    // 0 when production of [from, to] from the source was started, 1 when that range is covered
    // already (nothing is done). A negative to means up to the end of the media.
    int start(const QString &sourcePath, const ReaderFactory &readers, std::int64_t from, std::int64_t to);
    bool isBusy() const;
    // Blocks until no producer or writer runs.
    void waitUntilIdle();
    // The frames the file holds (reads the index when needed); 0 while busy.
    int frameCount();
    int progress() const { return m_progressPercent; }
    // Asks a running production to stop; the previous value of the request.
    std::int64_t cancel() { return m_cancelRequested.exchange(1); }
    // The frame whose interval holds the media time (the first frame before the start, the last after
    // the end), cut to the crop (fractions of the frame); null while busy or when nothing can be shown.
    QImage frameAt(std::int64_t time, const QRectF &crop);

    // The covered range as recorded; NoTime for none.
    static constexpr std::int64_t NoTime = INT64_MIN;
    std::int64_t firstTime() const { return m_firstTime; }
    std::int64_t lastTime() const { return m_lastTime; }

private:
    struct RevIndexEntry
    {
        std::int64_t timeStamp = 0;
        std::int32_t length = 0;
        std::int64_t dataOffset = 0;
    };

    void produce(const QString &sourcePath, ReaderFactory readers, std::int64_t from, std::int64_t to);
    void writeFrame(const QImage &frame, std::int64_t timeStamp);
    bool writeHeaderLocked();
    bool headerUsableLocked();
    void resetFileLocked();
    void loadIndex();
    void jobEnded();

    std::mutex m_mutex;
    bool m_indexLoaded = false;
    const QString m_path;
    QImage m_cachedFrame;
    std::int64_t m_cachedFrameOffset = -1;
    // Written by the producer, read by covers() on the owner's thread while it may run.
    std::atomic<std::int64_t> m_firstTime{NoTime};
    std::atomic<std::int64_t> m_lastTime{NoTime};
    std::map<std::int64_t, RevIndexEntry> m_index;
    std::atomic<bool> m_producing{false};
    std::atomic<std::int64_t> m_cancelRequested{0};
    // Producer and writers while they run; m_jobsChanged is signalled under m_mutex when one ends.
    std::atomic<int> m_pendingJobs{0};
    std::condition_variable m_jobsChanged;
    std::atomic<int> m_progressPercent{0};
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QThreadPool> m_pool;
};
