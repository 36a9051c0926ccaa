// The audio renderer against a sound server of each case's own (a PulseAudio daemon with a null
// sink), and without any server at all.

#include "engine/audio/audiorender.h"
#include "engine/icomponentstates.h"
#include "tests/engine/audio/queuedspy.h"
#include "tests/engine/audio/tonesource.h"
#include "tests/support/privatepulseserver.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr qint64 Ms = tavmedia::Clock::TicksPerMs;

struct ManualTime
{
    qint64 nowMs = 0;
    tavmedia::Clock::MillisecondSource source()
    {
        return [this] { return nowMs; };
    }
};

class RecordingStates : public IComponentStates
{
public:
    RecordingStates()
        : m_previous(IComponentStates::instance())
    {
        IComponentStates::setInstance(this);
    }
    ~RecordingStates() override { IComponentStates::setInstance(m_previous); }
    void setComponentState(const QString &key, const QString &stage) override
    {
        calls << QStringLiteral("set %1 %2").arg(key, stage);
    }
    void removeComponentState(const QString &key) override { calls << QStringLiteral("remove %1").arg(key); }
    QStringList calls;

private:
    IComponentStates *m_previous = nullptr;
};

// Waits on the source's event, not for time, until it handed out `count` buffers in all.
bool waitForBuffers(const kvtest::ToneSource &source, int count)
{
    while (source.taken() < count)
        if (!source.takenEvent()->wait(kvtest::SoundEventWaitMs))
            return false;
    return true;
}

class AudioRenderWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
    }
    kvtest::PrivatePulseServer m_server;
};

TEST(AudioRender, WithoutServerRunsSilentOnElapsedTime)
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/kv-no-such-server");
    ManualTime t;
    kvtest::ToneSource source;
    audiorender render(&source, nullptr, t.source());
    render.startThread();
    audiorender::DeviceInitState state = audiorender::Ok;
    EXPECT_TRUE(FAILED(render.openSession(AudioDevice(QStringLiteral("kv_null_sink")), state)));
    EXPECT_EQ(state, audiorender::SinkCreateError);
    EXPECT_TRUE(render.deviceId().isEmpty());

    render.start();
    t.nowMs += 300;
    EXPECT_EQ(render.time(), 300 * Ms);
    render.pause();
    t.nowMs += 1000;
    EXPECT_EQ(render.time(), 300 * Ms);
    render.start();
    t.nowMs += 20;
    EXPECT_EQ(render.time(), 320 * Ms);
    // The thread runs and the clock runs, yet no buffer is taken from the mixer.
    EXPECT_FALSE(source.takenEvent()->wait(150));
    EXPECT_EQ(source.taken(), 0);
    render.shutdown();
}

TEST(AudioRender, DeviceWithoutIdOrUnknownSinkFails)
{
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Ok;
    EXPECT_TRUE(FAILED(render.openSession(AudioDevice(), state)));
    EXPECT_EQ(state, audiorender::Init);
}

TEST_F(AudioRenderWithServer, OpenChoosesFloatAtTheSinkRateAndLeavesABreadcrumb)
{
    RecordingStates states;
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    EXPECT_TRUE(FAILED(render.openSession(AudioDevice(QStringLiteral("kv_no_such_sink")), state)));
    EXPECT_EQ(state, audiorender::SinkCreateError);
    EXPECT_TRUE(states.calls.isEmpty());

    ASSERT_EQ(render.openSession(AudioDevice(kvtest::PrivatePulseServer::sinkName()), state), S_OK);
    EXPECT_EQ(state, audiorender::Ok);
    EXPECT_EQ(render.deviceId(), kvtest::PrivatePulseServer::sinkName());
    EXPECT_EQ(states.calls,
              QStringList({QStringLiteral("set audiorender apply_settings"), QStringLiteral("remove audiorender")}));
    const audioformat format = render.format();
    EXPECT_EQ(format.sampleType, audioformat::FloatSamples);
    EXPECT_EQ(format.bitsPerSample, 32);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.channelLayout, 3);
    EXPECT_EQ(format.blockAlign, 8);
    // The daemon's sinks run at its default rate unless told otherwise.
    EXPECT_EQ(format.sampleRate, 44100);
    EXPECT_FALSE(render.isPlaying());
}

TEST_F(AudioRenderWithServer, StartPauseStartContinuesAndRestampsFromZero)
{
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render.openSession(AudioDevice(kvtest::PrivatePulseServer::sinkName()), state), S_OK);
    source.setFormat(render.format());
    render.startThread();
    render.setTime(2000 * Ms);
    render.start();
    ASSERT_TRUE(waitForBuffers(source, 12));
    EXPECT_EQ(source.handedOut().at(0)->sampleTime(), 0);
    EXPECT_GT(source.handedOut().at(1)->sampleTime(), 0);
    // Waits until the sink has played something: the clock moves only with what is heard.
    while (render.time() == 2000 * Ms)
        ASSERT_TRUE(source.takenEvent()->wait(kvtest::SoundEventWaitMs));
    render.pause();
    const qint64 paused = render.time();
    EXPECT_GT(paused, 2000 * Ms);
    EXPECT_FALSE(render.isRunning());
    const int takenWhilePlaying = source.taken();

    render.start();
    // The renderer stamps a buffer before it takes the next one.
    ASSERT_TRUE(waitForBuffers(source, takenWhilePlaying + 2));
    EXPECT_EQ(source.handedOut().at(takenWhilePlaying)->sampleTime(), 0);
    EXPECT_GE(render.time(), paused);
    render.shutdown();
}

// The mix as the player drives it around a hold: between the renderer's pause and its start the
// mixer is restarted at the clock (its queue emptied, its position moved), so every buffer belongs to
// one restart, and the renderer must play each restart's buffers from its start on.
class RestartedMix : public IAudioBufferSource
{
public:
    explicit RestartedMix(kvtest::ToneSource &tone)
        : m_tone(tone)
    {
    }
    bool takeBuffer(audiosamplePtr &sample) override
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        if (!m_tone.takeBuffer(sample))
            return false;
        m_taken.push_back({m_restart, sample});
        return true;
    }
    void restart()
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        ++m_restart;
    }
    struct Taken
    {
        int restart;
        audiosamplePtr sample;
    };
    std::vector<Taken> taken() const
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        return m_taken;
    }

private:
    kvtest::ToneSource &m_tone;
    mutable std::mutex m_mutex;
    int m_restart = 0;
    std::vector<Taken> m_taken;
};

// Pauses and starts in quick succession, some right after a start and some after a few buffers, the
// mix restarted in between as the player does. A buffer the renderer takes after the pause and
// writes into the corked stream is dropped by the start's flush: the sound then runs one buffer ahead
// of the clock. So each restart's buffers must be stamped with the time of the buffers of that
// restart before them, from 0 (a lost one shows as a first stamp past 0), and nothing may be taken
// between the pause and the start.
TEST_F(AudioRenderWithServer, PauseAndStartStormsLoseNoBufferOfTheRestartedMix)
{
    kvtest::ToneSource tone;
    RestartedMix mix(tone);
    audiorender render(&mix);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render.openSession(AudioDevice(kvtest::PrivatePulseServer::sinkName()), state), S_OK);
    const audioformat format = render.format();
    tone.setFormat(format);
    render.startThread();

    constexpr unsigned Seed = 5661;
    std::mt19937 random(Seed);
    SCOPED_TRACE(testing::Message() << "seed " << Seed);
    constexpr int Cycles = 300;
    int takenWhilePaused = 0;
    mix.restart();
    render.start();
    for (int cycle = 0; cycle < Cycles; ++cycle) {
        const int waitFor = int(random() % 3); // buffers of this restart before the pause
        const int target = tone.taken() + waitFor;
        while (tone.taken() < target)
            ASSERT_TRUE(tone.takenEvent()->wait(kvtest::SoundEventWaitMs));
        render.pause();
        mix.restart();
        const int before = tone.taken();
        if (random() % 2)
            std::this_thread::yield();
        takenWhilePaused += tone.taken() - before;
        render.start();
    }
    while (tone.taken() < 2)
        ASSERT_TRUE(tone.takenEvent()->wait(kvtest::SoundEventWaitMs));
    render.pause();
    render.shutdown();

    EXPECT_EQ(takenWhilePaused, 0);
    // Stamps in ticks from the frames of the same restart before each buffer, at the sink's rate; the
    // renderer counts whole ticks per buffer, so a stamp may fall short by a tick a buffer.
    const qint64 ticksPerBuffer = qint64(kvtest::ToneSource::FramesPerBuffer) * 10000000 / format.sampleRate;
    int restart = -1;
    qint64 index = 0;
    int lost = 0;
    for (const RestartedMix::Taken &taken : mix.taken()) {
        index = taken.restart == restart ? index + 1 : 0;
        restart = taken.restart;
        const qint64 expected = index * qint64(kvtest::ToneSource::FramesPerBuffer) * 10000000 / format.sampleRate;
        const qint64 stamp = taken.sample->sampleTime();
        if (stamp < expected - index || stamp > expected) {
            ++lost;
            ADD_FAILURE() << "restart " << restart << ", buffer " << index << ": stamped " << stamp << ", " << expected
                          << " expected (" << ticksPerBuffer << " a buffer)";
            if (lost > 5)
                break;
        }
    }
    EXPECT_GE(mix.taken().size(), size_t(Cycles));
}

// parec listens to the sink's monitor while the renderer plays: what the server heard, frame by
// frame, against what the clock says.
TEST_F(AudioRenderWithServer, PlaysTheMixAndTheClockFollowsWhatIsHeard)
{
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render.openSession(AudioDevice(kvtest::PrivatePulseServer::sinkName()), state), S_OK);
    const audioformat format = render.format();
    source.setFormat(format);

    QProcess parec;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), m_server.serverAddress());
    parec.setProcessEnvironment(environment);
    parec.start(QStringLiteral("parec"),
                {QStringLiteral("-d"), kvtest::PrivatePulseServer::sinkName() + QStringLiteral(".monitor"),
                 QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(format.sampleRate),
                 QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=5"), QStringLiteral("--raw")});
    ASSERT_TRUE(parec.waitForStarted(kvtest::SoundEventWaitMs));
    // The monitor delivers silence as soon as parec records; playing starts after that.
    ASSERT_TRUE(parec.waitForReadyRead(kvtest::SoundEventWaitMs));

    QByteArray recorded = parec.readAllStandardOutput();
    qint64 onsetFrame = -1;
    qint64 scanned = recorded.size() / 8;
    qint64 zeroRun = 0;
    qint64 heardFrames = 0;
    // Clock minus heard time at each delivery of parec's recording.
    std::vector<double> clockAheadMs;
    double sumSquares = 0;
    const qint64 wantedFrames = format.sampleRate * 6 / 10; // 600 ms heard
    render.startThread();
    render.start();
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&parec, &QProcess::readyReadStandardOutput, &loop, [&] {
        recorded += parec.readAllStandardOutput();
        const qint64 clockMs = render.time() / Ms;
        const auto *samples = reinterpret_cast<const float *>(recorded.constData());
        const qint64 frames = recorded.size() / 8;
        // Heard: the frames of the tone. A gap of exact zeros (a starved stream, when the machine is
        // busy) stops the clock as it stops the sound, so it counts for neither.
        for (; scanned < frames; ++scanned) {
            if (samples[2 * scanned] == 0.0f) {
                ++zeroRun;
                continue;
            }
            if (onsetFrame < 0) {
                onsetFrame = scanned;
                zeroRun = 0;
            }
            heardFrames += zeroRun < 32 ? zeroRun + 1 : 1;
            sumSquares += double(samples[2 * scanned]) * samples[2 * scanned];
            zeroRun = 0;
        }
        if (onsetFrame < 0)
            return;
        const double heardMs = double(heardFrames) * 1000.0 / format.sampleRate;
        clockAheadMs.push_back(double(clockMs) - heardMs);
        if (heardFrames >= wantedFrames)
            loop.quit();
    });
    guard.start(kvtest::SoundEventWaitMs);
    loop.exec();
    parec.kill();
    parec.waitForFinished();
    render.shutdown();

    ASSERT_GE(onsetFrame, 0) << "nothing was heard on the monitor";
    ASSERT_GE(heardFrames, wantedFrames) << "less than 600 ms was heard";
    // A sine at half scale: RMS 0.5 / sqrt(2).
    EXPECT_NEAR(std::sqrt(sumSquares / heardFrames), kvtest::ToneSource::Amplitude / std::sqrt(2.0), 0.01);
    // Everything parec delivered was heard before the clock was read, so the clock may never be
    // behind it. It may look ahead of it by however late parec's delivery came, which grows with the
    // machine's load: the typical delivery is held to the tolerance, not the latest one.
    EXPECT_GT(*std::min_element(clockAheadMs.begin(), clockAheadMs.end()), -40.0);
    std::nth_element(clockAheadMs.begin(), clockAheadMs.begin() + clockAheadMs.size() / 2, clockAheadMs.end());
    EXPECT_LT(clockAheadMs[clockAheadMs.size() / 2], 40.0);
}

TEST_F(AudioRenderWithServer, ServerGoneReportsPositionAndPlayingStateOnce)
{
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render.openSession(AudioDevice(kvtest::PrivatePulseServer::sinkName()), state), S_OK);
    source.setFormat(render.format());
    kvtest::QueuedSpy lost(&render, &audiorender::sessionDisconnected);
    render.startThread();
    render.setTime(500 * Ms);
    render.start();
    while (render.time() == 500 * Ms)
        ASSERT_TRUE(source.takenEvent()->wait(kvtest::SoundEventWaitMs));
    const qint64 before = render.time();

    m_server.kill();
    ASSERT_TRUE(lost.waitForCount(1));
    const QList<QVariant> report = lost.takeFirst();
    EXPECT_GE(report.at(0).toLongLong(), before);
    EXPECT_LT(report.at(0).toLongLong(), before + 500 * Ms);
    EXPECT_TRUE(report.at(1).toBool());
    EXPECT_EQ(report.at(2).toInt(), 1); // the server shut down
    EXPECT_FALSE(render.isRunning());
    EXPECT_TRUE(render.deviceId().isEmpty());
    EXPECT_EQ(render.time(), report.at(0).toLongLong());
    EXPECT_FALSE(lost.waitForCount(1, 100));
    render.shutdown();
}

TEST_F(AudioRenderWithServer, SinkRemovedReportsTheDeviceLost)
{
    const QByteArray module = m_server
                                  .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=kv_removable")})
                                  .trimmed();
    ASSERT_FALSE(module.isEmpty());
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render.openSession(AudioDevice(QStringLiteral("kv_removable")), state), S_OK);
    kvtest::QueuedSpy lost(&render, &audiorender::sessionDisconnected);
    render.startThread();
    ASSERT_FALSE(m_server.pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}).isNull());
    ASSERT_TRUE(lost.waitForCount(1));
    EXPECT_FALSE(lost.first().at(1).toBool()); // it was paused
    EXPECT_EQ(lost.first().at(2).toInt(), 0);  // the device went away
}

} // namespace

namespace {

// Sets an event when a message that holds `text` is logged, from whichever thread logs it.
class LogWatch
{
public:
    explicit LogWatch(const char *text)
    {
        s_text = text;
        s_seen = WinEvent::create(WinEvent::Reset::Manual);
        m_previous = qInstallMessageHandler(&LogWatch::handle);
    }
    ~LogWatch() { qInstallMessageHandler(m_previous); }
    bool waitSeen(int timeoutMs) const { return s_seen->wait(timeoutMs); }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.contains(QLatin1String(s_text)))
            s_seen->set();
    }
    static inline const char *s_text = nullptr;
    static inline std::shared_ptr<WinEvent> s_seen;
    QtMessageHandler m_previous = nullptr;
};

// The render thread works on the renderer's own members. Held up past the stop's time-out (here
// inside a direct receiver of the loss report, which runs on that thread), the renderer says so and
// its destructor waits for the thread instead of freeing what it still uses.
TEST_F(AudioRenderWithServer, DestructionWaitsForARenderThreadThatOutlastsTheStop)
{
    const QByteArray module = m_server
                                  .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                          QStringLiteral("sink_name=kv_held")})
                                  .trimmed();
    ASSERT_FALSE(module.isEmpty());
    kvtest::ToneSource source;
    auto *render = new audiorender(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    ASSERT_EQ(render->openSession(AudioDevice(QStringLiteral("kv_held")), state), S_OK);
    auto inReceiver = WinEvent::create(WinEvent::Reset::Manual);
    auto release = WinEvent::create(WinEvent::Reset::Manual);
    QObject::connect(
        render, &audiorender::sessionDisconnected, render,
        [=] {
            inReceiver->set();
            release->wait(kvtest::SoundEventWaitMs);
        },
        Qt::DirectConnection);
    render->startThread();
    ASSERT_FALSE(m_server.pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}).isNull());
    ASSERT_TRUE(inReceiver->wait(kvtest::SoundEventWaitMs));

    LogWatch timedOut("the render thread did not stop");
    std::atomic<bool> destroyed{false};
    std::atomic<bool> aliveAfterTheTimeOut{false};
    std::thread releaser([&] {
        aliveAfterTheTimeOut = timedOut.waitSeen(kvtest::SoundEventWaitMs) && !destroyed;
        release->set();
    });
    delete render;
    destroyed = true;
    releaser.join();
    EXPECT_TRUE(aliveAfterTheTimeOut);
}

} // namespace
