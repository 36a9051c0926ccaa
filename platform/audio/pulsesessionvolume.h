#pragma once
// The volume and mute of the program's session on one sink: the same level on each of our playback
// streams there (AudioSessions), changes made elsewhere (a mixer) reported, our own not echoed.
//
// The server sends no note of who made a change. Our changes and our reads go over one connection,
// which the server answers in order, so a read answered after our last change shows at least that
// change; a read asked before it is dropped, and a read equal to what we set is our own echo.
//
// Threads: members from any thread; the handlers run on the connection's loop thread (see
// PulseConnection) and may take the caller's own locks, as long as the caller never holds those
// while it calls in here.

#include "platform/audio/pulseconnection.h"

#include <QString>

#include <functional>
#include <memory>

class PulseSessionVolume
{
public:
    PulseSessionVolume();
    ~PulseSessionVolume();
    PulseSessionVolume(const PulseSessionVolume &) = delete;
    PulseSessionVolume &operator=(const PulseSessionVolume &) = delete;

    // Connects and follows the session on the sink. False when no server answers or no such sink.
    bool attach(const QString &sinkName);
    // The session's level: what the program set, else the first stream's, else full and unmuted.
    void read(float &volume, bool &muted);
    // Each waits for the server to apply it. Never call with a lock that a handler takes.
    void setVolume(float volume);
    void setMute(bool muted);

    void setChangedHandler(std::function<void(float volume, bool muted)> handler);
    // The sink went away or the server did.
    void setDisconnectedHandler(std::function<void()> handler);

    struct State; // the handlers' state, shared with the loop thread

private:
    std::unique_ptr<PulseConnection> m_connection;
    std::shared_ptr<State> m_state;
};
