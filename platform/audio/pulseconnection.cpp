/*
 * Wraps a libpulse context on a threaded main loop and turns its asynchronous requests into
 * blocking calls. A caller takes Lock, sends a request and sleeps in waitUntil(), which lets go of
 * the loop lock; a handler on the loop thread stores the answer and signals, and the caller checks
 * its condition again. Shared holds what both threads use, and PulseLoopHandOver is told whenever
 * the lock changes hands or a handler begins. Lost connections, subscription events and queued
 * turns are delivered on the loop thread.
 */
#include "platform/audio/pulseconnection.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// State used by both the loop thread and the callers. Handlers run with the loop lock held, so a
// caller holding Lock excludes them.
struct PulseConnection::Shared
{
    std::function<void()> lostHandler;
    std::function<void(pa_subscription_event_type_t, quint32)> eventHandler;
    bool wasReady = false; // loop thread
    bool closing = false;  // under the lock
    bool lostReported = false;
    // Under the lock: the handlers waiting for the loop's next turn, and the timer that runs them.
    std::vector<std::pair<const void *, std::function<void()>>> turns;
    pa_time_event *turnTimer = nullptr;
};

namespace {

// Only wakes the waiter, who reads the clock itself: the handler writes nothing a waiter reads.
void onTimer(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signalWaiters();
}

void onOperationState(pa_operation *, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signalWaiters();
}

// What a query's handler found, read by the caller once the operation is done.
template<typename Info> struct Answer
{
    explicit Answer(const PulseConnection &c)
        : connection(&c)
    {
    }
    const PulseConnection *connection;
    bool found = false;
    Info value;
};

} // namespace

PulseConnection::PulseConnection(const QString &clientName)
    : m_shared(std::make_unique<Shared>())
{
    m_loop = pa_threaded_mainloop_new();
    // Without a loop m_context stays null, and connect() then reports failure without starting
    // anything.
    if (!m_loop)
        return;
    QString name = clientName;
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("editor");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), name.toUtf8().constData());
    // Installed before the loop thread exists, so no state change is missed.
    if (m_context)
        pa_context_set_state_callback(m_context, &PulseConnection::onContextState, this);
}

PulseConnection::~PulseConnection()
{
    if (m_started) {
        {
            // The inner scope releases the lock before the loop is stopped: stopping waits for the
            // loop thread to end, and that thread needs the lock to finish.
            Lock lock(*this);
            // Set before the disconnect, whose change of state would otherwise be reported as a
            // lost connection.
            m_shared->closing = true;
            // The pending timer carries this object as its userdata, so it must not fire once
            // destruction goes on.
            if (m_shared->turnTimer)
                pa_threaded_mainloop_get_api(m_loop)->time_free(m_shared->turnTimer);
            m_shared->turnTimer = nullptr;
            m_shared->turns.clear();
            if (m_context) {
                pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
                pa_context_disconnect(m_context);
            }
        }
        pa_threaded_mainloop_stop(m_loop);
        // The loop thread has ended: all it wrote comes before what follows here.
        PulseLoopHandOver::taken(m_context);
    }
    if (m_context) {
        // The loop thread is stopped or was never started, so the context can be changed without
        // the lock. It is released before the loop whose API it uses.
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_unref(m_context);
    }
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
}

bool PulseConnection::connect(int timeoutMs)
{
    // The loop is started once. A later call makes no new attempt and only reports the present
    // state.
    if (!m_context || m_started)
        return isConnected();
    if (pa_threaded_mainloop_start(m_loop) < 0)
        return false;
    // Must precede the Lock below, which does nothing while m_started is false.
    m_started = true;
    Lock lock(*this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // onContextState() signals on each change of state, and waitUntil() gives up early on a failed
    // context. A refused connection therefore returns before the timeout.
    waitUntil([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }, timeoutMs);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

bool PulseConnection::isConnected() const
{
    if (!m_started)
        return false;
    Lock lock(*this);
    return pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

PulseConnection::Lock::Lock(const PulseConnection &connection)
{
    // On the loop thread this is a no-op: a handler already runs under the lock, and libpulse
    // forbids taking it there. m_connection stays null in that case, so the destructor does not
    // unlock either.
    if (connection.m_loop && connection.m_started && !pa_threaded_mainloop_in_thread(connection.m_loop)) {
        m_connection = &connection;
        pa_threaded_mainloop_lock(connection.m_loop);
        PulseLoopHandOver::taken(connection.m_context);
    }
}

PulseConnection::Lock::~Lock()
{
    if (!m_connection)
        return;
    // Told before the unlock, while this thread still owns the state; afterwards the loop thread
    // may already be running.
    PulseLoopHandOver::givingUp(m_connection->m_context);
    pa_threaded_mainloop_unlock(m_connection->m_loop);
}

// The caller must hold Lock, because the condition reads shared state and the wait below releases
// the loop lock. False means that the deadline passed, the context failed, or waiting is not
// possible here.
bool PulseConnection::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    // The loop thread must not wait for itself: it is the one that would bring the answer.
    if (!m_started || pa_threaded_mainloop_in_thread(m_loop))
        return false;
    // Microseconds on libpulse's monotonic clock: 3000 ms adds 3,000,000.
    const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t(timeoutMs) * PA_USEC_PER_MSEC;
    // Wakes the waiter at the deadline; without it a silent server would leave the wait below
    // sleeping with nothing to signal it.
    pa_time_event *event = pa_context_rttime_new(m_context, deadline, onTimer, this);
    bool holds = false;
    for (;;) {
        // Tested on every wake-up, since a signal says only that something happened, perhaps for
        // another waiter. The condition comes before the clock, so an answer that arrives right at
        // the deadline still counts.
        holds = condition();
        if (holds || pa_rtclock_now() >= deadline || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context)))
            break;
        PulseLoopHandOver::givingUp(m_context);
        // Releases the lock while asleep and holds it again on return, hence the hand-over calls
        // on both sides.
        pa_threaded_mainloop_wait(m_loop);
        PulseLoopHandOver::taken(m_context);
    }
    if (event)
        pa_threaded_mainloop_get_api(m_loop)->time_free(event);
    return holds;
}

// Takes over the operation's reference and releases it on every path. A null operation, which
// libpulse returns when the request could not be made, counts as failure. The caller holds Lock.
bool PulseConnection::waitFor(pa_operation *operation, int timeoutMs)
{
    if (!operation)
        return false;
    pa_operation_set_state_callback(operation, onOperationState, this);
    const bool done =
        waitUntil([operation] { return pa_operation_get_state(operation) == PA_OPERATION_DONE; }, timeoutMs);
    // After a timeout the query's handler must not run any more: its userdata is a local of the
    // caller that is about to go.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(operation);
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return done;
}

void PulseConnection::signalWaiters() const
{
    if (m_loop)
        pa_threaded_mainloop_signal(m_loop, 0);
}

// Queues a handler for the loop thread. The caller must hold Lock or be in a handler, since the
// list and the timer are shared. Before connect() has started the loop the handler is dropped.
void PulseConnection::afterRequestsSent(const void *owner, std::function<void()> handler)
{
    if (!m_started)
        return;
    m_shared->turns.emplace_back(owner, std::move(handler));
    // One timer serves the whole list: handlers added before it fires run in the same turn, in the
    // order they were added.
    if (m_shared->turnTimer)
        return;
    // Already due. libpulse's loop runs no timer in a turn that has queued requests to send: those
    // go first, so the timer runs after every request made before it.
    timeval due{};
    pa_gettimeofday(&due);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    m_shared->turnTimer = api->time_new(api, &due, &PulseConnection::onTurn, this);
}

void PulseConnection::setLoopThreadNice(int nice)
{
    Lock lock(*this);
    // Linux sets the nice value per thread when given a thread id, and gettid names the calling
    // thread. The call therefore has to run on the loop thread, which the queue provides.
    afterRequestsSent(this, [nice] { setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), nice); });
}

// Matches on the owner pointer alone and removes every handler queued under it. The lock must be
// held, as for afterRequestsSent().
void PulseConnection::forgetTurns(const void *owner)
{
    auto &turns = m_shared->turns;
    turns.erase(std::remove_if(turns.begin(), turns.end(), [owner](const auto &turn) { return turn.first == owner; }),
                turns.end());
}

// m_context is set before the loop thread starts, so the token is reached without reading what a
// caller wrote since: the handler's own data is read only once the hand-over is told.
void PulseConnection::onTurn(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *userdata)
{
    auto *self = static_cast<PulseConnection *>(userdata);
    PulseLoopHandOver::InHandler handler(self->m_context);
    // The timer is used once. Freeing it and clearing turnTimer before the handlers run lets one
    // of them arm a new timer for the next turn.
    api->time_free(event);
    Shared &shared = *self->m_shared;
    shared.turnTimer = nullptr;
    // Taken out first: a handler may ask for the next turn.
    const auto turns = std::move(shared.turns);
    shared.turns.clear();
    for (const auto &turn : turns)
        turn.second();
}

void PulseConnection::setLostHandler(std::function<void()> handler)
{
    // The handler is replaced under the lock, so the loop thread does not call it halfway through
    // the change. It will run on the loop thread with the lock held.
    Lock lock(*this);
    m_shared->lostHandler = std::move(handler);
}

void PulseConnection::subscribe(pa_subscription_mask_t mask,
                                std::function<void(pa_subscription_event_type_t, quint32)> handler)
{
    Lock lock(*this);
    // Stored even when the context is not ready, but then nothing is subscribed; another call
    // after connecting is needed to receive events.
    m_shared->eventHandler = std::move(handler);
    if (!m_context || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    // Set before the request, so that events sent right after the server accepts find a receiver.
    pa_context_set_subscribe_callback(m_context, &PulseConnection::onSubscription, this);
    waitFor(pa_context_subscribe(m_context, mask, nullptr, nullptr));
}

void PulseConnection::onContextState(pa_context *context, void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    auto *self = static_cast<PulseConnection *>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    Shared &shared = *self->m_shared;
    if (state == PA_CONTEXT_READY)
        shared.wasReady = true;
    // Reported once, and only for a connection that had been ready. A failure while connecting is
    // told by the result of connect(), and a deliberate shutdown sets closing first.
    if (!PA_CONTEXT_IS_GOOD(state) && shared.wasReady && !shared.closing && !shared.lostReported) {
        shared.lostReported = true;
        if (shared.lostHandler)
            shared.lostHandler();
    }
    // Signalled for every state, including the failed ones, so that waitUntil() can stop early.
    self->signalWaiters();
}

void PulseConnection::onSubscription(pa_context *context, pa_subscription_event_type_t type, quint32 index,
                                     void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    auto *self = static_cast<PulseConnection *>(userdata);
    // Events that still arrive during destruction are dropped.
    if (self->m_shared->eventHandler && !self->m_shared->closing)
        self->m_shared->eventHandler(type, index);
}

namespace {

// A template because libpulse's sink and source structures are separate types with the same field
// names. Strings are copied here, as libpulse's own data lasts only for the callback.
template<typename DeviceInfo> void copyDeviceInfo(const DeviceInfo &device, PulseSinkInfo &info)
{
    info.name = QString::fromUtf8(device.name);
    info.description = QString::fromUtf8(device.description ? device.description : "");
    info.index = device.index;
    info.sampleSpec = device.sample_spec;
    info.channelMap = device.channel_map;
}

} // namespace

bool PulseConnection::defaultDeviceName(bool sink, QString &name)
{
    // Declared before the lock, so it outlives it. By then waitFor() has seen the operation finish
    // or cancelled it, and the handler no longer writes here.
    Answer<QString> answer(*this);
    Lock lock(*this);
    if (!m_started)
        return false;
    auto onSinkInfo = [](pa_context *context, const pa_server_info *info, void *userdata) {
        PulseLoopHandOver::InHandler handler(context);
        auto *a = static_cast<Answer<QString> *>(userdata);
        // A null info means that the server gave no answer; found then stays false and the query
        // fails.
        if (info) {
            a->found = true;
            a->value = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
        }
        a->connection->signalWaiters();
    };
    auto onSourceInfo = [](pa_context *context, const pa_server_info *info, void *userdata) {
        PulseLoopHandOver::InHandler handler(context);
        auto *a = static_cast<Answer<QString> *>(userdata);
        if (info) {
            a->found = true;
            a->value = QString::fromUtf8(info->default_source_name ? info->default_source_name : "");
        }
        a->connection->signalWaiters();
    };
    // The unary plus turns each captureless lambda into a plain function pointer, which gives both
    // branches of the conditional one type.
    if (!waitFor(pa_context_get_server_info(m_context, sink ? +onSinkInfo : +onSourceInfo, &answer)) || !answer.found)
        return false;
    // The caller's name is written only on success.
    name = answer.value;
    return true;
}

bool PulseConnection::defaultSinkName(QString &name)
{
    return defaultDeviceName(true, name);
}

bool PulseConnection::defaultSourceName(QString &name)
{
    return defaultDeviceName(false, name);
}

bool PulseConnection::sinkByName(const QString &name, PulseSinkInfo &info)
{
    Answer<PulseSinkInfo> answer(*this);
    Lock lock(*this);
    if (!m_started)
        return false;
    auto onInfo = [](pa_context *context, const pa_sink_info *sink, int eol, void *userdata) {
        PulseLoopHandOver::InHandler handler(context);
        auto *a = static_cast<Answer<PulseSinkInfo> *>(userdata);
        // A list callback comes once with the sink and once more with eol set. The closing call
        // leaves the answer alone, and for an unknown name found stays false.
        if (sink && !eol) {
            a->found = true;
            copyDeviceInfo(*sink, a->value);
        }
        a->connection->signalWaiters();
    };
    // Kept in a variable so that the bytes live until the request has been made.
    const QByteArray utf8 = name.toUtf8();
    if (!waitFor(pa_context_get_sink_info_by_name(m_context, utf8.constData(), onInfo, &answer)) || !answer.found)
        return false;
    info = answer.value;
    return true;
}

// The counterpart of sinkByName() for inputs; it fills the same PulseSinkInfo, so callers handle
// both kinds alike.
bool PulseConnection::sourceByName(const QString &name, PulseSinkInfo &info)
{
    Answer<PulseSinkInfo> answer(*this);
    Lock lock(*this);
    if (!m_started)
        return false;
    auto onInfo = [](pa_context *context, const pa_source_info *source, int eol, void *userdata) {
        PulseLoopHandOver::InHandler handler(context);
        auto *a = static_cast<Answer<PulseSinkInfo> *>(userdata);
        if (source && !eol) {
            a->found = true;
            copyDeviceInfo(*source, a->value);
        }
        a->connection->signalWaiters();
    };
    const QByteArray utf8 = name.toUtf8();
    if (!waitFor(pa_context_get_source_info_by_name(m_context, utf8.constData(), onInfo, &answer)) || !answer.found)
        return false;
    info = answer.value;
    return true;
}

bool PulseConnection::sinkInputVolume(quint32 index, PulseVolume &volume)
{
    Answer<PulseVolume> answer(*this);
    Lock lock(*this);
    if (!m_started)
        return false;
    auto onInfo = [](pa_context *context, const pa_sink_input_info *input, int eol, void *userdata) {
        PulseLoopHandOver::InHandler handler(context);
        auto *a = static_cast<Answer<PulseVolume> *>(userdata);
        if (input && !eol) {
            a->found = true;
            // The loudest channel stands for the stream: with left at 1.0 and right at 0.5 the
            // result is 1.0.
            a->value.volume = fromServerVolume(pa_cvolume_max(&input->volume));
            a->value.muted = input->mute != 0;
            a->value.channels = input->volume.channels;
        }
        a->connection->signalWaiters();
    };
    if (!waitFor(pa_context_get_sink_input_info(m_context, index, onInfo, &answer)) || !answer.found)
        return false;
    volume = answer.value;
    return true;
}

namespace {
// Result of a request that returns no data: ok holds the server's verdict, while waitFor() only
// tells that an answer came.
struct Success
{
    const PulseConnection *connection = nullptr;
    bool ok = false;
};
void onSuccess(pa_context *context, int success, void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    auto *s = static_cast<Success *>(userdata);
    s->ok = success != 0;
    s->connection->signalWaiters();
}
} // namespace

bool PulseConnection::setSinkInputVolume(quint32 index, int channels, float volume)
{
    // pa_cvolume has room for PA_CHANNELS_MAX channels, so a count outside 1 to that limit is
    // refused before the structure is filled.
    if (channels <= 0 || channels > int(PA_CHANNELS_MAX))
        return false;
    pa_cvolume levels;
    // Every channel gets the same level, so a balance set elsewhere is evened out. A volume of 0.5
    // on two channels gives 32768 for both.
    pa_cvolume_set(&levels, unsigned(channels), toServerVolume(volume));
    Success success;
    success.connection = this;
    Lock lock(*this);
    if (!m_started)
        return false;
    // True needs both a reply in time and the server's acceptance.
    return waitFor(pa_context_set_sink_input_volume(m_context, index, &levels, onSuccess, &success)) && success.ok;
}

bool PulseConnection::setSinkInputMute(quint32 index, bool muted)
{
    Success success;
    success.connection = this;
    Lock lock(*this);
    if (!m_started)
        return false;
    return waitFor(pa_context_set_sink_input_mute(m_context, index, muted ? 1 : 0, onSuccess, &success)) && success.ok;
}

pa_volume_t PulseConnection::toServerVolume(float volume)
{
    // Limits the request to 0 to 100 %, so the program does not amplify: 0.5 gives 32768, and 1.7
    // gives 65536, as 1.0 does. A NaN ends up as 0, because std::max keeps its first argument when
    // the comparison fails.
    const double clamped = std::min(1.0, std::max(0.0, double(volume)));
    return pa_volume_t(std::lround(clamped * PA_VOLUME_NORM));
}

float PulseConnection::fromServerVolume(pa_volume_t volume)
{
    // Not clamped, unlike the way out: a mixer may amplify a stream, and 98304 then comes back as
    // 1.5.
    return float(double(volume) / PA_VOLUME_NORM);
}
