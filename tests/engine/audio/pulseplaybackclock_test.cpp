// What the playback stream tells as played, the preview's clock: the server's last timing carried
// forward while the stream plays, through our own silence (the sink plays on what we queued) but not
// through the server's (a server that does not run plays nothing of the queue).

#include "engine/winevent.h"
#include "platform/audio/pulseconnection.h"
#include "platform/audio/pulseplaybackstream.h"
#include "tests/support/privatepulseserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Stereo float at 48000 Hz: 384,000 bytes a second.
constexpr qint64 BytesPerSecond = 48000 * 2 * 4;
constexpr qint64 Grace = PulsePlaybackStream::AnswerGraceUs;

struct HeardCase
{
    const char *what;
    bool playing;        // the server's timing says the stream plays
    bool running;        // not corked
    qint64 writtenAhead; // microseconds written past the read position
    qint64 nowUs;        // since the timing was taken
    qint64 sentUs;       // when our loop sent the ask not yet answered, since the timing; -1: none
    qint64 heardUs;      // one second read, 20 ms in the sink, 1 ms transport
};

} // namespace

TEST(PulsePlaybackClock, AnOldTimingIsCarriedThroughOurSilenceButNotThroughTheServers)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = 48000;
    spec.channels = 2;
    constexpr qint64 Base = 1000000 - 20000 + 1000;
    const HeardCase cases[] = {
        {"a fresh timing", true, true, 85000, 5000, -1, Base + 5000},
        // Our writer held off for 60 ms, nothing asked: the sink played on what was queued.
        {"our side silent for 60 ms", true, true, 85000, 60000, -1, Base + 60000},
        {"our side silent past the queue", true, true, 85000, 300000, -1, 1000000 + 85000},
        {"an ask answered late, within the grace", true, true, 85000, 25000, 10000, Base + 25000},
        // Sent 10 ms after the timing and no answer for 190 ms: the server has not run since.
        {"a server held off for 190 ms", true, true, 85000, 200000, 10000, Base + 10000 + Grace},
        {"a server held off after our late ask", true, true, 85000, 200000, 50000, Base + 50000 + Grace},
        {"a corked stream", true, false, 85000, 200000, -1, 1000000 - 20000},
        {"a starved stream", false, true, 85000, 200000, 10000, 1000000 - 20000},
    };
    for (const HeardCase &c : cases) {
        SCOPED_TRACE(c.what);
        pa_timing_info timing{};
        timing.read_index = BytesPerSecond;
        timing.write_index = BytesPerSecond + c.writtenAhead * BytesPerSecond / 1000000;
        timing.sink_usec = 20000;
        timing.transport_usec = 1000;
        timing.playing = c.playing ? 1 : 0;
        constexpr qint64 TakenAt = 5000000000;
        EXPECT_EQ(PulsePlaybackStream::heardUs(timing, spec, c.running, TakenAt, TakenAt + c.nowUs,
                                               c.sentUs < 0 ? -1 : TakenAt + c.sentUs),
                  c.heardUs);
    }
}

namespace {

qint64 realWallUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A stream on the case's own server, its wall clock the real one (or the moment the case stopped it
// at) moved on by what the case sets.
class PulsePlaybackClockWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
        // Made once the server is up: a connection takes the server's address when it is made.
        connectionOwner = std::make_unique<PulseConnection>();
        ASSERT_TRUE(connection().connect());
    }

    // Plays 200 ms of a quiet square wave on a queue of queueMs and leaves the queue full.
    void startPlaying(int queueMs)
    {
        PulseSinkInfo sink;
        ASSERT_TRUE(connection().sinkByName(kvtest::PrivatePulseServer::sinkName(), sink));
        stream = std::make_unique<PulsePlaybackStream>(connection(), [this] { return wallUs(); });
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32LE;
        spec.rate = sink.sampleSpec.rate;
        spec.channels = 2;
        pa_channel_map map{};
        pa_channel_map_init_stereo(&map);
        ASSERT_TRUE(stream->create(spec, map, queueMs));
        ASSERT_TRUE(stream->connectToSink(sink.name, nullptr));
        const std::shared_ptr<WinEvent> asked = WinEvent::create(WinEvent::Reset::Automatic);
        stream->setWriteRequestHandler([asked] { asked->set(); });
        ASSERT_TRUE(stream->flushAndMark());
        ASSERT_TRUE(stream->setCorked(false));
        qint64 played = 0;
        while (played < 200000) {
            ASSERT_TRUE(fill());
            ASSERT_TRUE(asked->wait(kvtest::SoundEventWaitMs)) << "the server asked for nothing";
            ASSERT_TRUE(stream->playedUs(played));
        }
        ASSERT_TRUE(fill());
    }

    void TearDown() override { stream.reset(); }

    // Refills the queue with what the server asks for.
    bool fill()
    {
        const size_t bytes = stream->writableBytes();
        samples.assign(bytes / sizeof(float), 0.0f);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = (i / 64) % 2 ? 0.1f : -0.1f;
        return bytes == 0 || stream->write(samples.data(), samples.size() * sizeof(float));
    }

    // Waits until our connection's loop thread has sent what was asked and run once more.
    bool waitForLoopTurn()
    {
        bool ran = false;
        PulseConnection::Lock lock(connection());
        connection().afterRequestsSent(&ran, [this, &ran] {
            ran = true;
            connection().signalWaiters();
        });
        const bool turned = connection().waitUntil([&ran] { return ran; }, kvtest::SoundEventWaitMs);
        connection().forgetTurns(&ran);
        return turned;
    }

    PulseConnection &connection() { return *connectionOwner; }

    // Whether the stream's last timing says it plays: the clock, read twice at a stopped wall clock
    // with our loop held, moves with it.
    bool timingCarriesTheWallClock()
    {
        PulseConnection::Lock held(connection());
        stoppedAtUs = realWallUs();
        qint64 before = 0;
        qint64 after = 0;
        bool read = stream->playedUs(before);
        movedOnUs = 1000;
        read = read && stream->playedUs(after);
        movedOnUs = 0;
        stoppedAtUs = 0;
        return read && after > before;
    }

    qint64 wallUs() const
    {
        const qint64 stopped = stoppedAtUs.load();
        return (stopped ? stopped : realWallUs()) + movedOnUs.load();
    }

    kvtest::PrivatePulseServer server;
    std::unique_ptr<PulseConnection> connectionOwner;
    std::atomic<qint64> movedOnUs{0};
    std::atomic<qint64> stoppedAtUs{0}; // 0: the wall clock runs
    std::unique_ptr<PulsePlaybackStream> stream;
    std::vector<float> samples;
};

} // namespace

// The server is stopped (SIGSTOP) and the stream's wall clock moved on 300 ms in steps of 5 ms, the
// clock read at each as the preview reads it, our loop left to run between the reads. A stopped
// server plays nothing, so what the clock tells as played may move on by about the time it takes to
// see that the server does not answer, not through the 85 ms queued.
TEST_F(PulsePlaybackClockWithServer, AStoppedServerHoldsTheClockShortOfWhatWasQueued)
{
    // The audio renderer's queue.
    ASSERT_NO_FATAL_FAILURE(startPlaying(85));
    const bool stopped = server.holdOff();
    struct Resume
    {
        kvtest::PrivatePulseServer &server;
        ~Resume() { server.resume(); }
    } resume{server};
    ASSERT_TRUE(stopped);

    qint64 atStop = 0;
    ASSERT_TRUE(stream->playedUs(atStop));
    qint64 last = atStop;
    for (qint64 step = 5000; step <= 300000; step += 5000) {
        movedOnUs = step;
        ASSERT_TRUE(stream->playedUs(last));
        ASSERT_TRUE(waitForLoopTurn());
    }
    // Today's queue: 85 ms, of which at most one request's worth was played when the server stopped.
    EXPECT_LT(last - atStop, 50000) << "the clock ran on through the queue of a server that did not run";
    EXPECT_GE(last, atStop);
}

// The server plays on, but our loop thread does not run (the case holds the loop's lock, as a thread
// of ours that is not given a core would leave it): the ask for fresh timing never leaves, and an
// ask the server never got says nothing of the server. The clock follows the wall clock over the
// 50 ms it is moved on instead of stopping 20 ms after the ask was made. The clock is rightly held
// at what was written once the wall clock has gone past it (the sink has played all of it), so the
// case keeps the real time from counting against the queue: the stream's wall clock stops when the
// lock is taken and moves only as the case moves it, and eight seconds are queued beyond what the
// server asked for, which a loaded machine's delay between the write and the lock cannot use up.
TEST_F(PulsePlaybackClockWithServer, AnAskOurLoopHasNotSentDoesNotHoldTheClock)
{
    ASSERT_NO_FATAL_FAILURE(startPlaying(85));
    // Within the server's default queue limit (4 MiB).
    samples.assign(size_t(8 * BytesPerSecond) / sizeof(float), 0.0f);
    ASSERT_TRUE(stream->write(samples.data(), samples.size() * sizeof(float)));
    // A loaded machine may have let the short queue run dry before the long write: the sink plays
    // again only once it has taken from the queue, and until a timing says so the clock rightly
    // holds. Fresh timings are asked for until one is carried forward by the wall clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kvtest::SoundEventWaitMs);
    bool plays = false;
    while (!plays && std::chrono::steady_clock::now() < deadline) {
        // Every earlier ask answered: what follows asks afresh.
        ASSERT_TRUE(stream->updateTiming());
        plays = timingCarriesTheWallClock();
    }
    ASSERT_TRUE(plays) << "the stream did not play again after the long write";
    PulseConnection::Lock starved(connection());
    stoppedAtUs = realWallUs();
    // Measured from half a second on: the clock never goes back, and a server that a loaded machine
    // kept from running while the stream started leaves the clock read then ahead of the fresh
    // timing until the wall clock has carried the timing past it.
    constexpr qint64 LeadInUs = 500000;
    movedOnUs = LeadInUs;
    qint64 atStart = 0;
    ASSERT_TRUE(stream->playedUs(atStart));
    qint64 last = atStart;
    for (qint64 step = 5000; step <= 50000; step += 5000) {
        movedOnUs = LeadInUs + step;
        ASSERT_TRUE(stream->playedUs(last));
    }
    // A microsecond either way: the conversions between bytes and time.
    EXPECT_NEAR(double(last - atStart), 50000.0, 1.0) << "the clock did not follow the wall clock";
}
