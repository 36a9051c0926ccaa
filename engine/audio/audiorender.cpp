#include "engine/audio/audiorender.h"

#include "engine/audio/iaudiobuffersource.h"
#include "engine/icomponentstates.h"
#include "engine/playstartlog.h"
#include "platform/audio/audiosessions.h"
#include "platform/audio/pulseconnection.h"
#include "platform/audio/pulseplaybackstream.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// About 85 ms of stereo float at 48000 Hz: fed, but shallow, so a pause or a seek is heard at once.
constexpr int QueueMs = 85;
// How long the render thread waits for the server to ask for more when it wrote nothing.
constexpr int IdleWaitMs = 100;
constexpr qint64 TicksPerSecond = 10000000;

quint32 waveChannelBit(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return 0x1;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return 0x2;
    case PA_CHANNEL_POSITION_MONO:
    case PA_CHANNEL_POSITION_FRONT_CENTER:
        return 0x4;
    case PA_CHANNEL_POSITION_LFE:
        return 0x8;
    case PA_CHANNEL_POSITION_REAR_LEFT:
        return 0x10;
    case PA_CHANNEL_POSITION_REAR_RIGHT:
        return 0x20;
    case PA_CHANNEL_POSITION_FRONT_LEFT_OF_CENTER:
        return 0x40;
    case PA_CHANNEL_POSITION_FRONT_RIGHT_OF_CENTER:
        return 0x80;
    case PA_CHANNEL_POSITION_REAR_CENTER:
        return 0x100;
    case PA_CHANNEL_POSITION_SIDE_LEFT:
        return 0x200;
    case PA_CHANNEL_POSITION_SIDE_RIGHT:
        return 0x400;
    default:
        return 0;
    }
}

// The layout mask of a channel map; a map with a position the mask cannot name gets the mask a
// device without one gets (centre for one channel, left and right for two).
int channelMask(const pa_channel_map &map)
{
    quint32 mask = 0;
    for (unsigned i = 0; i < map.channels; ++i) {
        const quint32 bit = waveChannelBit(map.map[i]);
        if (!bit || (mask & bit))
            return map.channels == 1 ? 0x4 : map.channels == 2 ? 0x3 : int(0x80000000u);
        mask |= bit;
    }
    return int(mask);
}

// Above the mixer and the decoders where the system lets us (a process may only raise its own
// threads' priority with the right to); otherwise the thread keeps the normal priority, which the
// server's own buffer carries. The sound connection's loop thread, which hands the server's requests
// for data and its timing answers on to this renderer, runs at the same: measured under load (4 cases
// at a time on six busy cores), that loop thread stood ready for a processor 66-119 ms while the
// server had answered, and the clock, waiting for the answer, fell up to 67 ms behind what was heard.
constexpr int RenderThreadNice = -4;

void raiseThreadPriority()
{
    setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), RenderThreadNice);
}

// The render format for a sink: float samples at the sink's own rate and channels.
HRESULT chooseFormat(const pa_sample_spec &sinkSpec, const pa_channel_map &sinkMap, audioformat &format,
                     pa_sample_spec &spec, pa_channel_map &map)
{
    // The mixer works in float; the server converts to whatever the device takes. Eight channels at
    // most: the mixer's scratch holds eight float channels per frame.
    if (!pa_sample_spec_valid(&sinkSpec) || sinkSpec.channels < 1 || sinkSpec.channels > 8)
        return E_FAIL;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = sinkSpec.rate;
    spec.channels = sinkSpec.channels;
    map = sinkMap;
    if (!pa_channel_map_valid(&map) || map.channels != spec.channels)
        pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    format.channels = spec.channels;
    format.channelLayout = channelMask(map);
    format.bitsPerSample = 32;
    format.sampleRate = int(spec.rate);
    format.blockAlign = spec.channels * 4;
    format.sampleType = audioformat::FloatSamples;
    return S_OK;
}

} // namespace

// What the sound server's thread knows of the renderer: a plain pointer, forgotten after the first
// report, so that a second report of the same session does nothing.
struct audiorender::sessionlistener
{
    std::mutex mutex;
    audiorender *owner = nullptr; // under mutex
};

audiorender::audiorender(IAudioBufferSource *sampleSource, QObject *parent, MillisecondSource now)
    : QObject(parent)
    , tavmedia::Clock(std::move(now))
    , m_sampleSource(sampleSource)
    , m_thread("audiorender", EngineThread::OnStopTimeout::Keep)
    , m_wake(WinEvent::create(WinEvent::Reset::Automatic))
{
    // Until a device tells its own: stereo at 48000 Hz, as the mixer starts.
    m_format = audioformat();
}

audiorender::~audiorender()
{
    // The render thread works on this object's members: nothing is freed before it has ended.
    if (!stopThread()) {
        qWarning("audiorender: the render thread did not stop within %d ms; waiting for it to end", int(StopTimeoutMs));
        m_thread.join();
    }
    releaseSession();
}

void audiorender::startThread()
{
    if (m_thread.isRunning())
        return;
    // kv-thread-owner: the thread is kept on a stop's time-out and the destructor joins it.
    m_thread.start([this](const std::shared_ptr<WinEvent> &stopEvent) { renderThread(stopEvent); });
}

bool audiorender::stopThread()
{
    if (!m_thread.isRunning())
        return true;
    {
        std::shared_lock<std::shared_mutex> session(m_sessionLock);
        std::lock_guard<std::mutex> writer(m_writerMutex);
        if (m_stream)
            m_stream->flushAndMark();
    }
    m_wake->set();
    return m_thread.stop(StopTimeoutMs);
}

void audiorender::shutdown()
{
    stopThread();
    releaseSession();
}

HRESULT audiorender::openSession(const AudioDevice &device, DeviceInitState &state)
{
    std::unique_lock<std::shared_mutex> session(m_sessionLock);
    std::lock_guard<std::mutex> writer(m_writerMutex);
    state = Init;
    releaseSessionLocked();
    m_device = device;
    if (!device.isValid())
        return E_INVALIDARG;

    auto connection = std::make_unique<PulseConnection>();
    PulseSinkInfo sink;
    if (!connection->connect() || !connection->sinkByName(device.id(), sink)) {
        state = SinkCreateError;
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    connection->setLoopThreadNice(RenderThreadNice);

    IComponentStates::set(QStringLiteral("audiorender"), QStringLiteral("apply_settings"));
    audioformat format = m_format;
    pa_sample_spec spec{};
    pa_channel_map map{};
    const HRESULT typeResult = chooseFormat(sink.sampleSpec, sink.channelMap, format, spec, map);
    IComponentStates::remove(QStringLiteral("audiorender"));
    if (FAILED(typeResult)) {
        state = MediaTypeError;
        return typeResult;
    }

    auto stream = std::make_unique<PulsePlaybackStream>(*connection);
    if (!stream->create(spec, map, QueueMs)) {
        state = RenderCreateError;
        return E_FAIL;
    }
    // A stream opened where the program already set the session's volume starts at that volume.
    float sessionVolume = 1.0f;
    bool sessionMuted = false;
    pa_cvolume volume;
    const bool hasVolume = AudioSessions::programVolume(sink.name, sessionVolume, sessionMuted);
    if (hasVolume)
        pa_cvolume_set(&volume, spec.channels, PulseConnection::toServerVolume(sessionVolume));
    if (!stream->connectToSink(sink.name, hasVolume ? &volume : nullptr)) {
        state = StartRenderError;
        return E_FAIL;
    }
    if (!stream->updateTiming()) {
        state = PresentaionClockFailed;
        return E_FAIL;
    }
    const quint32 index = stream->index();
    if (index == PA_INVALID_INDEX) {
        state = SessionMonitorFailed;
        return E_FAIL;
    }
    if (hasVolume && sessionMuted)
        connection->setSinkInputMute(index, true);

    auto listener = std::make_shared<sessionlistener>();
    listener->owner = this;
    std::weak_ptr<WinEvent> wake = m_wake;
    stream->setWriteRequestHandler([wake] {
        if (auto event = wake.lock())
            event->set();
    });
    stream->setLostHandler([listener](int reason) {
        std::lock_guard<std::mutex> locker(listener->mutex);
        audiorender *owner = listener->owner;
        if (!owner)
            return;
        owner->m_disconnectReason.store(reason);
        owner->m_disconnectRequest.store(1);
        owner->m_wake->set();
        listener->owner = nullptr;
    });
    AudioSessions::addStream(sink.name, AudioSessionStream{index, int(spec.channels)});

    m_format = format;
    m_connection = std::move(connection);
    m_stream = std::move(stream);
    m_listener = std::move(listener);
    m_deviceId = sink.name;
    m_lastPresentationTime.store(0);
    m_writtenTime = 0;
    // A clock already running (silent until now) goes on from where it is, now with sound.
    if (!m_paused) {
        m_baseTime = tavmedia::Clock::time();
        startPresentation();
    }
    state = Ok;
    return S_OK;
}

void audiorender::releaseSession()
{
    std::unique_lock<std::shared_mutex> session(m_sessionLock);
    std::lock_guard<std::mutex> writer(m_writerMutex);
    releaseSessionLocked();
}

void audiorender::releaseSessionLocked()
{
    if (m_listener) {
        std::lock_guard<std::mutex> locker(m_listener->mutex);
        m_listener->owner = nullptr;
    }
    m_listener.reset();
    if (m_stream) {
        AudioSessions::removeStream(m_stream->sinkName(), m_stream->index());
        m_stream.reset();
    }
    m_connection.reset();
    m_deviceId.clear();
}

audioformat audiorender::format() const
{
    std::shared_lock<std::shared_mutex> session(m_sessionLock);
    return m_format;
}

bool audiorender::isPlaying() const
{
    std::shared_lock<std::shared_mutex> session(m_sessionLock);
    return !m_paused;
}

QString audiorender::deviceId() const
{
    std::shared_lock<std::shared_mutex> session(m_sessionLock);
    return m_deviceId;
}

// With both locks free of the render thread's part: the session lock held for writing.
void audiorender::startPresentation()
{
    {
        std::lock_guard<std::mutex> writer(m_writerMutex);
        m_stream->flushAndMark();
        m_writtenTime = 0;
    }
    // The clock follows what is heard: it stands until the sink has played out what it held before
    // the start (a null sink idle for a while holds hundreds of milliseconds of silence).
    if (PlayStartLog::active())
        PlayStartLog::step("sink latency at the start; ms", m_stream->sinkLatencyUs() / 1000);
    m_lastPresentationTime.store(0);
    m_stream->setCorked(false);
    m_paused = false;
    m_wake->set();
}

void audiorender::pause()
{
    std::unique_lock<std::shared_mutex> session(m_sessionLock);
    if (!m_stream) {
        tavmedia::Clock::pause();
        return;
    }
    if (m_paused)
        return;
    m_paused = true;
    m_wake->set();
    m_stream->setCorked(true);
    qint64 playedUs = 0;
    if (m_stream->updateTiming() && m_stream->playedUs(playedUs))
        m_lastPresentationTime.store(playedUs * 10);
    // A device that stopped answering keeps the last time it told, rather than jumping back to
    // the position of the start.
    m_baseTime += m_lastPresentationTime.load();
}

void audiorender::start()
{
    std::unique_lock<std::shared_mutex> session(m_sessionLock);
    if (!m_stream) {
        tavmedia::Clock::start();
        return;
    }
    if (!m_paused)
        return;
    startPresentation();
}

qint64 audiorender::time()
{
    std::shared_lock<std::shared_mutex> session(m_sessionLock);
    if (!m_stream)
        return tavmedia::Clock::time();
    if (m_paused)
        return m_baseTime;
    refreshPresentationTime();
    return m_baseTime + m_lastPresentationTime.load();
}

void audiorender::setTime(qint64 timeTicks)
{
    std::unique_lock<std::shared_mutex> session(m_sessionLock);
    if (m_stream)
        m_baseTime = timeTicks;
    else
        tavmedia::Clock::setTime(timeTicks);
}

bool audiorender::isRunning() const
{
    std::shared_lock<std::shared_mutex> session(m_sessionLock);
    return !m_paused;
}

// With the session lock or the writer mutex held. The time only moves forward between starts.
void audiorender::refreshPresentationTime()
{
    qint64 playedUs = 0;
    if (!m_stream || !m_stream->playedUs(playedUs))
        return;
    qint64 last = m_lastPresentationTime.load();
    while (playedUs * 10 > last && !m_lastPresentationTime.compare_exchange_weak(last, playedUs * 10)) {
    }
}

void audiorender::renderThread(const std::shared_ptr<WinEvent> &stopEvent)
{
    raiseThreadPriority();
    const std::shared_ptr<WinEvent> wake = m_wake;
    for (;;) {
        const int which = WinEvent::waitForAny({stopEvent.get(), wake.get()}, 1000);
        if (which == 0)
            return;
        if (which == WinEvent::WaitTimeout)
            continue;
        qint64 requested = 1;
        if (m_disconnectRequest.compare_exchange_strong(requested, 0)) {
            handleDisconnect();
            continue;
        }
        bool wrote = false;
        {
            // The check and the write under one hold of the session lock: a pause that came between
            // them would let a buffer of the restarted mix go into the corked stream, where the
            // start's flush drops it.
            std::shared_lock<std::shared_mutex> session(m_sessionLock);
            if (m_paused || !m_sampleSource)
                continue;
            std::lock_guard<std::mutex> writer(m_writerMutex);
            wrote = writeOneBuffer();
            refreshPresentationTime();
        }
        if (!wrote && WinEvent::waitForAny({stopEvent.get(), wake.get()}, IdleWaitMs) == 0)
            return;
        wake->set();
    }
}

// Under the session lock (shared, not paused) and the writer mutex.
bool audiorender::writeOneBuffer()
{
    if (!m_stream || m_stream->writableBytes() == 0)
        return false;
    audiosamplePtr sample;
    if (!m_sampleSource->takeBuffer(sample) || !sample || sample->length() == 0)
        return false;
    const int blockAlign = std::max(1, m_format.blockAlign);
    const qint64 frames = qint64(sample->length()) / blockAlign;
    // Buffers are stamped from 0 at every start by the time written since; a refused buffer is
    // dropped and the next one goes on.
    sample->setSampleTime(m_writtenTime);
    m_writtenTime += frames * TicksPerSecond / std::max(1, m_format.sampleRate);
    return m_stream->write(sample->data(), size_t(frames * blockAlign));
}

void audiorender::handleDisconnect()
{
    const qint64 position = time();
    const bool wasRunning = isRunning();
    m_disconnectPosition.store(position);
    {
        std::unique_lock<std::shared_mutex> session(m_sessionLock);
        if (!m_paused) {
            m_paused = true;
            m_baseTime = position;
        }
    }
    releaseSession();
    // Without a session the clock stands at the position where the sound stopped.
    {
        std::unique_lock<std::shared_mutex> session(m_sessionLock);
        tavmedia::Clock::setTime(position);
    }
    emit sessionDisconnected(position, wasRunning, m_disconnectReason.load());
}
