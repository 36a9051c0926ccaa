#pragma once

#include "platform/audio/audiodevice.h"
#include "platform/base/hresult.h"

#include <QObject>
#include <QString>

#include <memory>

class PulseDeviceMonitor;

// Finds output devices (the default one, or one by id) and tells when the default output changes
// or a device becomes available. Device ids are the sound server's sink names.
//
// Threads: the owner's thread calls the members; the signals are emitted on the sound server's
// thread, so receivers connect with queued delivery.
class audiomanager : public QObject
{
    Q_OBJECT
public:
    audiomanager();
    ~audiomanager() override;

    // Connects to the sound server and starts following its devices.
    HRESULT init();
    HRESULT defaultDevice(AudioDevice &device);
    // "default" names the default output device, as the settings keep it.
    HRESULT deviceById(const QString &id, AudioDevice &device);

signals:
    void defaultDeviceChanged();
    void deviceAvailable(QString deviceId);

private:
    struct mmeventslistener;
    std::unique_ptr<PulseDeviceMonitor> m_enumerator;
    std::shared_ptr<mmeventslistener> m_listener;
};
