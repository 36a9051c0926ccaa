// The audio processor's mixing thread and queue on projects the test writes: buffers stamped by
// sample count, the queue limit, restarts that empty the queue, the format switch and the stop.
// Waits are on the processor's own queued-buffer event, never on time.

#include "engine/audio/audioprocessor.h"
#include "foundation/propertykeys.h"
#include "tests/support/audioproject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace PK = PropertyKeys;
using kvtest::seconds;

namespace {

constexpr int ProcessedFrames = 1024;

// Takes the next buffer, waiting on the queued event while the queue is empty.
audiosamplePtr nextBuffer(audioprocessor &processor)
{
    audiosamplePtr sample;
    for (int waits = 0; waits < 100; ++waits) {
        if (processor.takeBuffer(sample))
            return sample;
        processor.bufferQueuedEvent()->wait(1000);
    }
    return nullptr;
}

void waitUntilQueued(audioprocessor &processor, int count)
{
    for (int waits = 0; waits < 200 && processor.queuedBuffers() < count; ++waits)
        processor.bufferQueuedEvent()->wait(1000);
}

float peak(const audiosample &sample)
{
    const float *data = reinterpret_cast<const float *>(sample.data());
    float largest = 0;
    for (std::size_t i = 0; i < sample.length() / sizeof(float); ++i)
        largest = std::max(largest, std::fabs(data[i]));
    return largest;
}

TEST(AudioProcessor, WithoutSoundGivesZeroBuffersStampedBySampleCount)
{
    kvtest::AudioProject project(3.0);
    // A clip whose file is gone is silent too.
    project.addClip(project.addItem(project.dir() + "/gone.wav", 2.0), project.addAudioTrack(), 0.0);
    audioprocessor processor;
    processor.startThread(0); // no document: nothing starts
    EXPECT_FALSE(processor.bufferQueuedEvent()->wait(0));
    EXPECT_TRUE(processor.finished());
    processor.setDocument(&project.document());
    processor.startThread(0);
    for (int i = 0; i < 60; ++i) {
        const audiosamplePtr sample = nextBuffer(processor);
        ASSERT_TRUE(sample);
        // 1024 frames at 48 kHz are 213333.3 ticks: stamps follow the frames, not a rounded step.
        EXPECT_EQ(sample->sampleTime(), qint64(i) * ProcessedFrames * 10000000 / 48000) << i;
        EXPECT_EQ(sample->sampleDuration(), 213333);
        ASSERT_EQ(sample->length(), std::size_t(ProcessedFrames * 8));
        EXPECT_EQ(peak(*sample), 0.0f) << i;
    }
    EXPECT_FALSE(processor.finished());
}

TEST(AudioProcessor, KeepsAtMostTwentyOneBuffersAndARestartEmptiesTheQueue)
{
    kvtest::AudioProject project(4.0);
    const QString path = project.dir() + "/steps.wav";
    // The level says where in the file a buffer comes from: 0.1 during the first second, then 0.2 ...
    ASSERT_TRUE(kvtest::writeFloatWav(path, 48000, 2, 4.0, [](int, double t) { return float(0.1 * (1 + int(t))); }));
    project.addClip(project.addItem(path, 4.0), project.addAudioTrack(), 0.0);
    audioprocessor processor;
    processor.setDocument(&project.document());
    processor.startThread(0);
    waitUntilQueued(processor, audioprocessor::MaxQueuedBeforeWaiting + 1);
    EXPECT_EQ(processor.queuedBuffers(), audioprocessor::MaxQueuedBeforeWaiting + 1);

    const qint64 restart = 25600000; // 2.56 s, a whole buffer
    processor.startThread(restart);
    // The thread fills the queue again at once, so its length right after the restart tells nothing;
    // what does: none of the full queue of buffers made before is left, every buffer taken from here
    // on follows the restart, the first stamped at it.
    const audiosamplePtr first = nextBuffer(processor);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sampleTime(), restart);
    EXPECT_NEAR(peak(*first), 0.3f, 1e-4);
    for (int i = 1; i <= audioprocessor::MaxQueuedBeforeWaiting + 1; ++i) {
        const audiosamplePtr next = nextBuffer(processor);
        ASSERT_TRUE(next) << i;
        EXPECT_EQ(next->sampleTime(), restart + qint64(i) * ProcessedFrames * 10000000 / 48000) << i;
    }
}

TEST(AudioProcessor, SwitchesFormatAndFinishesAtTheEndOfThePicture)
{
    kvtest::AudioProject project(0.64);
    const QString path = project.dir() + "/tone.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 44100, 1, 1.0,
                                      [](int, double t) { return float(0.5 * std::sin(2 * M_PI * 300 * t)); }));
    project.addClip(project.addItem(path, 1.0), project.addAudioTrack(), 0.0);
    // The export's processor: 16-bit samples at its encoder's rate.
    audioprocessor processor(nullptr, true);
    audioformat encoder;
    encoder.channels = 2;
    encoder.sampleRate = 44100;
    encoder.bitsPerSample = 16;
    encoder.blockAlign = 4;
    encoder.sampleType = audioformat::IntegerSamples;
    processor.setFormat(encoder);
    processor.setDocument(&project.document());
    processor.startThread(0);
    const audiosamplePtr first = nextBuffer(processor);
    ASSERT_TRUE(first);
    const audioformat mixing = processor.format();
    EXPECT_EQ(mixing.sampleRate, 44100);
    EXPECT_EQ(mixing.blockAlign, 8);
    EXPECT_EQ(mixing.sampleType, audioformat::FloatSamples);
    EXPECT_EQ(first->length(), std::size_t(ProcessedFrames * 4));
    EXPECT_EQ(first->sampleDuration(), qint64(ProcessedFrames) * 10000000 / 44100);
    int taken = 1;
    while (!processor.finished() && taken < 100) {
        ASSERT_TRUE(nextBuffer(processor));
        ++taken;
    }
    // 0.64 s at 44100 Hz is 27.6 buffers.
    EXPECT_TRUE(processor.finished());
    EXPECT_GE(processor.productionPositionTicks(), 6400000);
    processor.stop();
    EXPECT_TRUE(processor.finished());
}

} // namespace

namespace {

// A 1 kHz tone whose level rises from 0.1 to 0.9 over every 10 s of media and then drops: each drop
// marks a known media time, which the tempo filter keeps in place as it keeps the pitch.
float markedTone(int, double t)
{
    const double level = 0.1 + 0.8 * (t / 10.0 - std::floor(t / 10.0));
    return float(level * std::sin(2 * M_PI * 1000 * t));
}

} // namespace

// Ten one-minute clips of one file at ten speeds, mixed through the processor's queue: every level
// drop is heard within one buffer of the project time the picture shows its media time at.
TEST(AudioProcessor, SoundStaysWithinOneBufferOfTheProjectTimeOverTenMinutesOfSpeedChanges)
{
    const double speeds[] = {1.0, 1.5, 0.75, 2.0, 3.0, 1.25, 0.5, 1.0, 2.5, 1.0};
    constexpr double ClipSeconds = 60.0;
    constexpr double MediaSeconds = 180.0;
    kvtest::AudioProject project(600.0);
    const QString path = project.dir() + "/marked.wav";
    ASSERT_TRUE(kvtest::writeFloatWav(path, 8000, 1, MediaSeconds, &markedTone));
    const auto item = project.addItem(path, MediaSeconds);
    const QString track = project.addAudioTrack();
    for (int i = 0; i < 10; ++i) {
        const Time rightTrim = seconds(MediaSeconds - ClipSeconds * speeds[i]);
        ASSERT_FALSE(project
                         .addClip(item, track, i * ClipSeconds,
                                  {{PK::Speed, speeds[i]}, {PK::RightTrimSize, QVariant::fromValue(rightTrim)}})
                         .isEmpty());
    }

    audioprocessor processor;
    processor.setDocument(&project.document());
    processor.startThread(0);
    // The level of the left channel every 5 ms (240 frames), from the buffers' own stamps.
    constexpr int Window = 240;
    std::vector<float> level(std::size_t(600.0 * 48000 / Window) + 1, 0.0f);
    const int buffers = int(600.0 * 48000 / ProcessedFrames);
    for (int b = 0; b < buffers; ++b) {
        const audiosamplePtr sample = nextBuffer(processor);
        ASSERT_TRUE(sample) << b;
        const qint64 firstFrame = (sample->sampleTime() * 48000 + 5000000) / 10000000;
        ASSERT_EQ(firstFrame, qint64(b) * ProcessedFrames) << b;
        const float *data = reinterpret_cast<const float *>(sample->data());
        for (int f = 0; f < ProcessedFrames; ++f) {
            const std::size_t w = std::size_t((firstFrame + f) / Window);
            if (w < level.size())
                level[w] += data[f * 2] * data[f * 2];
        }
    }
    for (float &value : level)
        value = std::sqrt(value / Window) * float(M_SQRT2);

    const double buffer = double(ProcessedFrames) / 48000;
    double worst = 0;
    int drops = 0;
    for (int i = 0; i < 10; ++i) {
        for (int k = 1; 10.0 * k < ClipSeconds * speeds[i] - 1e-9; ++k) {
            const double expected = i * ClipSeconds + 10.0 * k / speeds[i];
            // The first window, from 0.2 s before the drop, whose level is below the middle (the mono
            // file reaches each side at -3 dB: from 0.64 down to 0.07).
            int w = int((expected - 0.2) * 48000 / Window);
            const int last = int((expected + 0.2) * 48000 / Window);
            while (w < last && level[w] > 0.35f)
                ++w;
            const double heard = (w + 0.5) * Window / 48000.0;
            worst = std::max(worst, std::fabs(heard - expected));
            EXPECT_LE(std::fabs(heard - expected), buffer) << "clip " << i << " drop " << k;
            ++drops;
        }
    }
    EXPECT_EQ(drops, 78);
    RecordProperty("WorstOffsetMs", int(worst * 1000));
    std::printf("worst offset %.1f ms over %d drops\n", worst * 1000, drops);
}
