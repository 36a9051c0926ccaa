// The audio renderer on a PulseAudio daemon of the benchmark's own with three null sinks (mono at
// 22050 Hz, stereo and 5.1 at 48000 Hz), beside pacat, the server's own command-line player:
//
// - StartToHeard: from audiorender::start to the first sample of the tone on the sink's monitor
//   (a record stream of 5 ms fragments listens; the figure includes up to one fragment). Beside it
//   PacatStartToHeard: from starting `pacat` on a file of the same tone to its first sample heard,
//   process start-up included, which is what a user starting a player waits for.
// - CpuPerSecond: CPU time of the whole process per second of playback of generated buffers, and
//   PacatCpuPerSecond: pacat's CPU time per second playing the same samples from a file.
#include "engine/audio/audiorender.h"
#include "engine/audio/iaudiobuffersource.h"
#include "engine/winevent.h"
#include "platform/audio/pulseconnection.h"
#include "platform/audio/pulserecordstream.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// One null sink of the private server. The daemon is started with a sink for each entry, and a
// benchmark takes its entry by index, then uses the name to open a session, a monitor or pacat on
// that sink. Channels and rate also shape the samples written for pacat.
struct SinkShape
{
    const char *name;
    int channels;
    int rate;
};

// The benchmarks' argument indexes this table, so the ranges registered at the end must grow with
// it.
constexpr SinkShape Shapes[] = {
    {"kv_bench_1x22050", 1, 22050}, {"kv_bench_2x48000", 2, 48000}, {"kv_bench_6x48000", 6, 48000}};

// The benchmark's own server, so that nothing is played on a real user's speakers.
struct Server
{
    // Declared before the daemon, so it is destroyed after it: the directory with the socket goes
    // only once the process has ended.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/kvbench-XXXXXX")};
    QProcess daemon;
    QString address;
    bool ok = false;

    // Starts the daemon and blocks until its socket file exists; ok stays false if that does not
    // happen, and the benchmarks then skip.
    Server()
    {
        const QString socket = folder.path() + QStringLiteral("/native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Separate runtime and state directories keep this daemon apart from one the user already
        // runs.
        environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder.path() + QStringLiteral("/run"));
        environment.insert(QStringLiteral("PULSE_STATE_PATH"), folder.path() + QStringLiteral("/state"));
        daemon.setProcessEnvironment(environment);
        // With -n the default start-up script is not read, so only the modules named by -L are
        // loaded. Staying in the foreground keeps the daemon a direct child that kill() reaches,
        // and the idle time of -1 keeps it up between benchmarks, when no client is connected.
        QStringList arguments{"-n",
                              "--daemonize=no",
                              "--exit-idle-time=-1",
                              "--use-pid-file=no",
                              "-L",
                              "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
        for (const SinkShape &shape : Shapes)
            arguments << "-L"
                      << QStringLiteral("module-null-sink sink_name=%1 rate=%2 channels=%3")
                             .arg(QLatin1String(shape.name))
                             .arg(shape.rate)
                             .arg(shape.channels);
        daemon.start(QStringLiteral("pulseaudio"), arguments);
        QElapsedTimer timer;
        timer.start();
        // Ends early when the program cannot be started, since waitForStarted then returns false;
        // otherwise it polls for the socket for up to 10 s.
        while (daemon.waitForStarted(100) && !QFileInfo(socket).exists() && timer.elapsed() < 10000)
            QThread::msleep(10);
        address = QStringLiteral("unix:") + socket;
        // Client code in this process and the pacat children, which inherit the environment, find
        // the server through this variable. Each benchmark therefore calls server() before it
        // connects or starts pacat.
        qputenv("PULSE_SERVER", address.toUtf8());
        ok = QFileInfo(socket).exists();
        QThread::msleep(300); // the sinks come up just after the socket
    }
    ~Server()
    {
        daemon.kill();
        daemon.waitForFinished();
    }
};

// Built on the first call and shared by the benchmarks, so the daemon's start-up is paid once and
// outside their timed sections.
Server &server()
{
    static Server instance;
    return instance;
}

// A sine at half scale, 1024-frame buffers made on demand.
class Tone : public IAudioBufferSource
{
public:
    explicit Tone(const audioformat &format)
        : m_format(format)
    {
    }
    // Never runs dry: each call returns true with a full buffer. For stereo that is 1024 * 2 * 4 =
    // 8192 bytes, about 21 ms at 48000 Hz. The frame counter runs on across calls, so the sine has
    // no jump where two buffers meet.
    bool takeBuffer(audiosamplePtr &sample) override
    {
        const int channels = m_format.channels;
        sample = audiosample::create(0, 0, size_t(1024) * channels * sizeof(float));
        auto *out = reinterpret_cast<float *>(sample->data());
        for (int i = 0; i < 1024; ++i, ++m_frame) {
            const float value = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(m_frame) / m_format.sampleRate));
            for (int c = 0; c < channels; ++c)
                out[i * channels + c] = value;
        }
        sample->setLength(sample->capacity());
        return true;
    }

private:
    audioformat m_format;
    qint64 m_frame = 0;
};

// Listens to a sink's monitor: the first sound after being armed, and silence after it.
class Monitor
{
public:
    explicit Monitor(const QString &sink)
    {
        // The chain stops at the first failure and leaves ok false. PulseAudio names the source
        // that carries a sink's output after the sink, with ".monitor" added.
        ok = connection.connect() && stream.open(sink + QStringLiteral(".monitor"), 5) && stream.setCorked(false);
        const int channels = stream.sampleSpec().channels;
        stream.setDataHandler([this, channels](const void *data, size_t bytes) {
            const auto *samples = static_cast<const qint16 *>(data);
            const size_t count = bytes / 2;
            bool sound = false;
            // A null pointer skips the scan, so such a fragment counts as silence.
            for (size_t i = 0; data && i < count && !sound; ++i)
                sound = samples[i] != 0;
            if (sound) {
                silentFrames = 0;
                // The exchange lets only the first sound after arm() set the event; later
                // fragments of the same tone find it disarmed.
                if (armed.exchange(false))
                    heard->set();
            } else if ((silentFrames += qint64(count / size_t(channels))) > 4410) {
                // Silence must last more than 4410 frames in a row, about 92 ms at 48000 Hz or 200
                // ms at 22050 Hz. In fragments of 240 frames the 19th passes the limit, with 4560.
                quiet->set();
            }
        });
    }
    // Waits for the monitor to fall silent, then arms it for the next sound.
    bool arm()
    {
        // Clearing the event first makes the wait depend on a fragment that arrives from now on.
        // If the sink has long been silent, the next fragment sets it again at once.
        quiet->reset();
        if (!quiet->wait(5000))
            return false;
        // Cleared before arming: the other way round, a sound arriving in between would be wiped
        // out.
        heard->reset();
        armed = true;
        return true;
    }

    // Must stay above the stream, which is built on it and has to be destroyed first.
    PulseConnection connection;
    PulseRecordStream stream{connection};
    // Manual reset keeps the event set until arm() clears it, so a sound that comes before the
    // benchmark starts waiting is not lost.
    std::shared_ptr<WinEvent> heard = WinEvent::create(WinEvent::Reset::Manual);
    std::shared_ptr<WinEvent> quiet = WinEvent::create(WinEvent::Reset::Manual);
    std::atomic<bool> armed{false};
    std::atomic<qint64> silentFrames{0};
    bool ok = false;
};

// Counts all threads of this process, so the renderer's own threads and the tone generation are
// included.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Covers only children that have ended and been waited for. A caller must wait for its pacat
// before the second reading; the running daemon adds nothing.
double childrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The tone as raw float samples for pacat.
QString toneFile(const SinkShape &shape, double seconds)
{
    // The files are kept until the program exits, and the name holds both sink and length, so each
    // combination is written once.
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("%1-%2.raw").arg(QLatin1String(shape.name)).arg(seconds));
    if (QFileInfo::exists(path))
        return path;
    audioformat format = audioformat::floatFormat(shape.channels, 0, shape.rate);
    Tone tone(format);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // Rounded up to whole buffers: 0.5 s at 22050 Hz is 10.77 buffers, so 11 are written, about
    // 0.51 s.
    const qint64 buffers = qint64(std::ceil(seconds * shape.rate / 1024));
    for (qint64 i = 0; i < buffers; ++i) {
        audiosamplePtr sample;
        tone.takeBuffer(sample);
        file.write(reinterpret_cast<const char *>(sample->data()), qint64(sample->length()));
    }
    return path;
}

// The file has no header, so format, rate and channels given here must match what toneFile()
// wrote.
QStringList pacatArguments(const SinkShape &shape, const QString &file)
{
    return {QStringLiteral("--playback"),
            QStringLiteral("-d"),
            QLatin1String(shape.name),
            QStringLiteral("--format=float32le"),
            QStringLiteral("--rate=%1").arg(shape.rate),
            QStringLiteral("--channels=%1").arg(shape.channels),
            QStringLiteral("--latency-msec=85"),
            QStringLiteral("--raw"),
            file};
}

void StartToHeard(benchmark::State &state)
{
    const SinkShape &shape = Shapes[state.range(0)];
    if (!server().ok)
        return state.SkipWithError("no PulseAudio daemon");
    Monitor monitor(QLatin1String(shape.name));
    // This session serves only to learn the format the renderer settles on, because the tone must
    // be built in that format before the playing renderer can take it as its source.
    audiorender probe(nullptr);
    audiorender::DeviceInitState init = audiorender::Init;
    if (!monitor.ok || probe.openSession(AudioDevice(QLatin1String(shape.name)), init) != S_OK)
        return state.SkipWithError("no session");
    Tone tone(probe.format());
    probe.shutdown();
    audiorender playing(&tone);
    playing.openSession(AudioDevice(QLatin1String(shape.name)), init);
    playing.startThread();
    for (auto _ : state) {
        // Also waits out what the previous round left sounding, so its tail is not taken for the
        // new start.
        if (!monitor.arm())
            return state.SkipWithError("the monitor never fell silent");
        const auto begin = std::chrono::steady_clock::now();
        playing.start();
        if (!monitor.heard->wait(5000))
            return state.SkipWithError("nothing heard");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        // Only pauses: the session and thread stay open, so later rounds time a start on a
        // prepared renderer.
        playing.pause();
    }
    playing.shutdown();
}

void PacatStartToHeard(benchmark::State &state)
{
    const SinkShape &shape = Shapes[state.range(0)];
    if (!server().ok)
        return state.SkipWithError("no PulseAudio daemon");
    Monitor monitor(QLatin1String(shape.name));
    // Written before the loop, so the time to make the file stays out of the figure.
    const QString file = toneFile(shape, 0.5);
    for (auto _ : state) {
        if (!monitor.arm())
            return state.SkipWithError("the monitor never fell silent");
        QProcess pacat;
        const auto begin = std::chrono::steady_clock::now();
        pacat.start(QStringLiteral("pacat"), pacatArguments(shape, file));
        if (!monitor.heard->wait(5000))
            return state.SkipWithError("nothing heard");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        // Lets the half-second tone play out, so that the next arm() can find silence.
        pacat.waitForFinished();
    }
}

constexpr double PlaySeconds = 2.0;

void CpuPerSecond(benchmark::State &state)
{
    const SinkShape &shape = Shapes[state.range(0)];
    if (!server().ok)
        return state.SkipWithError("no PulseAudio daemon");
    audiorender probe(nullptr);
    audiorender::DeviceInitState init = audiorender::Init;
    if (probe.openSession(AudioDevice(QLatin1String(shape.name)), init) != S_OK)
        return state.SkipWithError("no session");
    Tone tone(probe.format());
    probe.shutdown();
    double cpuPerSecond = 0;
    for (auto _ : state) {
        audiorender render(&tone);
        render.openSession(AudioDevice(QLatin1String(shape.name)), init);
        render.startThread();
        // Read after the session is open and the thread runs, and again before shutdown, so set-up
        // and teardown are left out.
        const double cpuBefore = processCpuSeconds();
        render.start();
        QThread::msleep(int(PlaySeconds * 1000));
        render.pause();
        cpuPerSecond = (processCpuSeconds() - cpuBefore) / PlaySeconds;
        // The reported time is processor time, not wall time: 0.04 s used over 2 s of play gives
        // 0.02 s, shown as 20 in cpu_ms_per_s.
        state.SetIterationTime(cpuPerSecond);
        render.shutdown();
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecond * 1000;
}

void PacatCpuPerSecond(benchmark::State &state)
{
    const SinkShape &shape = Shapes[state.range(0)];
    if (!server().ok)
        return state.SkipWithError("no PulseAudio daemon");
    const QString file = toneFile(shape, PlaySeconds);
    double cpuPerSecond = 0;
    for (auto _ : state) {
        const double before = childrenCpuSeconds();
        QProcess pacat;
        pacat.start(QStringLiteral("pacat"), pacatArguments(shape, file));
        // Needed before the second reading, as the child's time is added only once it has been
        // reaped. Process start-up and exit are part of this figure.
        pacat.waitForFinished(-1);
        cpuPerSecond = (childrenCpuSeconds() - before) / PlaySeconds;
        state.SetIterationTime(cpuPerSecond);
    }
    state.counters["cpu_ms_per_s"] = cpuPerSecond * 1000;
}

// The range 0 to 2 picks the entries of Shapes. Iteration counts are fixed, so the library does
// not repeat the slow rounds to reach its minimum time.
BENCHMARK(StartToHeard)->DenseRange(0, 2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PacatStartToHeard)->DenseRange(0, 2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CpuPerSecond)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(PacatCpuPerSecond)->DenseRange(0, 2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
