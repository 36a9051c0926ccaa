#pragma once
// Follows the server's sinks: a sink added, and the default sink changed to another one.
//
// Threads: members from any thread; the handlers run on the connection's loop thread (see
// PulseConnection).

#include "platform/audio/pulseconnection.h"

#include <QString>

#include <functional>
#include <memory>

class PulseDeviceMonitor
{
public:
    PulseDeviceMonitor();
    ~PulseDeviceMonitor();
    PulseDeviceMonitor(const PulseDeviceMonitor &) = delete;
    PulseDeviceMonitor &operator=(const PulseDeviceMonitor &) = delete;

    // Set the handlers first. False when no server answers.
    bool start();
    // Blocking; false without an answer. The name is empty when the server has no default sink.
    bool defaultSinkName(QString &name);
    bool sinkByName(const QString &name, PulseSinkInfo &info);

    void setSinkAddedHandler(std::function<void(const QString &sinkName)> handler);
    void setDefaultSinkChangedHandler(std::function<void(const QString &sinkName)> handler);

    struct State; // the handlers' state, shared with the loop thread

private:
    std::unique_ptr<PulseConnection> m_connection;
    std::shared_ptr<State> m_state;
};
