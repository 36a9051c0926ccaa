// Playback of a 30 s document at the "Normal" preview quality (960x540, a frame every 333333
// ticks) as the preview player runs it: a render context in play mode, the media processor with its
// frame-cache thread and a queue of 30 frames, and a clock that runs at real time, started by the
// frame-cache thread once the queue is two-thirds full. The benchmark's thread stands for the
// player's painter: it presents by the clock 60 times a second, as a display refreshes.
//
// The document is the reference edit (../shared/perf/make_media.sh: 1080p30 H.264 clips) laid end
// to end with a dissolve at every overlap, a black-and-white filter over the first clip and a title
// over its first 4 s, repeated to 30 s: a storyboard project as the storyboard makes it (every scene
// on the main track), which ends with its last scene, so the whole 30 s (901 frames) play.
//
//   Playback/realTime  longestGapMs: the longest wall time between two changes of the presented
//                      frame (33.3 ms when every frame is shown in time); starved: presents that
//                      found the queue empty; shown: frames presented; late: frames skipped.
//   Playback/split     the same with a composer that times its steps: per frame, in milliseconds,
//                      the wait for decoded frames, the composition and the read-back.
//   Both runs also say what the frame-cache thread was doing whenever a present found the queue
//   empty (starvedPreparing: opening readers and posting decode requests, starvedWaiting: waiting
//   for decoded frames, starvedComposing, starvedIdle: waiting on its events) and how often the
//   clock was paused for a refill (clockPauses). KV_PLAYBACK_TRACE=1 prints, per run, every start
//   and pause of the clock (queue depth, smoothed depth, whether a starved present or the low fill
//   held it, and per frame composed since the line before: prepare, look-ahead, wait for decoded
//   frames, compose, with the slowest step), every starved present (document time, queue depth
//   before it, the smoothed depth, the thread's phase and for how long), and every step of the
//   thread slower than a frame (a composition that is the first with a clip or compiled shaders
//   says so).
//   Peer/ffmpeg        the ffmpeg program decoding, dissolving, filtering and titling the same 30 s
//                      at 960x540 into the null muxer as fast as it can: fps, and the headroom over
//                      real time (x_realTime).
//
// Thread counts are per process: bench/playback.sh runs this under taskset on 2 and on 8 cores,
// with llvmpipe's threads (LP_NUM_THREADS) to match.
#include "bench/support/phasecomposer.h"
#include "bench/support/referenceedit.h"
#include "bench/support/timingcomposer.h"
#include "engine/audio/clock.h"
#include "engine/compose/rendercontext.h"
#include "engine/contextcomposer.h"
#include "engine/mediaprocessor.h"
#include "render/dxengine.h"
#include "render/shadercache.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr double Seconds = 30.0;
constexpr qint64 Period = 333333;
constexpr int QueueLimit = 30;
const QSize PreviewSize(960, 540);
constexpr int PresentIntervalMs = 16;

QString perfDir()
{
    const QString dir = qEnvironmentVariable("KV_PERF_DIR");
    return dir.isEmpty() ? QStringLiteral(KV_SOURCE_DIR "/../shared/perf") : dir;
}

QString mediaDir()
{
    const QString dir = qEnvironmentVariable("TMPDIR");
    return (dir.isEmpty() ? QStringLiteral("/tmp") : dir) + "/kv-perf/media";
}

bool mediaReady()
{
    static const bool ready = [] {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start("bash", {perfDir() + "/make_media.sh", mediaDir()});
        return script.waitForFinished(-1) && script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }();
    return ready;
}

// The elapsed-time clock shared by the frame-cache thread (start, pause, setTime) and the painter
// (time): the audio renderer guards its clock the same way.
// It also keeps a line for every start and pause: the queue depth at that moment, who held the
// clock (the painter finding the queue empty, or the frame-cache thread seeing the smoothed fill
// drop below a quarter) and where the thread's time went since the previous line.
class LockedClock : public tavmedia::Clock
{
public:
    struct Watch
    {
        std::function<int()> queued;
        std::function<int()> depth;
        std::function<QString()> window;
    };

    // The painter's thread: a pause from it is a present that found the queue empty.
    void watch(const Watch &watch)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_watch = watch;
        m_painter = std::this_thread::get_id();
        m_wall.start();
    }
    void pause() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (Clock::isRunning()) {
            m_pauses += m_ended ? 0 : 1;
            note(m_ended                                   ? "pause (end of the run)"
                 : std::this_thread::get_id() == m_painter ? "pause (starved present)"
                                                           : "pause (low fill)");
        }
        Clock::pause();
    }
    void start() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!Clock::isRunning())
            note("start");
        Clock::start();
    }
    void markEnd()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
    }
    // Holds that the playback caused; the end of the run is not one.
    int pauses() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pauses;
    }
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    qint64 time() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return Clock::time();
    }
    void setTime(qint64 timeTicks) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Clock::setTime(timeTicks);
    }
    bool isRunning() const override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return Clock::isRunning();
    }

private:
    void note(const char *what)
    {
        if (!m_watch.queued)
            return;
        m_events << QStringLiteral("  clock %1 at %2 s, %3 queued, depth %4 % (wall %5 s)\n    since the last line: %6")
                        .arg(QLatin1String(what))
                        .arg(double(Clock::time()) / 1e7, 0, 'f', 3)
                        .arg(m_watch.queued())
                        .arg(m_watch.depth())
                        .arg(double(m_wall.nsecsElapsed()) / 1e9, 0, 'f', 3)
                        .arg(m_watch.window());
    }

    mutable std::mutex m_lock;
    Watch m_watch;
    std::thread::id m_painter;
    QElapsedTimer m_wall;
    int m_pauses = 0;
    bool m_ended = false;
    QStringList m_events;
};

struct PlaybackFigures
{
    double longestGapMs = 0.0;
    int starved = 0;
    int shown = 0;
    int late = 0;
    double wallSeconds = 0.0;
    std::array<int, kvbench::PhaseComposer::PhaseCount> starvedIn{};
    QStringList starvedLines;
};

bool tracing()
{
    return qEnvironmentVariableIntValue("KV_PLAYBACK_TRACE") != 0;
}

// Plays the document from 0 to its end through the processor, presenting by the clock like the
// painter; the first presented frame starts the gap measurement.
PlaybackFigures play(mediaprocessor &processor, const std::shared_ptr<LockedClock> &clock,
                     const kvbench::PhaseComposer &phases, double seconds)
{
    PlaybackFigures figures;
    processor.setCurrentPosition(0);
    processor.play();
    const qint64 end = qint64(seconds * 10000000) - Period;
    QElapsedTimer wall;
    wall.start();
    qint64 lastPosition = mediaprocessor::DefaultFramePeriod * -10;
    qint64 lastChangeNs = -1;
    // Bounded: three times the document's length, whatever happens.
    while (wall.elapsed() < qint64(seconds * 3000)) {
        QThread::msleep(PresentIntervalMs);
        const int queuedBefore = processor.queuedFrames();
        const int starvedBefore = processor.starvedPresents();
        processor.presentByClock();
        if (processor.starvedPresents() != starvedBefore) {
            const kvbench::PhaseComposer::Snapshot thread = phases.snapshot();
            ++figures.starvedIn[thread.phase];
            figures.starvedLines << QStringLiteral("  starved at %1 s (wall %2 s): %3 queued before, depth %4 %, "
                                                   "thread %5 for %6 ms at %7 s")
                                        .arg(double(clock->time()) / 1e7, 0, 'f', 3)
                                        .arg(double(wall.nsecsElapsed()) / 1e9, 0, 'f', 3)
                                        .arg(queuedBefore)
                                        .arg(processor.cacheDepth())
                                        .arg(QLatin1String(kvbench::PhaseComposer::phaseName(thread.phase)))
                                        .arg(thread.msInPhase, 0, 'f', 1)
                                        .arg(thread.position, 0, 'f', 3);
        }
        const qint64 position = processor.presentedPosition();
        if (position == lastPosition || position < 0)
            continue;
        const qint64 nowNs = wall.nsecsElapsed();
        if (lastChangeNs >= 0) {
            figures.longestGapMs = std::max(figures.longestGapMs, double(nowNs - lastChangeNs) / 1e6);
            figures.late += int(std::max<qint64>(0, (position - lastPosition) / Period - 1));
        }
        ++figures.shown;
        lastChangeNs = nowNs;
        lastPosition = position;
        if (position >= end)
            break;
    }
    figures.starved = processor.starvedPresents();
    figures.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    clock->markEnd();
    processor.pause();
    return figures;
}

void report(benchmark::State &state, const PlaybackFigures &figures)
{
    state.SetIterationTime(figures.wallSeconds);
    state.counters["longestGapMs"] = figures.longestGapMs;
    state.counters["starved"] = figures.starved;
    state.counters["shown"] = figures.shown;
    state.counters["late"] = figures.late;
    state.counters["threads"] = QThread::idealThreadCount();
    state.counters["starvedPreparing"] = figures.starvedIn[kvbench::PhaseComposer::Preparing];
    state.counters["starvedWaiting"] = figures.starvedIn[kvbench::PhaseComposer::WaitingForFrames];
    state.counters["starvedComposing"] = figures.starvedIn[kvbench::PhaseComposer::Composing];
    state.counters["starvedIdle"] = figures.starvedIn[kvbench::PhaseComposer::Idle];
}

void printTrace(const char *run, const PlaybackFigures &figures, const LockedClock &clock,
                const kvbench::PhaseComposer &phases)
{
    if (!tracing())
        return;
    std::fprintf(stderr, "== %s\n", run);
    for (const QStringList &lines : {clock.events(), figures.starvedLines, phases.slowSteps()}) {
        for (const QString &line : lines)
            std::fprintf(stderr, "%s\n", qPrintable(line));
    }
}

void playback(benchmark::State &state, bool split)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    rendercontext::registerTextFonts();
    kvbench::ReferenceEdit::Options options;
    options.music = true;
    options.filterAndTitle = true;
    options.seconds = Seconds;
    options.storyboard = true;
    kvbench::ReferenceEdit edit(mediaDir(), options);
    if (!edit.isValid())
        return state.SkipWithError("the document could not be built");
    for (auto _ : state) {
        auto context = std::make_shared<rendercontext>();
        if (FAILED(context->init(PreviewSize, rendercontext::Play)))
            return state.SkipWithError("no render context");
        auto clock = std::make_shared<LockedClock>();
        mediaprocessor processor(nullptr, mediaprocessor::PreviewAudio);
        processor.setClock(clock);
        std::shared_ptr<kvbench::TimingComposer> timing;
        std::shared_ptr<IFrameComposer> inner = std::make_shared<contextcomposer>(context);
        if (split) {
            timing = std::make_shared<kvbench::TimingComposer>(std::make_shared<contextcomposer>(context));
            inner = timing;
        }
        const auto phases = std::make_shared<kvbench::PhaseComposer>(
            inner, [context] { return context->engine() ? context->engine()->shaderCache()->size() : 0; });
        processor.initialize(std::shared_ptr<IFrameComposer>(phases), PreviewSize, QueueLimit, false);
        clock->watch({[&processor] { return processor.queuedFrames(); },
                      [&processor] { return processor.cacheDepth(); }, [phases] { return phases->window(); }});
        processor.setFramePeriod(Period);
        processor.setFrameSize(PreviewSize);
        processor.setDocument(&edit.document());
        const PlaybackFigures figures = play(processor, clock, *phases, edit.seconds());
        processor.shutdown();
        report(state, figures);
        state.counters["clockPauses"] = clock->pauses();
        printTrace(split ? "Playback/split" : "Playback/realTime", figures, *clock, *phases);
        if (timing) {
            const kvbench::TimingComposer::Totals totals = timing->totals();
            const auto perFrame = [&totals](qint64 ns) {
                return totals.frames > 0 ? double(ns) / 1e6 / double(totals.frames) : 0.0;
            };
            state.counters["decodeWait"] = perFrame(totals.decodeWaitNs);
            state.counters["compose"] = perFrame(totals.composeNs);
            state.counters["readBack"] = perFrame(totals.readBackNs);
        }
    }
}

void realTime(benchmark::State &state)
{
    playback(state, false);
}

void splitTimes(benchmark::State &state)
{
    playback(state, true);
}

// The same 30 s through the ffmpeg program at the preview size: the clips' three-way cycle with
// 1 s dissolves, grey and a title over the first clip, into the null muxer.
void peerFfmpeg(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    const QString m = mediaDir();
    const QString graph = QStringLiteral(
        "[0:v]scale=960:540,hue=s=0,drawtext=text='Privet':fontsize=60:fontcolor=white:x=(w-tw)/2:y=(h-th)/2:"
        "enable='lt(t,4)'[a];[1:v]scale=960:540[b];[2:v]scale=960:540[c];[3:v]scale=960:540[d];"
        "[a][b]xfade=transition=fade:duration=1:offset=9[ab];[ab][c]xfade=transition=fade:duration=1:offset=18[abc];"
        "[abc][d]xfade=transition=fade:duration=1:offset=27,trim=duration=30[out]");
    const QStringList arguments{"-v",
                                "error",
                                "-i",
                                m + "/c1.mp4",
                                "-i",
                                m + "/c2.mp4",
                                "-i",
                                m + "/c3.mp4",
                                "-i",
                                m + "/c1.mp4",
                                "-filter_complex",
                                graph,
                                "-map",
                                "[out]",
                                "-f",
                                "null",
                                "-"};
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", arguments);
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
            return state.SkipWithError(ffmpeg.readAllStandardError().constData());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["fps"] = Seconds * 30 / seconds;
        state.counters["x_realTime"] = Seconds / seconds;
    }
}

} // namespace

BENCHMARK(realTime)->Name("Playback/realTime")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(splitTimes)->Name("Playback/split")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(peerFfmpeg)->Name("Peer/ffmpeg")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
