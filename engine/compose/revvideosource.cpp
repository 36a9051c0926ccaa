#include "engine/compose/revvideosource.h"

#include "engine/compose/mfreadervideo.h"
#include "engine/poolhandover.h"

#include <QBuffer>
#include <QFile>
#include <QThreadPool>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 HeaderBytes = 20;
constexpr qint64 RecordHeadBytes = 12;
constexpr int JpegQuality = 85;
constexpr int PoolExpiryMs = 2000;
// A reader that fails this many reads in a row is given up: a broken file must not spin the producer.
constexpr int MaxFailedReads = 100;
const QByteArray Magic("REV0");

QByteArray littleEndian64(std::int64_t value)
{
    char bytes[8];
    qToLittleEndian<qint64>(value, bytes);
    return QByteArray(bytes, 8);
}

QByteArray littleEndian32(std::int32_t value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    return QByteArray(bytes, 4);
}

} // namespace

revvideosource::revvideosource(const QString &path)
    : m_path(path)
{
}

revvideosource::~revvideosource()
{
    // The jobs' last steps are taken under m_mutex; waiting on it (not only on the pool) is what
    // orders them before the teardown for ThreadSanitizer.
    waitUntilIdle();
    if (m_pool)
        m_pool->waitForDone();
    m_index.clear();
    m_file.reset();
    m_pool.reset();
}

bool revvideosource::openFile()
{
    auto file = std::make_unique<QFile>(m_path);
    // Unbuffered: a short write must show at once, so that the record can be cut back.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        return false;
    m_file = std::move(file);
    m_firstTime = NoTime;
    m_lastTime = NoTime;
    if (m_file->size() >= HeaderBytes) {
        const QByteArray header = m_file->read(HeaderBytes);
        const std::int64_t first = qFromLittleEndian<qint64>(header.constData() + 4);
        const std::int64_t last = qFromLittleEndian<qint64>(header.constData() + 12);
        // Another file under our name, or a range that makes no sense, covers nothing.
        if (header.startsWith(Magic) && first <= last) {
            m_firstTime = first;
            m_lastTime = last;
        }
    }
    m_file->seek(m_file->size());
    m_index.clear();
    m_indexLoaded = false;
    m_cachedFrame = QImage();
    m_cachedFrameOffset = -1;
    return true;
}

bool revvideosource::covers(std::int64_t from, std::int64_t to) const
{
    const std::int64_t first = m_firstTime;
    const std::int64_t last = m_lastTime;
    return first != NoTime && first <= from && to <= last;
}

bool revvideosource::isBusy() const
{
    return m_pendingJobs != 0 || m_producing;
}

void revvideosource::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobsChanged.wait(lock, [this] { return !isBusy(); });
}

int revvideosource::frameCount()
{
    if (isBusy() || !m_file)
        return 0;
    if (!m_indexLoaded)
        loadIndex();
    return int(m_index.size());
}

int revvideosource::start(const QString &sourcePath, const ReaderFactory &readers, std::int64_t from, std::int64_t to)
{
    if (covers(from, to))
        return 1;
    if (!m_pool) {
        m_pool = std::make_unique<QThreadPool>();
        m_pool->setExpiryTimeout(PoolExpiryMs);
    }
    // A cancel meant for an earlier production must not stop this one.
    m_cancelRequested = 0;
    m_progressPercent = 0;
    m_producing = true;
    ++m_pendingJobs;
    const auto handOver = PoolHandOver::starting();
    // kv-thread-owner: the pool is this object's own, and the destructor waits for it to empty.
    m_pool->start([this, sourcePath, readers, from, to] {
        PoolHandOver::arrived();
        produce(sourcePath, readers, from, to);
    });
    return 0;
}

void revvideosource::produce(const QString &sourcePath, ReaderFactory readers, std::int64_t from, std::int64_t to)
{
    std::unique_ptr<IReverseFrameReader> reader = readers ? readers(sourcePath) : nullptr;
    bool completed = false;
    std::int64_t end = 0;
    std::int64_t first = 0;
    std::int64_t span = 0;
    if (reader && reader->open() && m_file) {
        const std::int64_t duration = reader->duration();
        first = std::min(from, duration);
        end = (to < 0 || to > duration) ? duration : to;
        span = end - first;
    }
    // Nothing to make (no reader, or a range past the end of the media) leaves the file as it is.
    if (span > 0) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Frames of a cancelled production stay (they are frames of this media all the same); a
            // range apart from the recorded one starts afresh, and so does a file that is not ours.
            const bool disjoint = m_firstTime != NoTime && (to < m_firstTime || from > m_lastTime);
            if (disjoint || !headerUsableLocked())
                resetFileLocked();
            else if (!m_indexLoaded)
                loadIndex();
        }
        reader->seek(from);
        completed = true;
        int failedReads = 0;
        for (;;) {
            if (m_cancelRequested.exchange(0) == 1) {
                completed = false;
                break;
            }
            QImage frame;
            std::int64_t time = 0;
            const HRESULT hr = reader->readFrame(frame, time);
            if (hr == S_FALSE)
                break;
            if (FAILED(hr) || frame.isNull()) {
                if (++failedReads >= MaxFailedReads) {
                    completed = false;
                    break;
                }
                continue;
            }
            failedReads = 0;
            if (to > 0 && time > to)
                break;
            bool known = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                known = m_index.count(time) != 0;
            }
            if (!known) {
                ++m_pendingJobs;
                const auto handOver = PoolHandOver::starting();
                // kv-thread-owner: a job of this object's own pool, which the destructor waits for.
                m_pool->start([this, frame, time] {
                    PoolHandOver::arrived();
                    writeFrame(frame, time);
                });
            }
            m_progressPercent = int(std::clamp<std::int64_t>((time - first) * 100 / span, 0, 100));
        }
    }
    reader.reset();

    std::unique_lock<std::mutex> lock(m_mutex);
    m_jobsChanged.wait(lock, [this] { return m_pendingJobs <= 1; });
    // Only a production that ran to its end and left frames of the range in the file covers it: a
    // reader that did not open, a cancel or writes that all failed leave the range to be made again.
    const auto firstFrame = m_index.lower_bound(from);
    const bool hasFrames = firstFrame != m_index.end() && firstFrame->first <= end;
    if (completed && hasFrames) {
        m_firstTime = from;
        m_lastTime = to;
        if (m_file->size() >= HeaderBytes) {
            const qint64 position = m_file->pos();
            if (!m_file->seek(4) || m_file->write(littleEndian64(from) + littleEndian64(to)) != 16) {
                m_firstTime = NoTime;
                m_lastTime = NoTime;
            }
            m_file->seek(position);
        }
    }
    m_producing = false;
    --m_pendingJobs;
    m_jobsChanged.notify_all();
}

void revvideosource::writeFrame(const QImage &frame, std::int64_t timeStamp)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = frame.save(&buffer, "JPEG", JpegQuality) && !jpeg.isEmpty();

    std::unique_lock<std::mutex> lock(m_mutex);
    if (encoded && m_file) {
        const qint64 before = m_file->size();
        if ((before > 0 || writeHeaderLocked()) && m_file->seek(m_file->size())) {
            const qint64 recordStart = m_file->pos();
            const bool written = m_file->write(littleEndian64(timeStamp)) == 8 &&
                                 m_file->write(littleEndian32(std::int32_t(jpeg.size()))) == 4;
            const qint64 dataOffset = m_file->pos();
            if (written && m_file->write(jpeg) == jpeg.size())
                m_index[timeStamp] = RevIndexEntry{timeStamp, std::int32_t(jpeg.size()), dataOffset};
            else
                m_file->resize(recordStart);
        } else {
            m_file->resize(before);
        }
    }
    --m_pendingJobs;
    m_jobsChanged.notify_all();
}

bool revvideosource::writeHeaderLocked()
{
    if (!m_file->seek(0))
        return false;
    return m_file->write(Magic + littleEndian64(m_firstTime.load()) + littleEndian64(m_lastTime.load())) == HeaderBytes;
}

bool revvideosource::headerUsableLocked()
{
    const qint64 size = m_file->size();
    if (size == 0)
        return true;
    const qint64 position = m_file->pos();
    const bool usable = size >= HeaderBytes && m_file->seek(0) && m_file->read(4) == Magic;
    m_file->seek(position);
    return usable;
}

void revvideosource::resetFileLocked()
{
    m_file->resize(0);
    m_file->seek(0);
    m_index.clear();
    m_indexLoaded = true;
    m_cachedFrame = QImage();
    m_cachedFrameOffset = -1;
    m_firstTime = NoTime;
    m_lastTime = NoTime;
}

// Reads the records that lie whole inside the file and stops at the first that does not: its
// length is what would be allocated, so it is believed only when the file really holds it.
void revvideosource::loadIndex()
{
    m_cachedFrame = QImage();
    m_cachedFrameOffset = -1;
    m_index.clear();
    const qint64 size = m_file->size();
    if (size >= HeaderBytes && m_file->seek(0) && m_file->read(4) == Magic) {
        qint64 position = HeaderBytes;
        while (size - position >= RecordHeadBytes && m_file->seek(position)) {
            const QByteArray head = m_file->read(RecordHeadBytes);
            if (head.size() != RecordHeadBytes)
                break;
            const std::int64_t timeStamp = qFromLittleEndian<qint64>(head.constData());
            const std::int32_t length = qFromLittleEndian<qint32>(head.constData() + 8);
            const qint64 dataOffset = position + RecordHeadBytes;
            if (length <= 0 || length > size - dataOffset)
                break;
            m_index[timeStamp] = RevIndexEntry{timeStamp, length, dataOffset};
            position = dataOffset + length;
        }
    }
    m_file->seek(size);
    m_indexLoaded = true;
}

QImage revvideosource::frameAt(std::int64_t time, const QRectF &crop)
{
    if (isBusy() || !m_file)
        return QImage();
    if (!m_indexLoaded)
        loadIndex();
    if (m_index.empty())
        return QImage();
    // The frame whose interval holds the time: the last one starting at or before it (a few ticks of
    // rounding allowed); before the first frame, the first.
    auto entry = m_index.upper_bound(time + mfreadervideo::FrameTimeToleranceTicks);
    if (entry != m_index.begin())
        --entry;
    const RevIndexEntry &found = entry->second;
    if (m_cachedFrame.isNull() || m_cachedFrameOffset != found.dataOffset) {
        m_cachedFrame = QImage();
        m_cachedFrameOffset = -1;
        if (m_file->seek(found.dataOffset)) {
            const QByteArray data = m_file->read(found.length);
            if (data.size() == found.length) {
                m_cachedFrame = QImage::fromData(data);
                m_cachedFrameOffset = m_cachedFrame.isNull() ? -1 : found.dataOffset;
            }
        }
        m_file->seek(m_file->size());
    }
    if (m_cachedFrame.isNull())
        return QImage();
    if (crop.width() == 1.0 && crop.height() == 1.0)
        return m_cachedFrame;
    const double width = m_cachedFrame.width();
    const double height = m_cachedFrame.height();
    return m_cachedFrame.copy(int(crop.x() * width), int(crop.y() * height), int(crop.width() * width),
                              int(crop.height() * height));
}
