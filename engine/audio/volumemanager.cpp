/*
 * Keeps a local copy of one audio session's volume and mute in step with the sound server, in both
 * directions. The setters store a new value under the lock and send it to the session afterwards;
 * reports from the server come in through a listener object and raise a signal only where they
 * differ from the stored copy. Attaching a device swaps in a new session and listener together,
 * then unhooks the old pair.
 */
#include "engine/audio/volumemanager.h"

#include "platform/audio/pulsesessionvolume.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// The server's thread knows the manager through this plain pointer, cleared before the manager goes.
struct volumemanager::volumelistener
{
    std::mutex mutex;
    volumemanager *owner = nullptr; // under mutex
};

volumemanager::volumemanager() = default;

volumemanager::~volumemanager()
{
    // The handlers hold the listener's mutex for as long as they use the owner, so taking it here
    // waits for a running callback; later ones find null and do nothing.
    if (m_listener) {
        std::lock_guard<std::mutex> locker(m_listener->mutex);
        m_listener->owner = nullptr;
    }
    m_session.reset();
}

bool volumemanager::fuzzyEqual(float a, float b)
{
    // The tolerance is relative to the smaller magnitude: 0.5 and 0.500004 count as equal (0.4 <=
    // 0.5), 0.5 and 0.50001 do not (1.0 > 0.5). Zero equals only exactly zero.
    return std::abs(a - b) * 100000.0f <= std::min(std::abs(a), std::abs(b));
}

HRESULT volumemanager::attachDevice(const AudioDevice &device)
{
    auto session = std::make_shared<PulseSessionVolume>();
    // A failure returns before any member is touched, so the previous session stays in use.
    if (!device.isValid() || !session->attach(device.id()))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    auto listener = std::make_shared<volumelistener>();
    listener->owner = this;
    session->setChangedHandler([listener](float volume, bool muted) {
        std::lock_guard<std::mutex> locker(listener->mutex);
        if (listener->owner)
            listener->owner->volumeMuteChanged(volume, muted);
    });
    session->setDisconnectedHandler([listener] {
        std::lock_guard<std::mutex> locker(listener->mutex);
        if (listener->owner)
            listener->owner->sessionDisconnect();
    });
    float volume = 1.0f;
    bool muted = false;
    session->read(volume, muted);

    std::shared_ptr<volumelistener> previousListener;
    std::shared_ptr<PulseSessionVolume> previousSession;
    {
        std::unique_lock<std::shared_mutex> locker(m_lock);
        previousListener = std::move(m_listener);
        previousSession = std::move(m_session);
        m_listener = listener;
        m_session = session;
        m_volume = volume;
        m_muted = muted;
        m_detached = false;
    }
    if (previousListener) {
        std::lock_guard<std::mutex> locker(previousListener->mutex);
        previousListener->owner = nullptr;
    }
    previousSession.reset();
    emit muteChanged();
    emit volumeChanged();
    return S_OK;
}

float volumemanager::volume() const
{
    std::shared_lock<std::shared_mutex> locker(m_lock);
    return m_volume;
}

bool volumemanager::isMuted() const
{
    std::shared_lock<std::shared_mutex> locker(m_lock);
    return m_muted;
}

void volumemanager::setVolume(float value)
{
    std::shared_ptr<PulseSessionVolume> session;
    {
        std::unique_lock<std::shared_mutex> locker(m_lock);
        if (!m_session || m_detached || fuzzyEqual(value, m_volume))
            return;
        // Stored before it is sent, so that a report of this same value compares equal in
        // volumeMuteChanged and raises no signal.
        m_volume = value;
        session = m_session;
    }
    session->setVolume(value);
}

void volumemanager::setMute(bool mute)
{
    std::shared_ptr<PulseSessionVolume> session;
    {
        std::unique_lock<std::shared_mutex> locker(m_lock);
        if (!m_session || m_detached || mute == m_muted)
            return;
        m_muted = mute;
        // This reference keeps the session alive after the lock is released.
        session = m_session;
    }
    session->setMute(mute);
}

void volumemanager::sessionDisconnect()
{
    {
        std::unique_lock<std::shared_mutex> locker(m_lock);
        // The session's connection is let go on the owner's thread (at the next attach or at the
        // end); here, on the server's own thread, it only stops counting as attached.
        m_detached = true;
    }
    emit deviceDisconnected();
}

void volumemanager::volumeMuteChanged(float newVolume, bool newMute)
{
    // Differences are noted under the lock and announced after it, because a directly connected
    // receiver calling volume() would take the same non-recursive lock.
    bool volumeDiffers = false;
    bool muteDiffers = false;
    {
        std::unique_lock<std::shared_mutex> locker(m_lock);
        if (!fuzzyEqual(newVolume, m_volume)) {
            m_volume = newVolume;
            volumeDiffers = true;
        }
        if (newMute != m_muted) {
            m_muted = newMute;
            muteDiffers = true;
        }
    }
    if (volumeDiffers)
        emit volumeChanged();
    if (muteDiffers)
        emit muteChanged();
}
