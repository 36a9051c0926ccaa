// Video thumbnails as the media library asks for them: one picture per file, at 1 s into each of
// 100 generated clips, beside the ffmpeg program making the same picture for each file
// (`ffmpeg -ss 1 -i clip -frames:v 1 -vf scale=-2:480 thumb.png`, one process per file, one after
// the other).
//
// perFileSideBySide, at three sizes (480, 720 and 1080 lines) of a 2 s H.264 clip (testsrc2, 25
// frames per second, a key frame every second, libx264 ultrafast), each iteration timing in turn:
// * generator: all 100 requests queued at once on a pool of the machine's thread count, waited for
//   as a whole (what the library page sees);
// * generatorOneThread: the same on a single-thread pool, file after file like the ffmpeg runs;
// * ffmpeg: the program once per file.
// Reported per file, and the ratios ffmpeg / generator.
#include "engine/thumbs/thumbgenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <atomic>

namespace {

constexpr int FileCount = 100;
constexpr int WaitMs = 600000;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The clips of that height, made once per run; empty when ffmpeg failed.
QStringList clips(int lines)
{
    static QHash<int, QStringList> made;
    if (made.contains(lines))
        return made.value(lines);
    const int width = (lines * 16 / 9 + 1) / 2 * 2;
    QStringList paths;
    // One encoded clip, copied under 100 names: the files are distinct to the reader and the
    // page cache alike, and making them takes seconds instead of minutes.
    const QString first = folder().filePath(QStringLiteral("clip%1-0.mp4").arg(lines));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                  QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=2").arg(width).arg(lines), "-c:v", "libx264",
                  "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", first});
    ffmpeg.waitForFinished(-1);
    if (ffmpeg.exitCode() == 0) {
        paths.append(first);
        for (int i = 1; i < FileCount; ++i) {
            const QString copy = folder().filePath(QStringLiteral("clip%1-%2.mp4").arg(lines).arg(i));
            if (!QFile::copy(first, copy))
                break;
            paths.append(copy);
        }
    }
    if (paths.size() != FileCount)
        paths.clear();
    made.insert(lines, paths);
    return paths;
}

// Seconds for a thumbnail of every clip through the generator on a pool of that many threads;
// negative when any failed.
double throughGenerator(const QStringList &paths, int threads)
{
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    ThumbGenerator generator(nullptr, &pool);
    std::atomic<int> failed{0};
    QObject::connect(
        &generator, &ThumbGenerator::failed, &generator, [&failed](const QString &) { ++failed; },
        Qt::DirectConnection);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < paths.size(); ++i)
        generator.requestVideoThumbnail(paths[i], 10000000, QString::number(i), QSize(), Qt::KeepAspectRatio);
    if (!generator.waitUntilIdle(WaitMs) || failed != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

double throughFfmpeg(const QStringList &paths)
{
    const QString out = folder().filePath(QStringLiteral("thumb.png"));
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-nostdin", "-y", "-ss", "1", "-i", path, "-frames:v",
                                                "1", "-vf", "scale=-2:480", out});
        if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
            return -1;
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void perFileSideBySide(benchmark::State &state)
{
    const QStringList paths = clips(int(state.range(0)));
    if (paths.isEmpty()) {
        state.SkipWithError("the ffmpeg program could not make the clips");
        return;
    }
    const int threads = QThread::idealThreadCount();
    double pooled = 0, single = 0, program = 0;
    for (auto _ : state) {
        const double a = throughGenerator(paths, threads);
        const double b = throughGenerator(paths, 1);
        const double c = throughFfmpeg(paths);
        if (a < 0 || b < 0 || c < 0) {
            state.SkipWithError("a thumbnail failed");
            return;
        }
        pooled += a;
        single += b;
        program += c;
    }
    const double files = double(FileCount) * double(state.iterations());
    state.counters["generator_ms_per_file"] = pooled / files * 1000;
    state.counters["generator_1thread_ms_per_file"] = single / files * 1000;
    state.counters["ffmpeg_ms_per_file"] = program / files * 1000;
    state.counters["ffmpeg_over_generator"] = program / pooled;
    state.counters["ffmpeg_over_generator_1thread"] = program / single;
}

} // namespace

BENCHMARK(perFileSideBySide)->Arg(480)->Arg(720)->Arg(1080)->Iterations(1)->Unit(benchmark::kSecond);
