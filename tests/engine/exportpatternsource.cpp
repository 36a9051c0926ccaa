/*
 * Feeds an export with pictures computed from the frame index and with sound from a real audio
 * processor. The test and the source share one PatternControl: the test sets its switches, and the
 * source reports back through its events, flags and frame list. initialize must come before seek,
 * which uses the audio processor made there.
 */
#include "tests/engine/exportpatternsource.h"

#include "engine/audio/audioprocessor.h"
#include "tests/engine/exportmedia.h"

#include <cmath>

namespace exporttest {

namespace {

class PatternSource : public IExportSource
{
public:
    PatternSource(std::shared_ptr<PatternControl> control, bool audioOnly)
        : m_control(std::move(control))
    {
        m_control->audioOnly = audioOnly;
    }
    ~PatternSource() override
    {
        shutdown();
        // Set after shutdown, so a test that sees it knows the audio has been stopped.
        m_control->destroyed = true;
    }

    bool createContext(const ContextSettings &settings) override
    {
        m_size = settings.outputSize;
        return !m_control->failContext;
    }

    bool initialize(Document *document, const QSize &size, int, double framePeriodTicks,
                    const audioformat &format) override
    {
        m_size = size;
        m_periodTicks = framePeriodTicks;
        m_audio = std::make_unique<audioprocessor>(nullptr, true);
        m_audio->setFormat(format);
        m_audio->setDocument(document);
        return true;
    }

    void seek(qint64 positionTicks) override { m_audio->startThread(positionTicks); }

    std::shared_ptr<QImage> takeFrame(qint64 positionTicks) override
    {
        // Rounding absorbs positions cut to whole ticks: with a period of 333333.33, position
        // 333333 is frame 1, where truncation would give 0.
        const int index = int(std::llround(positionTicks / m_periodTicks));
        const int block = m_control->blockFromFrame;
        if (block >= 0 && index >= block) {
            // The event is signalled before the wait, so the test can tell that the export thread
            // is stuck here.
            m_control->reachedHold->set();
            m_control->release->wait(-1);
        }
        const int hold = m_control->holdFromFrame;
        if (hold >= 0 && index >= hold && !m_control->release->isSet()) {
            // Unlike blocking, holding returns at once without a frame and does not record the
            // position.
            m_control->reachedHold->set();
            return nullptr;
        }
        {
            QMutexLocker lock(&m_control->lock);
            m_control->framesTaken.append(positionTicks);
        }
        m_frame = std::make_shared<QImage>(movingPicture(m_size.width(), m_size.height(), index));
        return m_frame;
    }

    audioprocessor *audioProcessor() override { return m_audio.get(); }

    void shutdown() override
    {
        // The check lets the destructor call this again after an explicit shutdown.
        if (m_audio)
            m_audio->stop();
        m_audio.reset();
    }

private:
    std::shared_ptr<PatternControl> m_control;
    std::unique_ptr<audioprocessor> m_audio;
    std::shared_ptr<QImage> m_frame;
    QSize m_size;
    double m_periodTicks = 1e7 / 30;
};

} // namespace

ExportSourceFactory patternSourceFactory(const std::shared_ptr<PatternControl> &control)
{
    return [control](bool audioOnly) -> std::unique_ptr<IExportSource> {
        return std::make_unique<PatternSource>(control, audioOnly);
    };
}

} // namespace exporttest
