/*
 * Holds one volume and mute for the program's streams on a sink and tells changes made elsewhere
 * from its own. attach finds the sink, notes the present level and subscribes to server events. An
 * event names only a stream, so onEvent asks for that stream's level and onStreamInfo compares the
 * answer with the known one, stores a real change in AudioSessions and calls the changed handler.
 * setVolume and setMute update the known level and the change count under the loop lock before
 * they send anything.
 */
#include "platform/audio/pulsesessionvolume.h"

#include "platform/audio/audiosessions.h"

#include <algorithm>

// Loop-thread state, also touched by callers under the loop lock.
struct PulseSessionVolume::State
{
    PulseConnection *connection = nullptr;
    QString sinkName;
    quint32 sinkIndex = PA_INVALID_INDEX;
    quint64 changesMade = 0;            // our changes issued so far
    pa_volume_t known = PA_VOLUME_NORM; // the level last set by us or reported
    bool knownMuted = false;
    bool disconnected = false;
    std::function<void(float, bool)> changed;
    std::function<void()> lost;

    // A removed sink and a lost server both end here; the flag lets only the first through. A
    // handler set after that is not called, so set it before attach.
    void reportLost()
    {
        if (disconnected)
            return;
        disconnected = true;
        if (lost)
            lost();
    }
};

namespace {

using StatePtr = std::shared_ptr<PulseSessionVolume::State>;

// Travels with one request as its userdata and keeps the state alive until the answer. A read
// asked at count 3 is dropped if setVolume has raised the count to 4 before the answer comes.
struct PendingRead
{
    StatePtr state;
    quint64 changesMadeBefore = 0;
};

void onStreamInfo(pa_context *context, const pa_sink_input_info *info, int eol, void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    auto *read = static_cast<PendingRead *>(userdata);
    // eol is positive at the end of the list and negative on failure. Either is the last call for
    // this request, so the read is freed here and not after the entry itself.
    if (eol || !info) {
        if (eol)
            delete read;
        return;
    }
    StatePtr &state = read->state;
    // A change of ours issued after this read was asked: its own event brings a fresher read.
    if (read->changesMadeBefore != state->changesMade)
        return;
    // The loudest channel stands for the stream: levels of 40000 and 50000 count as 50000.
    const pa_volume_t level = pa_cvolume_max(&info->volume);
    const bool muted = info->mute != 0;
    // Compared in the server's whole-number units, the same value setVolume sent, so no rounding
    // makes an echo look like a change.
    if (level == state->known && muted == state->knownMuted)
        return;
    state->known = level;
    state->knownMuted = muted;
    // The user's change in a mixer is the session's level from now on: a stream opened later (a
    // reopened device, a new format) starts there, not at what the program had set before it.
    AudioSessions::setMixerLevel(state->sinkName, PulseConnection::fromServerVolume(level), muted);
    if (state->changed)
        state->changed(PulseConnection::fromServerVolume(level), muted);
}

void onEvent(const StatePtr &state, pa_subscription_event_type_t type, quint32 index)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE && index == state->sinkIndex) {
        state->reportLost();
        return;
    }
    if (facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT || kind != PA_SUBSCRIPTION_EVENT_CHANGE ||
        !AudioSessions::ownsStream(state->sinkName, index))
        return;
    // onStreamInfo frees the read. When no request could be made, no callback comes and it is
    // freed below. Letting go of the operation does not cancel it.
    auto *read = new PendingRead{state, state->changesMade};
    pa_operation *operation = pa_context_get_sink_input_info(state->connection->context(), index, onStreamInfo, read);
    if (operation)
        pa_operation_unref(operation);
    else
        delete read;
}

} // namespace

PulseSessionVolume::PulseSessionVolume()
    : m_connection(std::make_unique<PulseConnection>())
    , m_state(std::make_shared<State>())
{
    m_state->connection = m_connection.get();
}

PulseSessionVolume::~PulseSessionVolume()
{
    // The connection's thread ends before the state its handlers use is let go.
    m_connection.reset();
}

bool PulseSessionVolume::attach(const QString &sinkName)
{
    PulseSinkInfo sink;
    if (!m_connection->connect() || !m_connection->sinkByName(sinkName, sink))
        return false;
    {
        PulseConnection::Lock lock(*m_connection);
        m_state->sinkName = sink.name;
        m_state->sinkIndex = sink.index;
    }
    float volume = 1.0f;
    bool muted = false;
    read(volume, muted);
    {
        // Set before subscribing, so the first event is compared with the real level and not with
        // the initial full volume.
        PulseConnection::Lock lock(*m_connection);
        m_state->known = PulseConnection::toServerVolume(volume);
        m_state->knownMuted = muted;
    }
    // The handlers hold the state itself and not this object, so they do not depend on its
    // lifetime.
    StatePtr state = m_state;
    m_connection->setLostHandler([state] { state->reportLost(); });
    m_connection->subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SINK_INPUT),
                            [state](pa_subscription_event_type_t type, quint32 index) { onEvent(state, type, index); });
    return true;
}

void PulseSessionVolume::read(float &volume, bool &muted)
{
    volume = 1.0f;
    muted = false;
    QString sinkName;
    {
        PulseConnection::Lock lock(*m_connection);
        sinkName = m_state->sinkName;
    }
    if (AudioSessions::programVolume(sinkName, volume, muted))
        return;
    const QVector<AudioSessionStream> streams = AudioSessions::streams(sinkName);
    PulseVolume level;
    if (!streams.isEmpty() && m_connection->sinkInputVolume(streams.first().index, level)) {
        volume = level.volume;
        muted = level.muted;
    }
}

void PulseSessionVolume::setVolume(float volume)
{
    PulseConnection::Lock lock(*m_connection);
    AudioSessions::setProgramVolume(m_state->sinkName, volume);
    // Both are updated before the first request: while waitFor waits, the loop thread may handle
    // the answer to an older read, which must then count as outdated. Without a connection the
    // level is still kept in AudioSessions.
    m_state->known = PulseConnection::toServerVolume(volume);
    ++m_state->changesMade;
    if (!m_connection->isConnected())
        return;
    for (const AudioSessionStream &stream : AudioSessions::streams(m_state->sinkName)) {
        pa_cvolume levels;
        // A volume needs at least one channel, so a count of 0 is taken as 1.
        pa_cvolume_set(&levels, unsigned(std::max(1, stream.channels)), m_state->known);
        m_connection->waitFor(
            pa_context_set_sink_input_volume(m_connection->context(), stream.index, &levels, nullptr, nullptr));
    }
}

void PulseSessionVolume::setMute(bool muted)
{
    PulseConnection::Lock lock(*m_connection);
    AudioSessions::setProgramMute(m_state->sinkName, muted);
    m_state->knownMuted = muted;
    // Volume and mute share one count, so this also drops a volume read under way; the event this
    // change causes brings a newer read with both values.
    ++m_state->changesMade;
    if (!m_connection->isConnected())
        return;
    for (const AudioSessionStream &stream : AudioSessions::streams(m_state->sinkName)) {
        m_connection->waitFor(
            pa_context_set_sink_input_mute(m_connection->context(), stream.index, muted ? 1 : 0, nullptr, nullptr));
    }
}

void PulseSessionVolume::setChangedHandler(std::function<void(float, bool)> handler)
{
    PulseConnection::Lock lock(*m_connection);
    m_state->changed = std::move(handler);
}

void PulseSessionVolume::setDisconnectedHandler(std::function<void()> handler)
{
    PulseConnection::Lock lock(*m_connection);
    m_state->lost = std::move(handler);
}
