#pragma once
// One connection to the sound server: libpulse's threaded main loop and a context on it.
//
// Threads: the main loop runs its own thread, on which every handler given here is called (with the
// loop lock held). Every other member may be called from any thread; the blocking calls take the
// loop lock themselves and must not be called from a handler. Handlers must not take locks that a
// thread waiting on this connection may hold: they only record, signal and issue further requests.
//
// Nothing here depends on a feature of one particular server: the calls are those that both the
// PulseAudio daemon and PipeWire's pulse server answer.

#include "platform/audio/pulseloophandover.h"

#include <QString>

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>

struct PulseSinkInfo
{
    QString name;
    QString description;
    quint32 index = PA_INVALID_INDEX;
    pa_sample_spec sampleSpec = {};
    pa_channel_map channelMap = {};
};

struct PulseVolume
{
    float volume = 1.0f; // 0..1 on the server's own volume scale (its sliders' scale)
    bool muted = false;
    int channels = 0;
};

class PulseConnection
{
public:
    enum : int { DefaultTimeoutMs = 3000 };

    explicit PulseConnection(const QString &clientName = QString());
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    // Starts the loop and connects (no server is spawned). False when no server answers within the
    // time-out; the object is then unusable.
    bool connect(int timeoutMs = DefaultTimeoutMs);
    bool isConnected() const;

    // Holds the loop lock (nothing when already on the loop thread, where it is held).
    class Lock
    {
    public:
        explicit Lock(const PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        const PulseConnection *m_connection = nullptr; // null when nothing was locked
    };

    pa_context *context() const { return m_context; }
    pa_threaded_mainloop *loop() const { return m_loop; }

    // With the lock held: waits for an operation (and unrefs it). False when it did not complete
    // (connection lost, time-out, or a null operation).
    bool waitFor(pa_operation *operation, int timeoutMs = DefaultTimeoutMs);
    // With the lock held: waits until condition() holds or the connection fails or the time is up.
    bool waitUntil(const std::function<bool()> &condition, int timeoutMs = DefaultTimeoutMs);
    // Wakes every thread in waitFor/waitUntil; for handlers that complete what a waiter awaits.
    void signalWaiters() const;

    // With the lock held: calls handler on the loop thread at the loop's first turn after the
    // requests made so far have gone to the server (the loop sends what is queued before it runs its
    // timers). It tells when a request really left: a loop thread kept from running sends nothing.
    // owner names the handler for forgetTurns.
    void afterRequestsSent(const void *owner, std::function<void()> handler);
    // With the lock held: drops owner's handlers not yet called (an owner that goes away).
    void forgetTurns(const void *owner);

    // Once connected: runs the loop thread at the nice value given from its next turn on, where the
    // system lets the process raise its own threads. The loop hands the server's requests for data
    // and its timing answers on: a playing stream's loop left waiting behind the machine's other work
    // starves the stream and holds its clock back as surely as a slow writer does.
    void setLoopThreadNice(int nice);

    // Called once, on the loop thread, when a connected context fails (the server went away).
    void setLostHandler(std::function<void()> handler);
    // Called on the loop thread for each change event of the facilities in mask.
    void subscribe(pa_subscription_mask_t mask,
                   std::function<void(pa_subscription_event_type_t type, quint32 index)> handler);

    // Blocking queries and changes; each takes the lock. False when the server did not answer.
    bool defaultSinkName(QString &name);
    bool sinkByName(const QString &name, PulseSinkInfo &info);
    bool defaultSourceName(QString &name);
    // Sources are described in the same record as sinks.
    bool sourceByName(const QString &name, PulseSinkInfo &info);
    bool sinkInputVolume(quint32 index, PulseVolume &volume);
    bool setSinkInputVolume(quint32 index, int channels, float volume);
    bool setSinkInputMute(quint32 index, bool muted);

    // Server volume steps (PA_VOLUME_NORM is 1.0).
    static pa_volume_t toServerVolume(float volume);
    static float fromServerVolume(pa_volume_t volume);

private:
    bool defaultDeviceName(bool sink, QString &name);
    struct Shared;
    static void onContextState(pa_context *context, void *userdata);
    static void onSubscription(pa_context *context, pa_subscription_event_type_t type, quint32 index, void *userdata);
    static void onTurn(pa_mainloop_api *api, pa_time_event *event, const struct timeval *, void *userdata);

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_started = false;
    std::unique_ptr<Shared> m_shared; // handlers; read on the loop thread, written under the lock
};
