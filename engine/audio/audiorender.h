#pragma once

#include "engine/audio/audioformat.h"
#include "engine/audio/clock.h"
#include "engine/enginethread.h"
#include "engine/winevent.h"
#include "platform/audio/audiodevice.h"
#include "platform/base/hresult.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>

class IAudioBufferSource;
class PulseConnection;
class PulsePlaybackStream;

// Plays the mixer's buffers on one output device and is the preview's playback clock.
//
// While a device session is open the clock is the time the device has played since the last start
// (counted by the sound server), added to the position reached at the last pause or setTime; the
// pictures then follow what is heard. Without a session (no server, or the device lost) the clock
// runs on elapsed time and nothing is taken from the mixer: the program runs silent.
//
// Threads: the owner's thread opens and releases sessions; any thread reads and drives the clock;
// the render thread writes buffers; the sound server's thread reports a lost session. The session
// lock guards the session objects, the clock fields and the render format; the writer mutex guards
// the stream between the render thread's writes and the owner's flushes. Whoever needs both takes
// the session lock first. The sound server's thread takes neither: it sets the atomic disconnect
// request and wakes the render thread. The render thread borrows this object: a stop that times out
// keeps it, and the destructor does not return before it has ended.
class audiorender : public QObject, public tavmedia::Clock
{
    Q_OBJECT
public:
    enum DeviceInitState {
        Init = 0,
        SinkCreateError = 1,
        MediaTypeError = 2,
        RenderCreateError = 3,
        StartRenderError = 4,
        PresentaionClockFailed = 5,
        SessionMonitorFailed = 6,
        Ok = 7
    };
    Q_ENUM(DeviceInitState)

    // sampleSource is not owned and must outlive the render thread.
    explicit audiorender(IAudioBufferSource *sampleSource, QObject *parent = nullptr,
                         MillisecondSource now = MillisecondSource());
    ~audiorender() override;

    void startThread();
    // Opens a session on the device; the state tells which step failed, the result its code.
    HRESULT openSession(const AudioDevice &device, DeviceInitState &state);
    void releaseSession();
    audioformat format() const;
    bool isPlaying() const;
    // The sink of the open session; empty without one.
    QString deviceId() const;

    void pause() override;
    void start() override;
    qint64 time() override;
    void setTime(qint64 timeTicks) override;
    bool isRunning() const override;

    // False when the render thread did not end within StopTimeoutMs; it is then kept, and the
    // destructor waits for it.
    bool stopThread();
    void shutdown();

    enum : int { StopTimeoutMs = 1000 };

signals:
    void sessionDisconnected(qlonglong position, bool inplay, int disconnectReason);

private:
    struct sessionlistener;

    void releaseSessionLocked();
    void startPresentation();
    void renderThread(const std::shared_ptr<WinEvent> &stopEvent);
    bool writeOneBuffer();
    void refreshPresentationTime();
    void handleDisconnect();

    std::atomic<qint64> m_lastPresentationTime{0}; // ticks
    QString m_deviceId;
    // The standard library's locks, whose ordering ThreadSanitizer sees (Qt's are out of its sight
    // when contended).
    mutable std::shared_mutex m_sessionLock;
    std::mutex m_writerMutex;
    std::shared_ptr<sessionlistener> m_listener;
    audioformat m_format;
    IAudioBufferSource *const m_sampleSource;
    AudioDevice m_device;
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulsePlaybackStream> m_stream; // lifetime under both locks, use under either
    EngineThread m_thread;
    std::shared_ptr<WinEvent> m_wake;
    qint64 m_writtenTime = 0; // ticks; under the writer mutex
    std::atomic<qint64> m_disconnectRequest{0};
    std::atomic<qint64> m_disconnectPosition{0};
    std::atomic<int> m_disconnectReason{0};
};
