#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/base/hresult.h"

#include <QObject>

#include <memory>
#include <shared_mutex>

class PulseSessionVolume;

// The volume and mute of the program's audio session on the device the player plays on (the level
// of our streams on that sink), followed when a mixer changes it, so the player's control stays in
// step. The program's own changes raise no signal.
//
// Threads: the owner's thread calls the members; the server's thread reports outside changes and a
// lost device (the signals are then emitted there; receivers connect queued). The lock guards the
// session, the volume and the mute state; it is never held while waiting on the server.
class volumemanager : public QObject
{
    Q_OBJECT
public:
    volumemanager();
    ~volumemanager() override;

    HRESULT attachDevice(const AudioDevice &device);
    float volume() const;
    bool isMuted() const;

public slots:
    void setVolume(float value);
    void setMute(bool mute);

signals:
    void volumeChanged();
    void muteChanged();
    void deviceDisconnected();

private slots:
    void sessionDisconnect();
    void volumeMuteChanged(float newVolume, bool newMute);

private:
    struct volumelistener;
    static bool fuzzyEqual(float a, float b);

    mutable std::shared_mutex m_lock;
    std::shared_ptr<PulseSessionVolume> m_session; // null while no device is attached
    std::shared_ptr<volumelistener> m_listener;
    float m_volume = 1.0f;
    bool m_muted = false;
    bool m_detached = false; // the session's device or server went away
};
