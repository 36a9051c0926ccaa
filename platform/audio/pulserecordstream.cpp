/*
 * Captures from one PulseAudio source and passes each piece to a callback. open looks up the
 * source, creates a stream in its rate and channels and waits, still corked, until it is ready;
 * setCorked(false) then lets data flow into onRead on the loop thread. onState reports the end of
 * the stream and wakes whoever waits in open. The stream pointer and the handlers are shared with
 * the loop thread, hence the loop lock around their use.
 */
#include "platform/audio/pulserecordstream.h"

PulseRecordStream::PulseRecordStream(PulseConnection &connection)
    : m_connection(connection)
{
}

PulseRecordStream::~PulseRecordStream()
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream)
        return;
    // Cleared first, as disconnecting changes the state: a callback must not reach an object being
    // destroyed, nor report our own closing as a loss.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

// One stream per object: once m_stream is set, even by an open that then failed to connect,
// another open returns false.
bool PulseRecordStream::open(const QString &sourceName, int fragmentMs)
{
    QString name = sourceName;
    if (name.isEmpty() || name == QLatin1String("default")) {
        if (!m_connection.defaultSourceName(name) || name.isEmpty())
            return false;
    }
    PulseSinkInfo source;
    if (!m_connection.sourceByName(name, source))
        return false;
    PulseConnection::Lock lock(m_connection);
    if (m_stream)
        return false;
    m_spec.format = PA_SAMPLE_S16LE;
    m_spec.rate = source.sampleSpec.rate;
    m_spec.channels = source.sampleSpec.channels;
    pa_channel_map map = source.channelMap;
    if (!pa_sample_spec_valid(&m_spec))
        return false;
    // pa_stream_new refuses a map whose channel count differs from the spec's, so the default
    // layout takes its place.
    if (!pa_channel_map_valid(&map) || map.channels != m_spec.channels)
        pa_channel_map_init_auto(&map, m_spec.channels, PA_CHANNEL_MAP_DEFAULT);
    m_stream = pa_stream_new(m_connection.context(), "recording", &m_spec, &map);
    if (!m_stream)
        return false;
    m_fragmentMs = fragmentMs;
    pa_stream_set_state_callback(m_stream, &PulseRecordStream::onState, this);
    pa_stream_set_read_callback(m_stream, &PulseRecordStream::onRead, this);
    pa_buffer_attr attr;
    attr.maxlength = quint32(-1);
    attr.tlength = quint32(-1);
    attr.prebuf = quint32(-1);
    attr.minreq = quint32(-1);
    // 20 ms of 48000 Hz stereo are 960 frames of 4 bytes, so 3840 bytes.
    attr.fragsize = quint32(pa_usec_to_bytes(pa_usec_t(fragmentMs) * PA_USEC_PER_MSEC, &m_spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    const QByteArray utf8 = source.name.toUtf8();
    if (pa_stream_connect_record(m_stream, utf8.constData(), &attr, flags) < 0)
        return false;
    m_connection.waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
    return pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

// Rounded down: 25 ms at 44100 Hz give 1102 frames. Before open the rate is 0 and so is the
// result.
int PulseRecordStream::fragmentFrames() const
{
    return int(qint64(m_spec.rate) * m_fragmentMs / 1000);
}

bool PulseRecordStream::setCorked(bool corked)
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return false;
    return m_connection.waitFor(pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr));
}

void PulseRecordStream::setDataHandler(std::function<void(const void *, size_t)> handler)
{
    PulseConnection::Lock lock(m_connection);
    m_data = std::move(handler);
}

void PulseRecordStream::setLostHandler(std::function<void()> handler)
{
    PulseConnection::Lock lock(m_connection);
    m_lost = std::move(handler);
}

void PulseRecordStream::onState(pa_stream *stream, void *userdata)
{
    PulseLoopHandOver::InHandler handler(stream);
    auto *self = static_cast<PulseRecordStream *>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && !self->m_lostReported) {
        self->m_lostReported = true;
        if (self->m_lost)
            self->m_lost();
    }
    self->m_connection.signalWaiters();
}

void PulseRecordStream::onRead(pa_stream *stream, size_t, void *userdata)
{
    PulseLoopHandOver::InHandler handler(stream);
    auto *self = static_cast<PulseRecordStream *>(userdata);
    const void *data = nullptr;
    size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        // A gap has null data but a byte count, and must be dropped like data; with a count of 0
        // there is nothing to drop.
        if (bytes == 0)
            return; // nothing yet
        if (self->m_data)
            self->m_data(data, bytes);
        // The data pointer is valid only until this drop, so it comes after the handler.
        pa_stream_drop(stream);
    }
}
