#pragma once

#include "engine/audio/audioformat.h"
#include "engine/audio/iaudiobuffersource.h"
#include "engine/winevent.h"

#include <QVector>

#include <memory>
#include <mutex>

namespace kvtest {

// An endless mix for the renderer: 1024-frame buffers of a 440 Hz sine at half scale in the float
// format given, every buffer handed out kept for the test to read its stamp.
class ToneSource : public IAudioBufferSource
{
public:
    explicit ToneSource(const audioformat &format = audioformat());
    void setFormat(const audioformat &format);

    bool takeBuffer(audiosamplePtr &sample) override;

    int taken() const;
    QVector<audiosamplePtr> handedOut() const;
    // Set each time a buffer is taken.
    std::shared_ptr<WinEvent> takenEvent() const { return m_takenEvent; }

    static constexpr int FramesPerBuffer = 1024;
    static constexpr double Amplitude = 0.5;

private:
    // The standard library's, not QMutex: the thread checker follows its ordering between the
    // renderer's thread that takes buffers and the test that reads them.
    mutable std::mutex m_mutex;
    audioformat m_format;
    qint64 m_frame = 0;
    QVector<audiosamplePtr> m_handedOut;
    std::shared_ptr<WinEvent> m_takenEvent = WinEvent::create();
};

} // namespace kvtest
