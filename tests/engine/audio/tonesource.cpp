#include "tests/engine/audio/tonesource.h"

#include <cmath>

namespace kvtest {

ToneSource::ToneSource(const audioformat &format)
    : m_format(format)
{
}

void ToneSource::setFormat(const audioformat &format)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    m_format = format;
}

bool ToneSource::takeBuffer(audiosamplePtr &sample)
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        const int channels = std::max(1, m_format.channels);
        const qint64 duration = qint64(FramesPerBuffer) * 10000000 / std::max(1, m_format.sampleRate);
        sample = audiosample::create(-1, duration, size_t(FramesPerBuffer) * channels * sizeof(float));
        if (!sample)
            return false;
        auto *out = reinterpret_cast<float *>(sample->data());
        for (int i = 0; i < FramesPerBuffer; ++i, ++m_frame) {
            const double phase = 2.0 * M_PI * 440.0 * double(m_frame) / m_format.sampleRate;
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = float(Amplitude * std::sin(phase));
        }
        sample->setLength(sample->capacity());
        m_handedOut.append(sample);
    }
    m_takenEvent->set();
    return true;
}

int ToneSource::taken() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_handedOut.size();
}

QVector<audiosamplePtr> ToneSource::handedOut() const
{
    // A copy of its own, not one sharing the list's data: the renderer's next append would then move
    // the elements the test is reading, ordered only by Qt's reference count.
    std::lock_guard<std::mutex> locker(m_mutex);
    QVector<audiosamplePtr> copy;
    copy.reserve(m_handedOut.size());
    for (const audiosamplePtr &sample : m_handedOut)
        copy.append(sample);
    return copy;
}

} // namespace kvtest
