// What the playback stream tells as played from the server's timing: the read position less the
// sink's own buffer, carried forward by the timing's age while the stream plays, but not through a
// server that has stopped answering (its timing grows old while the sound it has not played waits
// in its queue), and never past what was written.

#include "platform/audio/pulseplaybackstream.h"

#include <gtest/gtest.h>

namespace {

// Stereo float at 48000 Hz: 384,000 bytes a second.
constexpr qint64 BytesPerSecond = 48000 * 2 * 4;

struct HeardCase
{
    const char *what;
    bool playing;        // the server's timing says the stream plays
    bool running;        // not corked
    qint64 writtenAhead; // microseconds written past the read position
    qint64 ageUs;        // how old the timing is
    qint64 heardUs;      // one second read, 20 ms in the sink, 1 ms transport
};

} // namespace

TEST(PulsePlaybackClock, ATimingIsCarriedForwardByItsAgeOnlyWhileTheServerKeepsAnswering)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 48000;
    spec.channels = 2;
    const HeardCase cases[] = {
        {"a fresh timing", true, true, 85000, 5000, 1000000 - 20000 + 1000 + 5000},
        {"a timing of the last write", true, true, 85000, 25000, 1000000 - 20000 + 1000 + 25000},
        // Not the 85 ms queued, which the server has not played while it gave no timing.
        {"a server held off for 200 ms", true, true, 85000, 200000, 1000000 - 20000 + 30000},
        {"a corked stream", true, false, 85000, 200000, 1000000 - 20000},
        {"a starved stream", false, true, 85000, 200000, 1000000 - 20000},
        {"no more written than the timing's age", true, true, 5000, 25000, 1000000 + 5000},
    };
    for (const HeardCase &c : cases) {
        SCOPED_TRACE(c.what);
        pa_timing_info timing{};
        timing.read_index = BytesPerSecond;
        timing.write_index = BytesPerSecond + c.writtenAhead * BytesPerSecond / 1000000;
        timing.sink_usec = 20000;
        timing.transport_usec = 1000;
        timing.playing = c.playing ? 1 : 0;
        EXPECT_EQ(PulsePlaybackStream::heardUs(timing, spec, c.running, c.ageUs), c.heardUs);
    }
}
