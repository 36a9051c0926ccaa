// What an export costs as its edit grows from 3 to 30 to 300 clips, beside the ffmpeg program:
//   Peer/ffmpegConcat/<clips>  the ffmpeg program joining the same number of one-second cuts of the
//                              reference clips (concat demuxer, x264 veryfast at the same bit rate,
//                              AAC) into an mp4 at the same size: a child process, measured by wait4
//   Ours/clips/<clips>         mediaencoder on the engine's own source: the edit built as a project
//                              of that many 2 s clips of the reference files (cycled), each joined to
//                              the next by a 1 s dissolve, so every second shows one cut, as the
//                              peer's does
//   Ours/clipsLong/3           the same edit of 3 clips, as long as the 300-clip edit (101 s each,
//                              overlapping by a second), from copies of the reference files
//                              looped to 102 s: the export a 300-clip one is held to, at its length
//   Peer/ffmpegCuts/<clips>    the ffmpeg program joining one-second cuts of as many different files
//                              (2 s stream copies of the reference clips, one file a cut) into a
//                              1080p mp4 (concat demuxer, x264 veryfast at our bit rate, AAC)
//   Ours/cuts/<clips>          the same cuts as a project: that many 1 s clips end to end on the main
//                              track, each of its own file, exported at 1080p: a decoder opened for
//                              every clip, as a user's edit of many short shots has it
//   Peer/ffmpegShort, Ours/short  a short export: the first 2 s of one reference clip at 1080p
// bench/exportcuts.sh runs the cut and short pairs in turn, a fresh process each.
// Each reports wall and CPU seconds (user + system, every thread), the peak resident memory of the
// export (ours: the process's peak reset just before it starts, /proc/self/clear_refs), the minor
// page faults per frame, and for ours the seconds until the first frame was written ("start") and
// the ratios to the peer of the same size in this run, and the most video decoders open at once.
// The steady-state faults per frame are the difference between the 300- and the 30-clip run
// divided by the difference of their frames, which leaves the start-up out. Before each export it
// also reports what the process holds then (what the exports before it left, from which its peak is
// taken): anonymous and file-backed resident memory, and what malloc counts as in use. Along the way
// it notes the peak so far and malloc's count at set frames (peakMB_f<n>, heapMB_f<n>) and the most
// malloc counted, looked at once a second of the edit (heapPeakMB): whether a longer export's higher
// peak comes with its clips, with its length, or with memory malloc keeps but nothing uses.
//
// The reference media are made once by make_media.sh in $TMPDIR/kv-perf/media (as bench_export).
#include "bench/support/referenceedit.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/export/mediaencoder.h"
#include "engine/icomponentstates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern "C" {
#include <libavutil/log.h>
}

extern char **environ;

namespace {

const QSize OutputSize(1280, 720);
const QSize FullSize(1920, 1080);
constexpr int FrameRate = 30;
constexpr double ClipSeconds = 2.0;
// Frames written by which the peak so far is noted: just short of the 3-, the 30- and the 300-clip
// export's whole lengths (120, 930 and 9,030 frames) among them.
constexpr std::array<int, 7> PeakMarks{30, 60, 118, 300, 925, 3000, 9000};
// The most clips counted, and the length of the long 3-clip edit that matches that edit's (each clip
// overlaps the next by a second).
constexpr int MostClips = 300;
constexpr double LongClipSeconds = (MostClips * (ClipSeconds - 1.0) + 1.0 + 2.0) / 3.0;
// x264 at quality 1 makes 8.7 Mbit/s at 1080p30; at 720p the same formula gives this.
constexpr int PeerVideoBitRate = 3870000;
constexpr int PeerFullVideoBitRate = 8700000;
// The cut edits: one-second clips, each from a file of its own that is a little longer.
constexpr double CutSeconds = 1.0;
constexpr double CutFileSeconds = 2.0;
constexpr double ShortSeconds = 2.0;

struct Cost
{
    double wallSeconds = -1.0;
    double cpuSeconds = 0.0;
    double peakMegabytes = 0.0;
    double minorFaults = 0.0;
    double frames = 0.0;
};

// The peer's cost at each clip count of this run, for the ratios and the steady-state faults.
QMap<int, Cost> peerCosts;
QMap<int, Cost> ourCosts;
// The long 3-clip export's, when it ran in this process.
Cost longCost;
// The same for the cut edits, by clip count (0: the short export).
QMap<int, Cost> cutPeerCosts;
QMap<int, Cost> cutOurCosts;

QString perfDir()
{
    const QString dir = qEnvironmentVariable("KV_PERF_DIR");
    return dir.isEmpty() ? QStringLiteral(KV_SOURCE_DIR "/../shared/perf") : dir;
}

QString tempRoot()
{
    const QString dir = qEnvironmentVariable("TMPDIR");
    return (dir.isEmpty() ? QStringLiteral("/tmp") : dir) + "/kv-perf";
}

QString mediaDir()
{
    return tempRoot() + "/media";
}

QString longMediaDir()
{
    return tempRoot() + "/media-long";
}

QString cutMediaDir()
{
    return tempRoot() + "/media-cuts";
}

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

void resetPeakResident()
{
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs a program to its end and takes its own resource use from wait4.
Cost runChild(const QStringList &arguments)
{
    Cost cost;
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A child started by posix_spawn shares this process's memory until it execs, and the kernel
    // carries that memory's peak into the child's: reset it first, so that the child's peak is its
    // own (this process's resident size at the spawn, tens of megabytes, is far below it).
    resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return cost;
    cost.wallSeconds = double(timer.nsecsElapsed()) / 1e9;
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.peakMegabytes = double(usage.ru_maxrss) / 1024.0;
    cost.minorFaults = double(usage.ru_minflt);
    return cost;
}

bool mediaReady()
{
    static const bool ready = [] {
        av_log_set_level(AV_LOG_ERROR);
        QProcess process;
        process.start("bash", {perfDir() + "/make_media.sh", mediaDir()});
        return process.waitForFinished(-1) && process.exitCode() == 0;
    }();
    return ready;
}

// The reference files looped to the long edit's clip length by a stream copy: the same pictures,
// bit rate and key frames as the short clips', one decoder a file all along.
bool longMediaReady()
{
    static const bool ready = [] {
        if (!mediaReady() || !QDir().mkpath(longMediaDir()))
            return false;
        for (const char *name : {"c1.mp4", "c2.mp4", "c3.mp4"}) {
            const QString target = longMediaDir() + '/' + name;
            if (QFile::exists(target))
                continue;
            // A second more than the clip takes, so that its last frame is never the file's.
            const double seconds = LongClipSeconds + 1.0;
            const int loops = int(std::ceil(seconds / 10.0));
            QProcess process;
            process.start("ffmpeg",
                          {"-v", "error", "-y", "-stream_loop", QString::number(loops), "-i", mediaDir() + '/' + name,
                           "-t", QString::number(seconds), "-c", "copy", target + ".part.mp4"});
            if (!process.waitForFinished(-1) || process.exitCode() != 0 || !QFile::rename(target + ".part.mp4", target))
                return false;
        }
        return true;
    }();
    return ready;
}

// As many different files as cuts: 2 s stream copies of the reference clips in turn (a key frame at
// their start), each file its own decoder for ours and its own input for the peer.
QStringList cutFiles(int count)
{
    QStringList files;
    if (!mediaReady() || !QDir().mkpath(cutMediaDir()))
        return files;
    const char *names[3] = {"c1.mp4", "c2.mp4", "c3.mp4"};
    for (int i = 0; i < count; ++i) {
        const QString target = cutMediaDir() + QStringLiteral("/cut%1.mp4").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFile::exists(target)) {
            QProcess process;
            process.start("ffmpeg", {"-v", "error", "-y", "-i", mediaDir() + '/' + names[i % 3], "-t",
                                     QString::number(CutFileSeconds), "-c", "copy", target + ".part.mp4"});
            if (!process.waitForFinished(-1) || process.exitCode() != 0 || !QFile::rename(target + ".part.mp4", target))
                return {};
        }
        files.append(target);
    }
    return files;
}

// The peak resident size since the last reset, in megabytes.
double peakResidentMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

// A line of /proc/self/status in megabytes ("VmRSS", "RssAnon", "RssFile").
double statusMegabytes(const QByteArray &name)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0.0;
}

void report(benchmark::State &state, const Cost &cost)
{
    state.SetIterationTime(cost.wallSeconds);
    state.counters["cpu_s"] = cost.cpuSeconds;
    state.counters["peakMB"] = cost.peakMegabytes;
    state.counters["faultsPerFrame"] = cost.frames > 0 ? cost.minorFaults / cost.frames : 0.0;
    state.counters["fps"] = cost.frames / cost.wallSeconds;
}

// The ffmpeg program encoding its input (the arguments before the output options) as our export
// does: x264 veryfast at the bit rate given, AAC 192 kbit/s at 48 kHz, in mp4.
Cost runPeer(const QStringList &input, const QSize &size, int videoBitRate)
{
    QStringList arguments{"ffmpeg", "-v", "error", "-y"};
    arguments << input
              << QStringList{"-s",
                             QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                             "-r",
                             QString::number(FrameRate),
                             "-c:v",
                             "libx264",
                             "-preset",
                             "veryfast",
                             "-b:v",
                             QString::number(videoBitRate),
                             "-pix_fmt",
                             "yuv420p",
                             "-c:a",
                             "aac",
                             "-b:a",
                             "192k",
                             "-ar",
                             "48000",
                             tempRoot() + "/out/peer.mp4"};
    return runChild(arguments);
}

// A concat list of the files given, cut as the durations say.
bool writeConcatList(const QString &list, const QStringList &files, const QVector<double> &durations)
{
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    for (int i = 0; i < files.size(); ++i)
        out << "file '" << files.at(i) << "'\ninpoint 0\noutpoint " << durations.at(i) << '\n';
    return true;
}

void reportPeer(benchmark::State &state, Cost cost, double seconds, QMap<int, Cost> &costs, int clips)
{
    cost.frames = seconds * FrameRate;
    report(state, cost);
    costs[clips] = cost;
    if (costs.contains(30) && clips > 30) {
        const Cost &smaller = costs[30];
        state.counters["steadyFaultsPerFrame"] =
            (cost.minorFaults - smaller.minorFaults) / std::max(1.0, cost.frames - smaller.frames);
    }
}

void peerConcat(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    const int clips = int(state.range(0));
    QDir().mkpath(tempRoot() + "/out");
    const QString list = tempRoot() + QStringLiteral("/out/concat%1.txt").arg(clips);
    // One-second cuts, as many as the project shows (its clips step by a second, the last one lasts 2).
    QStringList files;
    QVector<double> durations;
    for (int i = 0; i < clips; ++i) {
        files.append(mediaDir() + QStringLiteral("/c%1.mp4").arg(i % 3 + 1));
        durations.append(i + 1 == clips ? ClipSeconds : ClipSeconds - 1.0);
    }
    if (!writeConcatList(list, files, durations))
        return state.SkipWithError("the list could not be written");
    for (auto _ : state) {
        const Cost cost = runPeer({"-f", "concat", "-safe", "0", "-i", list}, OutputSize, PeerVideoBitRate);
        if (cost.wallSeconds < 0)
            return state.SkipWithError("ffmpeg failed");
        reportPeer(state, cost, clips * (ClipSeconds - 1.0) + 1.0, peerCosts, clips);
    }
}

void peerCuts(benchmark::State &state)
{
    const int clips = int(state.range(0));
    const QStringList files = cutFiles(clips);
    if (files.size() != clips)
        return state.SkipWithError("the cut media could not be made");
    QDir().mkpath(tempRoot() + "/out");
    const QString list = tempRoot() + QStringLiteral("/out/cuts%1.txt").arg(clips);
    if (!writeConcatList(list, files, QVector<double>(clips, CutSeconds)))
        return state.SkipWithError("the list could not be written");
    for (auto _ : state) {
        const Cost cost = runPeer({"-f", "concat", "-safe", "0", "-i", list}, FullSize, PeerFullVideoBitRate);
        if (cost.wallSeconds < 0)
            return state.SkipWithError("ffmpeg failed");
        reportPeer(state, cost, clips * CutSeconds, cutPeerCosts, clips);
    }
}

void peerShort(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    QDir().mkpath(tempRoot() + "/out");
    for (auto _ : state) {
        const Cost cost = runPeer({"-t", QString::number(ShortSeconds), "-i", mediaDir() + "/c1.mp4"}, FullSize,
                                  PeerFullVideoBitRate);
        if (cost.wallSeconds < 0)
            return state.SkipWithError("ffmpeg failed");
        reportPeer(state, cost, ShortSeconds, cutPeerCosts, 0);
    }
}

// When each stage of the export's set-up was reached (its breadcrumbs), from the start.
class StageClock : public IComponentStates
{
public:
    explicit StageClock(const QElapsedTimer &timer)
        : m_timer(timer)
    {
        IComponentStates::setInstance(this);
    }
    ~StageClock() override { IComponentStates::setInstance(nullptr); }
    void setComponentState(const QString &key, const QString &stage) override
    {
        if (key != QLatin1String("encoder"))
            return;
        const QString name = stage.section(QLatin1Char(' '), 0, 1);
        QMutexLocker lock(&m_lock);
        if (!m_reached.contains(name))
            m_reached.insert(name, double(m_timer.nsecsElapsed()) / 1e9);
    }
    void removeComponentState(const QString &) override {}
    double reached(const QString &name) const
    {
        QMutexLocker lock(&m_lock);
        return m_reached.value(name, -1.0);
    }

private:
    const QElapsedTimer &m_timer;
    mutable QMutex m_lock;
    QMap<QString, double> m_reached;
};

Cost selfUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    Cost cost;
    cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    cost.minorFaults = double(usage.ru_minflt);
    return cost;
}

// Which figures an export is held to: the dissolve edits beside each other and the peer's concat,
// the long one apart, the cuts beside the peer's cuts.
enum class Series { Dissolves, LongDissolves, Cuts };

void exportClips(benchmark::State &state, const QString &mediaFolder, const kvbench::ReferenceEdit::Options &options,
                 const QSize &size, Series series)
{
    const int clips = int(state.range(0));
    kvbench::ReferenceEdit edit(mediaFolder, options);
    if (!edit.isValid())
        return state.SkipWithError("the edit could not be built");
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    QDir().mkpath(tempRoot() + "/out");
    for (auto _ : state) {
        mediaencoder encoder;
        std::atomic<bool> failed{false};
        std::atomic<qint64> firstFrameNs{-1};
        std::atomic<int> mostDecoders{0};
        // The peak so far when the export has written as many frames as a shorter one does in all:
        // whether a longer export's higher peak comes with its clips or only with its length.
        std::array<double, PeakMarks.size()> peakByMark{};
        // What malloc counts as in use at the same moments: the state the export holds, apart
        // from what its arenas keep mapped.
        std::array<double, PeakMarks.size()> heapByMark{};
        // The most of it seen, looked at once a second of the edit.
        qint64 heapSampledSecond = -1;
        double heapPeak = 0.0;
        QElapsedTimer timer;
        QObject context;
        QObject::connect(
            &encoder, &mediaencoder::error, &context, [&failed](const QString &) { failed = true; },
            Qt::DirectConnection);
        QObject::connect(
            &encoder, &mediaencoder::currentTime, &context,
            [&](qlonglong time) {
                qint64 none = -1;
                firstFrameNs.compare_exchange_strong(none, timer.nsecsElapsed());
                mostDecoders = std::max(mostDecoders.load(), mfreadervideo::openDecoders());
                // Called after every picture and every buffer of sound, with the position written.
                const qint64 frame = qint64(time) * FrameRate / 10000000;
                if (frame / FrameRate > heapSampledSecond) {
                    heapSampledSecond = frame / FrameRate;
                    const struct mallinfo2 heap = mallinfo2();
                    heapPeak = std::max(heapPeak, double(heap.uordblks + heap.hblkhd) / 1048576.0);
                }
                for (std::size_t i = 0; i < PeakMarks.size(); ++i) {
                    if (frame >= PeakMarks[i] && peakByMark[i] == 0.0) {
                        peakByMark[i] = peakResidentMegabytes();
                        const struct mallinfo2 heap = mallinfo2();
                        heapByMark[i] = double(heap.uordblks + heap.hblkhd) / 1048576.0;
                    }
                }
            },
            Qt::DirectConnection);
        encoder.setDocument(&edit.document());
        encoder.setOutputPath(tempRoot() + "/out/clips.mp4");
        encoder.setOutputSize(size);
        encoder.setFrameRate(float(FrameRate));
        encoder.setQuality(1);
        StageClock stages(timer);
        // What the process holds before this export (what earlier exports left): the peak is taken
        // from here, so it counts in the peak of every export after the first. Anonymous memory
        // apart from the mapped files (the libraries' code), and what malloc counts as in use.
        const double anonBefore = statusMegabytes("RssAnon");
        const double filesBefore = statusMegabytes("RssFile");
        const struct mallinfo2 heapBefore = mallinfo2();
        resetPeakResident();
        const Cost before = selfUsage();
        timer.start();
        encoder.start();
        encoder.waitUntilEnded(-1);
        const double wall = double(timer.nsecsElapsed()) / 1e9;
        const Cost after = selfUsage();
        if (failed)
            return state.SkipWithError("the export failed");
        Cost cost;
        cost.wallSeconds = wall;
        cost.cpuSeconds = after.cpuSeconds - before.cpuSeconds;
        cost.minorFaults = after.minorFaults - before.minorFaults;
        cost.peakMegabytes = peakResidentMegabytes();
        cost.frames = double(encoder.lastTimings().frames);
        report(state, cost);
        state.counters["start_s"] = double(firstFrameNs.load()) / 1e9;
        state.counters["anonBeforeMB"] = anonBefore;
        state.counters["filesBeforeMB"] = filesBefore;
        state.counters["heapUsedBeforeMB"] = double(heapBefore.uordblks + heapBefore.hblkhd) / 1048576.0;
        // The most video decoders open at a written frame: the edit needs three (two clips overlap
        // in a dissolve, the next one is opened ahead).
        state.counters["decoders"] = mostDecoders.load();
        state.counters["heapPeakMB"] = heapPeak;
        for (std::size_t i = 0; i < PeakMarks.size(); ++i) {
            if (peakByMark[i] <= 0)
                continue;
            state.counters[QStringLiteral("peakMB_f%1").arg(PeakMarks[i]).toStdString()] = peakByMark[i];
            state.counters[QStringLiteral("heapMB_f%1").arg(PeakMarks[i]).toStdString()] = heapByMark[i];
        }
        // Where the start goes: the context made, the media checked and the processor set up, the
        // writer open, the first picture written.
        state.counters["s_context"] = stages.reached("context created");
        state.counters["s_init"] = stages.reached("encoding mediaprocessor");
        state.counters["s_ready"] = stages.reached("ready to");
        state.counters["s_video0"] = stages.reached("write video");
        if (series == Series::LongDissolves) {
            longCost = cost;
            if (ourCosts.contains(MostClips))
                state.counters["peak_300_vs_this"] = ourCosts[MostClips].peakMegabytes / cost.peakMegabytes;
            continue;
        }
        QMap<int, Cost> &ours = series == Series::Cuts ? cutOurCosts : ourCosts;
        const QMap<int, Cost> &peers = series == Series::Cuts ? cutPeerCosts : peerCosts;
        ours[clips] = cost;
        if (series == Series::Dissolves && clips == MostClips && longCost.frames > 0)
            state.counters["peak_vs_3long"] = cost.peakMegabytes / longCost.peakMegabytes;
        if (peers.contains(clips)) {
            const Cost &peer = peers[clips];
            state.counters["x_ffmpeg_wall"] = cost.wallSeconds / peer.wallSeconds;
            state.counters["x_ffmpeg_cpu"] = cost.cpuSeconds / peer.cpuSeconds;
            state.counters["x_ffmpeg_peak"] = cost.peakMegabytes / peer.peakMegabytes;
        }
        if (ours.contains(3) && clips > 3)
            state.counters["peak_vs_3"] = cost.peakMegabytes / ours[3].peakMegabytes;
        if (ours.contains(30) && clips > 30) {
            const Cost &smaller = ours[30];
            state.counters["peak_vs_30"] = cost.peakMegabytes / smaller.peakMegabytes;
            state.counters["steadyFaultsPerFrame"] =
                (cost.minorFaults - smaller.minorFaults) / std::max(1.0, cost.frames - smaller.frames);
        }
    }
    exportsource::setComposerFactory(nullptr);
}

kvbench::ReferenceEdit::Options dissolveOptions(int clips, double clipSeconds, double mediaSeconds)
{
    kvbench::ReferenceEdit::Options options;
    options.music = false;
    options.clips = clips;
    options.clipSeconds = clipSeconds;
    options.mediaSeconds = mediaSeconds;
    return options;
}

void oursClips(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    exportClips(state, mediaDir(), dissolveOptions(int(state.range(0)), ClipSeconds, 10.0), OutputSize,
                Series::Dissolves);
}

// Three clips, the 300-clip edit's length: a longer export's peak held to one of the same length,
// apart from its number of clips (the 3-clip edit of 2 s clips ends before the steady state).
void oursLongClips(benchmark::State &state)
{
    if (!longMediaReady())
        return state.SkipWithError("the long reference media could not be made");
    exportClips(state, longMediaDir(), dissolveOptions(int(state.range(0)), LongClipSeconds, LongClipSeconds),
                OutputSize, Series::LongDissolves);
}

void oursCuts(benchmark::State &state)
{
    const int clips = int(state.range(0));
    kvbench::ReferenceEdit::Options options;
    options.music = false;
    options.dissolves = false;
    options.clips = clips;
    options.clipSeconds = CutSeconds;
    options.mediaSeconds = CutFileSeconds;
    options.files = cutFiles(clips);
    if (options.files.size() != clips)
        return state.SkipWithError("the cut media could not be made");
    exportClips(state, cutMediaDir(), options, FullSize, Series::Cuts);
}

// The first 2 s of one clip: what an export costs before any steady state.
void oursShort(benchmark::State &state)
{
    if (!mediaReady())
        return state.SkipWithError("reference media could not be made");
    kvbench::ReferenceEdit::Options options;
    options.music = false;
    options.dissolves = false;
    options.clips = 1;
    options.clipSeconds = ShortSeconds;
    options.mediaSeconds = 10.0;
    options.files = QStringList{mediaDir() + "/c1.mp4"};
    exportClips(state, mediaDir(), options, FullSize, Series::Cuts);
}

} // namespace

BENCHMARK(peerConcat)
    ->Name("Peer/ffmpegConcat")
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(oursLongClips)->Name("Ours/clipsLong")->Arg(3)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(oursClips)
    ->Name("Ours/clips")
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(peerCuts)
    ->Name("Peer/ffmpegCuts")
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(oursCuts)
    ->Name("Ours/cuts")
    ->Arg(3)
    ->Arg(30)
    ->Arg(300)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(peerShort)->Name("Peer/ffmpegShort")->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(oursShort)->Name("Ours/short")->Arg(0)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
