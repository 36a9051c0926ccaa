/*
 * Turns the server's change events into two calls: one for a sink that appears, one for a default
 * sink that differs from the last known. An event carries no name, so onEvent() sends a query, and
 * the answer, also on the loop thread, calls the handler. The State is shared between the monitor
 * and its pending queries; start() records the present default before it subscribes.
 */
#include "platform/audio/pulsedevicemonitor.h"

// Loop-thread state.
struct PulseDeviceMonitor::State
{
    PulseConnection *connection = nullptr;
    QString defaultSink;
    std::function<void(const QString &)> sinkAdded;
    std::function<void(const QString &)> defaultChanged;
};

namespace {

using StatePtr = std::shared_ptr<PulseDeviceMonitor::State>;

// One per query, allocated for libpulse's userdata; its share of the State keeps the handlers
// alive until the answer has come.
struct Pending
{
    StatePtr state;
};

void onNewSink(pa_context *context, const pa_sink_info *info, int eol, void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    auto *pending = static_cast<Pending *>(userdata);
    // A query by index calls back once with the sink and once more with eol set, or only with a
    // negative eol when it fails, so the record is freed here and no earlier.
    if (eol) {
        delete pending;
        return;
    }
    if (info && info->name && pending->state->sinkAdded)
        pending->state->sinkAdded(QString::fromUtf8(info->name));
}

void onServerInfo(pa_context *context, const pa_server_info *info, void *userdata)
{
    PulseLoopHandOver::InHandler handler(context);
    std::unique_ptr<Pending> pending(static_cast<Pending *>(userdata));
    if (!info)
        return;
    const QString name = QString::fromUtf8(info->default_sink_name ? info->default_sink_name : "");
    StatePtr &state = pending->state;
    // Server events come for other changes as well: with "a" stored, an answer of "a" ends here,
    // while "b" is stored and reported once.
    if (name == state->defaultSink)
        return;
    state->defaultSink = name;
    if (state->defaultChanged)
        state->defaultChanged(name);
}

void onEvent(const StatePtr &state, pa_subscription_event_type_t type, quint32 index)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    pa_context *context = state->connection->context();
    pa_operation *operation = nullptr;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_NEW) {
        auto *pending = new Pending{state};
        operation = pa_context_get_sink_info_by_index(context, index, onNewSink, pending);
        // Without an operation no callback will come to free the record.
        if (!operation)
            delete pending;
    } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        auto *pending = new Pending{state};
        operation = pa_context_get_server_info(context, onServerInfo, pending);
        if (!operation)
            delete pending;
    }
    // This drops only our reference; the query itself runs on.
    if (operation)
        pa_operation_unref(operation);
}

} // namespace

PulseDeviceMonitor::PulseDeviceMonitor()
    : m_connection(std::make_unique<PulseConnection>())
    , m_state(std::make_shared<State>())
{
    m_state->connection = m_connection.get();
}

PulseDeviceMonitor::~PulseDeviceMonitor()
{
    // The connection's thread ends before the state its handlers use is let go.
    m_connection.reset();
}

bool PulseDeviceMonitor::start()
{
    QString current;
    if (!m_connection->connect() || !m_connection->defaultSinkName(current))
        return false;
    {
        // The loop thread runs from connect() on and the State belongs to it, so it is written
        // under the lock.
        PulseConnection::Lock lock(*m_connection);
        m_state->defaultSink = current;
    }
    StatePtr state = m_state;
    m_connection->subscribe(pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER),
                            [state](pa_subscription_event_type_t type, quint32 index) { onEvent(state, type, index); });
    return true;
}

bool PulseDeviceMonitor::defaultSinkName(QString &name)
{
    return m_connection->isConnected() && m_connection->defaultSinkName(name);
}

bool PulseDeviceMonitor::sinkByName(const QString &name, PulseSinkInfo &info)
{
    return m_connection->isConnected() && m_connection->sinkByName(name, info);
}

void PulseDeviceMonitor::setSinkAddedHandler(std::function<void(const QString &)> handler)
{
    PulseConnection::Lock lock(*m_connection);
    m_state->sinkAdded = std::move(handler);
}

void PulseDeviceMonitor::setDefaultSinkChangedHandler(std::function<void(const QString &)> handler)
{
    PulseConnection::Lock lock(*m_connection);
    m_state->defaultChanged = std::move(handler);
}
