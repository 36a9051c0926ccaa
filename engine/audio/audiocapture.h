#pragma once

#include "engine/enginethread.h"
#include "platform/base/hresult.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <atomic>
#include <deque>
#include <memory>

class PulseConnection;
class PulseRecordStream;
class WinEvent;

// Records a capture device into a WAV file of signed 16-bit samples, with a ".peak" file of its
// loudness beside it: one signed byte per 10 ms, trunc(20 log10(m / 32768)) dB from -120 to 0, where
// m is the window's mean of the per-frame average of the channels' positive parts. The project reads
// those bytes back as a voice-over clip's waveform.
//
// A recording ends with finished() only when both files are whole. When either cannot be created or a
// write fails (a full disk, a removed folder) it ends with failed() instead, carrying a Russian text
// that names the file and gives the system's reason; what could be written stays on disk.
//
// Threads: the slots run on the recorder's thread and only set what the capture loop polls; the
// loop runs on an engine thread of its own ("audiocapture") and reaches the recorder's thread
// through queued signals; the sound server's thread hands captured pieces over under the packet
// mutex. The loop borrows this object: the destructor does not return before it has ended.
class audiocapture : public QObject
{
    Q_OBJECT
public:
    explicit audiocapture(QObject *parent = nullptr);
    ~audiocapture() override;

    // Prepares the capture from a source ("default": the server's default input, as the setting
    // "audioCaptureDevice" keeps it). Fails while recording, or when no server or no such source.
    HRESULT openDevice(const QString &deviceId);
    bool isRecording() const;

    static QString peakFileName(const QString &wavFileName);

    enum : int { StopTimeoutMs = 2000 };

public slots:
    void start(const QString &filename);
    void start();
    void cancel();
    void pause();
    void stop(qlonglong duration);
    void stop();

signals:
    void started();
    void finished();
    void failed(QString reason);
    void currentDurationChanged(qlonglong duration);
    void levelsChanged(QVector<qint8> levels);

private:
    struct Packet
    {
        QByteArray data; // empty for a silent packet
        qint64 frames = 0;
    };
    struct Capture;

    void captureLoop(const std::shared_ptr<Capture> &capture, const std::shared_ptr<WinEvent> &stopEvent);
    // Ends a run whose files could not be written: the capture stops and failed() goes out.
    void endFailed(Capture &capture, const QString &fileName, int error);

    std::shared_ptr<Capture> m_capture; // the capture client and its format; shared with the loop
    // The run of the last start; started, stopped and joined on the recorder's thread.
    EngineThread m_thread;
    QString m_fileName;
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_stopRequest{false};
    std::atomic<qint64> m_keepTicks{0};
    bool m_paused = false; // recorder's thread
};
