/*
 * Plays PCM through one libpulse stream and works out how much of it has been heard. The order is
 * create(), connectToSink(), then writing and uncorking, since the stream starts corked. Each
 * write, and a playedUs() that finds the timing old, asks the server for fresh timing; playedUs()
 * carries the last answer forward to the present and counts from the mark set by flushAndMark().
 * The loop lock guards the stream, the pending ask and the handlers, which run on the loop thread.
 */
#include "platform/audio/pulseplaybackstream.h"

#include <algorithm>

namespace {

// The same clock as the timestamps libpulse puts in pa_timing_info, so that playedUs() can
// subtract one from the other.
qint64 wallClockUs()
{
    timeval now{};
    return qint64(pa_timeval_load(pa_gettimeofday(&now)));
}

} // namespace

PulsePlaybackStream::PulsePlaybackStream(PulseConnection &connection, WallClockUs nowUs)
    : m_connection(connection)
    , m_nowUs(nowUs ? std::move(nowUs) : WallClockUs(&wallClockUs))
{
}

// The connection must outlive the stream. While the lock is held no handler runs, so the queued
// turn and the callbacks, which all carry this object, are withdrawn before the disconnect could
// set one off.
PulsePlaybackStream::~PulsePlaybackStream()
{
    PulseConnection::Lock lock(m_connection);
    m_connection.forgetTurns(this);
    if (m_ask) {
        pa_operation_unref(m_ask);
        m_ask = nullptr;
    }
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

bool PulsePlaybackStream::create(const pa_sample_spec &spec, const pa_channel_map &map, int queueMs)
{
    PulseConnection::Lock lock(m_connection);
    // One stream per object: a second call fails, even after connectToSink() has failed.
    if (m_stream || !pa_sample_spec_valid(&spec) || !pa_channel_map_valid(&map))
        return false;
    m_stream = pa_stream_new(m_connection.context(), "playback", &spec, &map);
    if (!m_stream)
        return false;
    m_spec = spec;
    m_queueMs = queueMs;
    pa_stream_set_state_callback(m_stream, &PulsePlaybackStream::onState, this);
    pa_stream_set_write_callback(m_stream, &PulsePlaybackStream::onWriteRequest, this);
    pa_stream_set_moved_callback(m_stream, &PulsePlaybackStream::onMoved, this);
    return true;
}

bool PulsePlaybackStream::connectToSink(const QString &sinkName, const pa_cvolume *volume)
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream)
        return false;
    m_sinkName = sinkName;
    pa_buffer_attr attr;
    attr.maxlength = quint32(-1);
    // The queue length in bytes: 100 ms of 48000 Hz 16-bit stereo is 19200. The fields set to -1
    // are left to the server, and ADJUST_LATENCY makes it count the sink's own buffer within this
    // length.
    attr.tlength = quint32(pa_usec_to_bytes(pa_usec_t(m_queueMs) * PA_USEC_PER_MSEC, &m_spec));
    attr.prebuf = quint32(-1);
    attr.minreq = quint32(-1);
    attr.fragsize = quint32(-1);
    // Fixed to its sink: a sink that goes away takes the stream with it, as the player expects of a
    // lost device, instead of the server moving it elsewhere behind the player's back.
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_AUTO_TIMING_UPDATE |
                                         PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray sink = sinkName.toUtf8();
    if (pa_stream_connect_playback(m_stream, sink.constData(), &attr, flags, volume, nullptr) < 0)
        return false;
    // onState() wakes this wait. Its result is not needed: after a time-out the state is still
    // CREATING, which the next line reports as failure.
    m_connection.waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
    return pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

bool PulsePlaybackStream::updateTiming()
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    if (!m_connection.waitFor(pa_stream_update_timing_info(m_stream, nullptr, nullptr)))
        return false;
    return pa_stream_get_timing_info(m_stream) != nullptr;
}

quint32 PulsePlaybackStream::index() const
{
    PulseConnection::Lock lock(m_connection);
    return m_stream ? pa_stream_get_index(m_stream) : PA_INVALID_INDEX;
}

QString PulsePlaybackStream::sinkName() const
{
    return m_sinkName;
}

size_t PulsePlaybackStream::writableBytes() const
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return 0;
    const size_t writable = pa_stream_writable_size(m_stream);
    // libpulse answers size_t(-1) on error, which would otherwise read as endless room.
    return writable == size_t(-1) ? 0 : writable;
}

bool PulsePlaybackStream::write(const void *data, size_t bytes)
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    // With no free callback given, libpulse copies the data, so the caller may reuse its buffer on
    // return.
    if (pa_stream_write(m_stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) != 0)
        return false;
    // Fresh timing with every write keeps the clock's extrapolation short.
    askTiming();
    return true;
}

bool PulsePlaybackStream::askOutstanding() const
{
    // No callback tells of a finished ask; it is noticed and released here, at the next look.
    // Needs the lock, like askTiming().
    if (m_ask && pa_operation_get_state(m_ask) != PA_OPERATION_RUNNING) {
        pa_operation_unref(m_ask);
        m_ask = nullptr;
    }
    return m_ask != nullptr;
}

void PulsePlaybackStream::askTiming() const
{
    // One ask at a time: the server answers in order, so a second one tells nothing sooner, and the
    // first one's time is how long the server has kept us waiting.
    if (askOutstanding())
        return;
    m_ask = pa_stream_update_timing_info(m_stream, nullptr, nullptr);
    // Stays -1 until the request has really left, so that a delay on our own loop is not taken for
    // the server's silence.
    m_askSentUs = -1;
    if (!m_ask)
        return;
    const quint64 ask = ++m_askCount;
    // The number ties a turn to its ask: if ask 7 is answered and ask 8 made before the turn of 7
    // runs, that turn finds 8 and leaves the new ask's time alone.
    m_connection.afterRequestsSent(this, [this, ask] {
        if (ask == m_askCount)
            m_askSentUs = m_nowUs();
    });
}

bool PulsePlaybackStream::setCorked(bool corked)
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    return m_connection.waitFor(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
}

bool PulsePlaybackStream::flushAndMark()
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    // The server answers in order: the timing asked after the flush tells where writing restarts.
    pa_operation *flush = pa_stream_flush(m_stream, nullptr, nullptr);
    if (!flush)
        return false;
    pa_operation_unref(flush);
    if (!m_connection.waitFor(pa_stream_update_timing_info(m_stream, nullptr, nullptr)))
        return false;
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->write_index_corrupt)
        return false;
    // Playback positions count from here. With the mark at 2000000 and 1950000 heard, the
    // difference is -50000 and playedUs() stays at 0 until the sound passes the mark.
    m_markUs = qint64(pa_bytes_to_usec(quint64(std::max<int64_t>(0, timing->write_index)), &m_spec));
    m_lastPlayedUs = 0;
    return true;
}

// Example: 1000000 us read by the sink, 40000 still in its buffer, 5000 of transport and a timing
// 10000 old give 1000000 - 40000 + 5000 + 10000 = 975000, if that much was written. A stream that
// is corked or not playing gets no time added.
qint64 PulsePlaybackStream::heardUs(const pa_timing_info &timing, const pa_sample_spec &spec, bool running,
                                    qint64 timingUs, qint64 nowUs, qint64 sentUs)
{
    const auto usecOf = [&spec](int64_t bytes) {
        return qint64(pa_bytes_to_usec(quint64(std::max<int64_t>(0, bytes)), &spec));
    };
    qint64 heard = usecOf(timing.read_index) - qint64(timing.sink_usec);
    if (!timing.playing || !running)
        return heard;
    qint64 carriedTo = nowUs;
    // An ask unanswered for longer than the grace stops the clock at the end of that grace, as a
    // server that has gone silent may have stopped playing too. The result never falls before the
    // timing itself.
    if (sentUs >= 0 && nowUs - sentUs > AnswerGraceUs)
        carriedTo = std::max(timingUs, sentUs + AnswerGraceUs);
    heard += qint64(timing.transport_usec) + std::max<qint64>(0, carriedTo - timingUs);
    // What was never written cannot be heard: when the queue runs dry the clock halts at its end.
    if (!timing.write_index_corrupt)
        heard = std::min(heard, usecOf(timing.write_index));
    return heard;
}

// The server's last timing carried forward (heardUs); never backwards between two marks.
bool PulsePlaybackStream::playedUs(qint64 &us) const
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->read_index_corrupt)
        return false;
    const bool running = !pa_stream_is_corked(m_stream);
    const qint64 nowUs = m_nowUs();
    const qint64 timingUs = qint64(pa_timeval_load(&timing->timestamp));
    if (running && timing->playing && nowUs - timingUs > AskAfterUs)
        askTiming();
    // Read after askTiming(), so an ask made just above still has -1 and sets no limit yet.
    const qint64 sentUs = askOutstanding() ? m_askSentUs : -1;
    // A new timing may lie behind what was carried forward; the larger value is kept until the
    // clock catches up.
    m_lastPlayedUs = std::max(m_lastPlayedUs, heardUs(*timing, m_spec, running, timingUs, nowUs, sentUs) - m_markUs);
    us = m_lastPlayedUs;
    return true;
}

qint64 PulsePlaybackStream::sinkLatencyUs() const
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return -1;
    const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
    return timing ? qint64(timing->sink_usec) : -1;
}

void PulsePlaybackStream::setWriteRequestHandler(std::function<void()> handler)
{
    PulseConnection::Lock lock(m_connection);
    m_writeRequest = std::move(handler);
}

void PulsePlaybackStream::setLostHandler(std::function<void(int)> handler)
{
    PulseConnection::Lock lock(m_connection);
    m_lost = std::move(handler);
}

// Both onState() and onMoved() may end here for one loss; the first reason wins and the handler
// runs at most once.
void PulsePlaybackStream::reportLost(int reason)
{
    if (m_lostReported)
        return;
    m_lostReported = true;
    if (m_lost)
        m_lost(reason);
}

void PulsePlaybackStream::onState(pa_stream *stream, void *userdata)
{
    PulseLoopHandOver::InHandler handler(stream);
    auto *self = static_cast<PulsePlaybackStream *>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        // A stream also fails when its whole connection does, so the context's state tells a
        // vanished server from a vanished sink.
        const bool serverGone = !PA_CONTEXT_IS_GOOD(pa_context_get_state(pa_stream_get_context(stream)));
        self->reportLost(serverGone ? ServerShutdown : DeviceRemoval);
    }
    self->m_connection.signalWaiters();
}

void PulsePlaybackStream::onWriteRequest(pa_stream *stream, size_t, void *userdata)
{
    PulseLoopHandOver::InHandler handler(stream);
    auto *self = static_cast<PulsePlaybackStream *>(userdata);
    if (self->m_writeRequest)
        self->m_writeRequest();
}

void PulsePlaybackStream::onMoved(pa_stream *stream, void *userdata)
{
    PulseLoopHandOver::InHandler handler(stream);
    auto *self = static_cast<PulsePlaybackStream *>(userdata);
    const char *device = pa_stream_get_device_name(stream);
    // A missing name counts as a loss as well; a move that ends on the same sink name is ignored.
    if (!device || QString::fromUtf8(device) != self->m_sinkName)
        self->reportLost(DeviceRemoval);
}
