#include "engine/audio/audiomanager.h"

#include "platform/audio/pulsedevicemonitor.h"

#include <mutex>

// The server's thread knows the manager through this plain pointer, cleared before the manager goes.
struct audiomanager::mmeventslistener
{
    std::mutex mutex;
    audiomanager *owner = nullptr; // under mutex
};

audiomanager::audiomanager() = default;

audiomanager::~audiomanager()
{
    if (m_listener) {
        std::lock_guard<std::mutex> locker(m_listener->mutex);
        m_listener->owner = nullptr;
    }
    m_enumerator.reset();
}

HRESULT audiomanager::init()
{
    auto enumerator = std::make_unique<PulseDeviceMonitor>();
    auto listener = std::make_shared<mmeventslistener>();
    listener->owner = this;
    enumerator->setSinkAddedHandler([listener](const QString &sinkName) {
        std::lock_guard<std::mutex> locker(listener->mutex);
        if (listener->owner)
            emit listener->owner->deviceAvailable(sinkName);
    });
    // Only the output the program plays on counts: the server's default sink. A change of the
    // default source (a microphone) does not reach this handler.
    enumerator->setDefaultSinkChangedHandler([listener](const QString &) {
        std::lock_guard<std::mutex> locker(listener->mutex);
        if (listener->owner)
            emit listener->owner->defaultDeviceChanged();
    });
    if (!enumerator->start())
        return E_FAIL;
    m_enumerator = std::move(enumerator);
    m_listener = std::move(listener);
    return S_OK;
}

HRESULT audiomanager::defaultDevice(AudioDevice &device)
{
    if (!m_enumerator)
        return E_FAIL;
    QString name;
    if (!m_enumerator->defaultSinkName(name))
        return E_FAIL;
    PulseSinkInfo sink;
    if (name.isEmpty() || !m_enumerator->sinkByName(name, sink))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    device = AudioDevice(sink.name, sink.description);
    return S_OK;
}

HRESULT audiomanager::deviceById(const QString &id, AudioDevice &device)
{
    if (!m_enumerator)
        return E_FAIL;
    if (id == QLatin1String("default"))
        return defaultDevice(device);
    PulseSinkInfo sink;
    if (!m_enumerator->sinkByName(id, sink))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    device = AudioDevice(sink.name, sink.description);
    return S_OK;
}
