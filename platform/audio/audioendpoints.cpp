/*
 * Lists the sound server's devices synchronously over a connection made for one call. PulseSession
 * connects and iterates its own main loop on the calling thread; the list callbacks run inside
 * that iteration and fill the caller's table directly, so no lock is needed. The wait ends when
 * the callback marks the end of the list or when the time runs out.
 */
#include "platform/audio/audioendpoints.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <pulse/pulseaudio.h>

namespace {

constexpr int AnswerTimeoutMs = 3000;
constexpr int SliceUs = 50 * 1000;

struct Listing
{
    QHash<QString, QString> *endpoints = nullptr;
    bool done = false;
};

// libpulse calls this once per sink and then once more with a non-zero eol, when info carries no
// sink. That last call is what ends the wait.
void addSink(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    if (eol) {
        listing->done = true;
        return;
    }
    if (info && info->name)
        listing->endpoints->insert(QString::fromUtf8(info->name), QString::fromUtf8(info->description));
}

void addSource(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *listing = static_cast<Listing *>(userdata);
    if (eol) {
        listing->done = true;
        return;
    }
    // A monitor only echoes what a sink plays; it is not a microphone.
    if (info && info->name && info->monitor_of_sink == PA_INVALID_INDEX)
        listing->endpoints->insert(QString::fromUtf8(info->name), QString::fromUtf8(info->description));
}

// A private main loop iterated here, in slices, until the condition holds or the time is up.
class PulseSession
{
public:
    PulseSession()
    {
        m_loop = pa_mainloop_new();
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), name.isEmpty() ? "editor" : name.constData());
    }
    // The context uses the loop's API, so it is disconnected and released before the loop is
    // freed.
    ~PulseSession()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_mainloop_free(m_loop);
    }
    PulseSession(const PulseSession &) = delete;
    PulseSession &operator=(const PulseSession &) = delete;

    pa_context *context() const { return m_context; }

    bool connect()
    {
        // NOAUTOSPAWN makes the connection fail when no server runs, where libpulse might
        // otherwise start one.
        if (!m_context || pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // A failed state ends the wait as well, so a refused connection does not use up the whole
        // timeout. The state is then read again to tell success from failure.
        return iterateUntil([this] {
                   const pa_context_state_t state = pa_context_get_state(m_context);
                   return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
               }) &&
               pa_context_get_state(m_context) == PA_CONTEXT_READY;
    }

    template<typename Condition> bool iterateUntil(Condition condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            // Looked at between slices of at most 50 ms of polling, so a silent server holds the
            // caller for little more than 3 seconds.
            if (timer.elapsed() > AnswerTimeoutMs)
                return false;
            if (pa_mainloop_prepare(m_loop, SliceUs) < 0 || pa_mainloop_poll(m_loop) < 0 ||
                pa_mainloop_dispatch(m_loop) < 0)
                return false;
        }
        return true;
    }

private:
    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
};

} // namespace

HRESULT enumerateAudioEndpoints(QHash<QString, QString> &endpoints, int dataFlow)
{
    // Cleared before the argument check, so an invalid dataFlow also leaves the table empty.
    endpoints.clear();
    if (dataFlow != AudioRender && dataFlow != AudioCapture)
        return E_INVALIDARG;
    PulseSession session;
    if (!session.connect())
        return S_OK;
    Listing listing;
    listing.endpoints = &endpoints;
    pa_operation *operation = dataFlow == AudioRender
                                  ? pa_context_get_sink_info_list(session.context(), addSink, &listing)
                                  : pa_context_get_source_info_list(session.context(), addSource, &listing);
    if (!operation)
        return E_FAIL;
    const bool answered = session.iterateUntil([&listing] { return listing.done; });
    // The callback points at listing on this stack; cancelling makes sure it is not called after
    // the return. Entries received before a timeout stay in the table, with E_FAIL as the result.
    if (!answered)
        pa_operation_cancel(operation);
    pa_operation_unref(operation);
    return answered ? S_OK : E_FAIL;
}

HRESULT enumerateAudioRenderEndpoints(QHash<QString, QString> &endpoints)
{
    return enumerateAudioEndpoints(endpoints, AudioRender);
}
