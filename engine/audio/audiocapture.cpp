#include "engine/audio/audiocapture.h"

#include "engine/winevent.h"
#include "foundation/systemerror.h"
#include "platform/audio/pulseconnection.h"
#include "platform/audio/pulserecordstream.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr qint64 TicksPerSecond = 10000000;
constexpr int FragmentMs = 20;
constexpr int HeaderBytes = 46;
constexpr int SilenceDb = -120;

void putU16(QByteArray &bytes, int offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

void putU32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// RIFF header with an 18-byte format record (the extra-size field included) and the data chunk.
QByteArray wavHeader(const pa_sample_spec &spec, quint32 dataBytes)
{
    const quint16 blockAlign = quint16(spec.channels * 2);
    QByteArray header(HeaderBytes, '\0');
    header.replace(0, 4, "RIFF");
    putU32(header, 4, dataBytes + 38);
    header.replace(8, 4, "WAVE");
    header.replace(12, 4, "fmt ");
    putU32(header, 16, 18);
    putU16(header, 20, 1); // integer PCM
    putU16(header, 22, spec.channels);
    putU32(header, 24, spec.rate);
    putU32(header, 28, spec.rate * blockAlign);
    putU16(header, 32, blockAlign);
    putU16(header, 34, 16);
    putU16(header, 36, 0);
    header.replace(38, 4, "data");
    putU32(header, 42, dataBytes);
    return header;
}

qint8 levelOf(double meanPositive)
{
    if (meanPositive <= 0.0)
        return SilenceDb;
    const double db = std::trunc(20.0 * std::log10(meanPositive / 32768.0));
    return qint8(std::max(double(SilenceDb), std::min(0.0, db)));
}

// The level windows of a recording: samples-per-second / 100 frames each.
class LevelMeter
{
public:
    LevelMeter(int channels, int windowFrames)
        : m_channels(std::max(1, channels))
        , m_windowFrames(std::max(1, windowFrames))
    {
    }
    // samples null: frames of silence. True when a window closed.
    bool add(const qint16 *samples, qint64 frames)
    {
        bool closed = false;
        for (qint64 f = 0; f < frames; ++f) {
            double frameValue = 0.0;
            if (samples) {
                for (int c = 0; c < m_channels; ++c)
                    frameValue += std::max<qint16>(0, samples[f * m_channels + c]);
                frameValue /= m_channels;
            }
            m_sum += frameValue;
            if (++m_frames == m_windowFrames) {
                closeWindow();
                closed = true;
            }
        }
        return closed;
    }
    bool closePartial()
    {
        if (m_frames == 0)
            return false;
        closeWindow();
        return true;
    }
    const QVector<qint8> &levels() const { return m_levels; }

private:
    void closeWindow()
    {
        m_levels.append(levelOf(m_sum / double(m_frames)));
        m_sum = 0.0;
        m_frames = 0;
    }
    int m_channels;
    int m_windowFrames;
    double m_sum = 0.0;
    qint64 m_frames = 0;
    QVector<qint8> m_levels;
};

// A file created (or truncated) for writing, closed when it goes; error holds the errno of a failed open.
struct Descriptor
{
    explicit Descriptor(const QString &path)
        : handle(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
        , error(handle < 0 ? errno : 0)
    {
    }
    ~Descriptor()
    {
        if (handle >= 0)
            ::close(handle);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    // Flushes and closes; the errno of a failure, else 0.
    int close()
    {
        int result = ::fsync(handle) == 0 ? 0 : errno;
        if (::close(handle) != 0 && result == 0)
            result = errno;
        handle = -1;
        return result;
    }
    int handle = -1;
    int error = 0;
};

} // namespace

// The capture client: the connection, the corked record stream and the pieces it delivered. The
// loop and the server's thread share it; the packet queue is guarded by its mutex.
struct audiocapture::Capture
{
    std::unique_ptr<PulseConnection> connection;
    std::unique_ptr<PulseRecordStream> stream;
    pa_sample_spec spec = {};
    std::mutex mutex;           // the standard library's: ThreadSanitizer sees the server thread's hand-over
    std::deque<Packet> packets; // under mutex
    std::shared_ptr<WinEvent> dataEvent = WinEvent::create();
    std::atomic<bool> lost{false};

    ~Capture()
    {
        // The stream goes before the connection it lives on.
        stream.reset();
        connection.reset();
    }
};

audiocapture::audiocapture(QObject *parent)
    : QObject(parent)
    , m_thread("audiocapture", EngineThread::OnStopTimeout::Keep)
{
    // The levels travel to the recorder's thread in a queued signal.
    qRegisterMetaType<QVector<qint8>>("QVector<qint8>");
}

audiocapture::~audiocapture()
{
    // Waited for even once the run has cleared m_recording: its last steps (the finished call on
    // this object) still run on its thread. A run ends within one wait for data of a stop; one that
    // does not is waited for still, as ending the wait early would free this object under it.
    m_stopRequest = true;
    if (!m_thread.stop(StopTimeoutMs)) {
        qWarning("audiocapture: the recording thread did not stop within %d ms; waiting for it to end",
                 int(StopTimeoutMs));
        m_thread.join();
    }
}

QString audiocapture::peakFileName(const QString &wavFileName)
{
    return wavFileName + QStringLiteral(".peak");
}

bool audiocapture::isRecording() const
{
    return m_recording;
}

HRESULT audiocapture::openDevice(const QString &deviceId)
{
    if (m_recording)
        return E_FAIL;
    auto capture = std::make_shared<Capture>();
    capture->connection = std::make_unique<PulseConnection>();
    if (!capture->connection->connect())
        return E_FAIL;
    capture->stream = std::make_unique<PulseRecordStream>(*capture->connection);
    if (!capture->stream->open(deviceId, FragmentMs))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    capture->spec = capture->stream->sampleSpec();
    Capture *raw = capture.get();
    const int blockAlign = capture->spec.channels * 2;
    capture->stream->setDataHandler([raw, blockAlign](const void *data, size_t bytes) {
        Packet packet;
        packet.frames = qint64(bytes) / blockAlign;
        if (data)
            packet.data = QByteArray(static_cast<const char *>(data), int(packet.frames * blockAlign));
        {
            std::lock_guard<std::mutex> locker(raw->mutex);
            raw->packets.push_back(std::move(packet));
        }
        raw->dataEvent->set();
    });
    // The server gone or the source removed ends the recording as a stop would: what was captured
    // is kept.
    capture->stream->setLostHandler([raw] {
        raw->lost = true;
        raw->dataEvent->set();
    });
    m_capture = std::move(capture);
    return S_OK;
}

void audiocapture::start(const QString &filename)
{
    if (m_recording)
        return;
    m_fileName = filename;
    start();
}

void audiocapture::start()
{
    if (m_recording || !m_capture || m_fileName.isEmpty())
        return;
    m_recording = true;
    m_paused = false;
    // Cleared here rather than by the loop, so that a stop right after the start is not lost.
    m_stopRequest = false;
    m_keepTicks = 0;
    // The previous run clears m_recording before its last steps, so it may still be taking them (a
    // queued call): at most one run is ever alive.
    m_thread.join();
    std::shared_ptr<Capture> capture = m_capture;
    // kv-thread-owner: the thread is kept on a stop's time-out and the destructor joins it.
    m_thread.start([this, capture](const std::shared_ptr<WinEvent> &stopEvent) { captureLoop(capture, stopEvent); });
}

void audiocapture::cancel()
{
}

void audiocapture::pause()
{
    if (!m_recording || !m_capture)
        return;
    m_paused = !m_paused;
    m_capture->stream->setCorked(m_paused);
}

void audiocapture::stop(qlonglong duration)
{
    m_keepTicks = duration;
    m_stopRequest = true;
    if (m_capture)
        m_capture->dataEvent->set();
}

void audiocapture::stop()
{
    stop(0);
}

void audiocapture::captureLoop(const std::shared_ptr<Capture> &capture, const std::shared_ptr<WinEvent> &stopEvent)
{
    qint64 frames = 0;
    {
        std::lock_guard<std::mutex> locker(capture->mutex);
        capture->packets.clear();
    }
    const pa_sample_spec spec = capture->spec;
    const int blockAlign = spec.channels * 2;
    const int rate = int(spec.rate);
    capture->stream->setCorked(false);
    const int waitMs = std::max(1, capture->stream->fragmentFrames() * 1000 / std::max(1, rate) / 2);
    QMetaObject::invokeMethod(this, "started", Qt::QueuedConnection);

    // Written through descriptors of its own: a buffered write would lose the system's reason of a
    // failure.
    const QString peakName = peakFileName(m_fileName);
    Descriptor wav(m_fileName);
    if (wav.error != 0) {
        endFailed(*capture, m_fileName, wav.error);
        return;
    }
    Descriptor peak(peakName);
    if (peak.error != 0) {
        endFailed(*capture, peakName, peak.error);
        return;
    }
    int error = SystemError::writeAll(wav.handle, wavHeader(spec, 0));
    LevelMeter meter(spec.channels, rate / 100);
    qint64 bytesWritten = 0;
    while (error == 0 && !m_stopRequest && !capture->lost && !stopEvent->isSet()) {
        WinEvent::waitForAny({stopEvent.get(), capture->dataEvent.get()}, waitMs);
        std::deque<Packet> taken;
        {
            std::lock_guard<std::mutex> locker(capture->mutex);
            taken.swap(capture->packets);
        }
        bool newLevels = false;
        for (const Packet &packet : taken) {
            if (error != 0)
                break;
            frames += packet.frames;
            const qint64 bytes = packet.frames * blockAlign;
            if (packet.data.isEmpty()) {
                error = SystemError::writeAll(wav.handle, QByteArray(int(bytes), '\0'));
                newLevels |= meter.add(nullptr, packet.frames);
            } else {
                error = SystemError::writeAll(wav.handle, packet.data);
                newLevels |= meter.add(reinterpret_cast<const qint16 *>(packet.data.constData()), packet.frames);
            }
            if (error == 0)
                bytesWritten += bytes;
        }
        emit currentDurationChanged(frames * TicksPerSecond / std::max(1, rate));
        if (newLevels)
            emit levelsChanged(meter.levels());
    }
    if (error != 0) {
        endFailed(*capture, m_fileName, error);
        return;
    }
    if (meter.closePartial())
        emit levelsChanged(meter.levels());
    const QByteArray levels(reinterpret_cast<const char *>(meter.levels().constData()), meter.levels().size());
    error = SystemError::writeAll(peak.handle, levels);
    if (error != 0) {
        endFailed(*capture, peakName, error);
        return;
    }
    capture->stream->setCorked(true);

    const qint64 keepTicks = m_keepTicks;
    qint64 dataBytes = bytesWritten;
    if (keepTicks > 0) {
        const qint64 keepBytes = qint64(blockAlign) * (qint64(rate) * keepTicks / TicksPerSecond);
        if (keepBytes < bytesWritten) {
            dataBytes = keepBytes;
            if (::ftruncate(wav.handle, off_t(HeaderBytes + keepBytes)) != 0)
                error = errno;
        }
    }
    if (error == 0)
        error = SystemError::writeAllAt(wav.handle, wavHeader(spec, quint32(dataBytes)), 0);
    if (error == 0)
        error = wav.close();
    if (error != 0) {
        endFailed(*capture, m_fileName, error);
        return;
    }
    m_recording = false;
    // Announced once the file is whole, so that whoever reacts may open it.
    QMetaObject::invokeMethod(this, "finished", Qt::QueuedConnection);
}

void audiocapture::endFailed(Capture &capture, const QString &fileName, int error)
{
    capture.stream->setCorked(true);
    m_recording = false;
    const QString reason =
        QStringLiteral("Не удалось записать звук в файл «%1»: %2.").arg(fileName, SystemError::text(error));
    QMetaObject::invokeMethod(this, "failed", Qt::QueuedConnection, Q_ARG(QString, reason));
}
