// Library tiles filled through the thumbnail cache, as the media library fills them: N video items
// (N = 50, 200, 500), each a 2 s 1280x720 H.264 clip (testsrc2, libx264 ultrafast) under its own name,
// each tile 128 x 128 at ratio 1, its picture taken at a tenth of the clip, with a project open so
// that the cache keeps its JPEG files. Each iteration times in turn:
// * cold: an empty cache and an empty "imagecache" folder: every tile asked for (placeholders come
//   back), the generator left to decode on a pool of the machine's thread count, the arrivals taken
//   in on the GUI thread (each writes its JPEG), and every tile asked for again;
// * warm: a new cache (nothing in memory) over the folder the cold pass filled: every tile read back
//   from its JPEG on the GUI thread, no decode;
// * ffmpeg: the program once per item, one after the other, making the same tile
//   (`ffmpeg -ss 0.2 -i clip -frames:v 1 -vf scale=128:128:force_original_aspect_ratio=increase,
//   crop=128:128 tile.jpg`).
// Reported: the whole of each, per tile, the longest single call into the cache (what a paint of the
// GUI thread can wait at most), in wall time and in the GUI thread's own processor time (on a busy
// machine the first includes the time other threads were given), the GUI thread's processor time
// spent taking the arrivals in (converting and writing each JPEG), and ffmpeg's time over the
// cache's. The cache is configured as the application configures it (10, 100 and 50 MB).
#include "widgets/thumbcache.h"
#include "document/document.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "tests/support/currentdocument.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

constexpr int WaitMs = 600000;
constexpr std::int64_t Position = 2000000; // a tenth of 2 s, in ticks
const QSize Tile(128, 128);

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The clips, made once per run: one encoded clip copied under N names.
QStringList clips(int count)
{
    static QStringList made;
    if (made.size() >= count)
        return made.mid(0, count);
    const QString first = folder().filePath(QStringLiteral("clip-0.mp4"));
    if (made.isEmpty()) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=2", "-c:v",
                      "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", first});
        ffmpeg.waitForFinished(-1);
        if (ffmpeg.exitCode() != 0)
            return QStringList();
        made << first;
    }
    while (made.size() < count) {
        const QString copy = folder().filePath(QStringLiteral("clip-%1.mp4").arg(made.size()));
        if (!QFile::copy(first, copy))
            return QStringList();
        made << copy;
    }
    return made.mid(0, count);
}

struct Fill
{
    double seconds = -1;
    double longestCallMs = 0;
    double longestCallCpuMs = 0;
    double arrivalsMs = 0;
};

// The calling thread's own processor time: what a call costs apart from the time the machine gave
// to other threads meanwhile.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Asks the cache for every tile once, as a paint of the library does, and notes the longest call.
int askAll(ThumbCache &cache, const QStringList &paths, const QStringList &owners, Fill &fill)
{
    int ready = 0;
    QElapsedTimer call;
    for (int i = 0; i < paths.size(); ++i) {
        int state = -1;
        call.start();
        const double cpu = threadCpuMs();
        cache.thumbnailFor(owners[i], paths[i], Enums::VideoClip, Tile, 1.0, Position, false, false, 0, nullptr,
                           &state);
        fill.longestCallCpuMs = std::max(fill.longestCallCpuMs, threadCpuMs() - cpu);
        fill.longestCallMs = std::max(fill.longestCallMs, call.nsecsElapsed() / 1e6);
        ready += state == ThumbCache::ThumbReady ? 1 : 0;
    }
    return ready;
}

// As the application configures its cache: 10, 100 and 50 MB.
void configure(ThumbCache &cache, ThumbGenerator &generator)
{
    cache.setGenerator(&generator);
    cache.setFirstCacheCapacity(10);
    cache.setSecondCacheCapacity(100);
    cache.setThirdCacheCapacity(50);
    cache.retranslate();
    cache.updateStyle();
}

Fill cold(const QStringList &paths, const QStringList &owners, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    ThumbGenerator generator(nullptr, &pool);
    ThumbCache cache;
    configure(cache, generator);
    Fill fill;
    QElapsedTimer timer;
    timer.start();
    askAll(cache, paths, owners, fill);
    if (!generator.waitUntilIdle(WaitMs))
        return fill;
    const double arrivals = threadCpuMs();
    QCoreApplication::processEvents();
    fill.arrivalsMs = threadCpuMs() - arrivals;
    if (askAll(cache, paths, owners, fill) != paths.size())
        return fill;
    fill.seconds = timer.nsecsElapsed() / 1e9;
    return fill;
}

Fill warm(const QStringList &paths, const QStringList &owners)
{
    QThreadPool pool;
    ThumbGenerator generator(nullptr, &pool);
    ThumbCache cache;
    configure(cache, generator);
    Fill fill;
    QElapsedTimer timer;
    timer.start();
    if (askAll(cache, paths, owners, fill) != paths.size() || !generator.isIdle())
        return fill;
    fill.seconds = timer.nsecsElapsed() / 1e9;
    return fill;
}

double throughFfmpeg(const QStringList &paths)
{
    const QString out = folder().filePath(QStringLiteral("tile.jpg"));
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-nostdin", "-y", "-ss", "0.2", "-i", path, "-frames:v", "1", "-vf",
                      "scale=128:128:force_original_aspect_ratio=increase,crop=128:128", out});
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
            return -1;
    }
    return timer.nsecsElapsed() / 1e9;
}

void fillTiles(benchmark::State &state)
{
    // The project's folders go into the run's own data folder.
    qputenv("XDG_DATA_HOME", folder().filePath(QStringLiteral("data")).toUtf8());
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    const int count = int(state.range(0));
    const QStringList paths = clips(count);
    if (paths.size() != count) {
        state.SkipWithError("the ffmpeg program could not make the clips");
        return;
    }
    const int threads = QThread::idealThreadCount();
    {
        // The first picture of a process loads the fonts and the JPEG plugin; that is not a tile's cost.
        Document project(DocType::Simple, 16.0 / 9.0);
        kvtest::CurrentDocument current(&project);
        const QStringList one{QUuid::createUuid().toString()};
        cold(paths.mid(0, 1), one, threads);
        warm(paths.mid(0, 1), one);
    }
    double coldSeconds = 0, warmSeconds = 0, programSeconds = 0, coldLongest = 0, warmLongest = 0, arrivals = 0;
    double coldLongestCpu = 0, warmLongestCpu = 0;
    for (auto _ : state) {
        Document project(DocType::Simple, 16.0 / 9.0);
        kvtest::CurrentDocument current(&project);
        QStringList owners;
        for (int i = 0; i < count; ++i)
            owners << QUuid::createUuid().toString();
        const Fill first = cold(paths, owners, threads);
        const Fill second = warm(paths, owners);
        const double program = throughFfmpeg(paths);
        if (first.seconds < 0 || second.seconds < 0 || program < 0) {
            state.SkipWithError("a tile was not filled");
            return;
        }
        coldSeconds += first.seconds;
        warmSeconds += second.seconds;
        programSeconds += program;
        coldLongest = std::max(coldLongest, first.longestCallMs);
        warmLongest = std::max(warmLongest, second.longestCallMs);
        coldLongestCpu = std::max(coldLongestCpu, first.longestCallCpuMs);
        warmLongestCpu = std::max(warmLongestCpu, second.longestCallCpuMs);
        arrivals += first.arrivalsMs;
    }
    const double tiles = double(count) * double(state.iterations());
    state.counters["cold_s"] = coldSeconds / double(state.iterations());
    state.counters["warm_s"] = warmSeconds / double(state.iterations());
    state.counters["ffmpeg_s"] = programSeconds / double(state.iterations());
    state.counters["cold_ms_per_tile"] = coldSeconds / tiles * 1000;
    state.counters["warm_ms_per_tile"] = warmSeconds / tiles * 1000;
    state.counters["ffmpeg_ms_per_tile"] = programSeconds / tiles * 1000;
    state.counters["cold_longest_call_ms"] = coldLongest;
    state.counters["warm_longest_call_ms"] = warmLongest;
    state.counters["cold_longest_call_cpu_ms"] = coldLongestCpu;
    state.counters["warm_longest_call_cpu_ms"] = warmLongestCpu;
    state.counters["arrivals_gui_cpu_ms_per_tile"] = arrivals / tiles;
    state.counters["ffmpeg_over_cold"] = programSeconds / coldSeconds;
    state.counters["ffmpeg_over_warm"] = programSeconds / warmSeconds;
}

} // namespace

BENCHMARK(fillTiles)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);
