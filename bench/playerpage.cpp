// The player page on the real engine, as a user meets it: from pressing play to the first new frame
// painted, from a seek to the painted frame of the new position, and what playing costs the GUI
// thread per frame shown. Each at three source sizes (360p, 720p, 1080p H.264, made with the ffmpeg
// program), beside the ffmpeg program decoding the same first frame (seek, open, decode one frame
// into the null muxer, process start included, as a user's "show me that frame" would cost).
//
//   PlayerPage/playToFirstFrame/<height>  wall ms from play() to the first paint of a frame other
//                                         than the paused one
//   PlayerPage/seekToFrame/<height>       wall ms from setCurrentPosition() to the picture of that
//                                         position ready for the page's next paint
//   PlayerPage/guiPerFrame/<height>       GUI-thread processor ms per frame shown while playing 4 s
//                                         (the page's play timer, labels, slider and the engine's
//                                         paint), and the frames shown per second of playing
//   Peer/ffmpegFirstFrame/<height>        wall ms of `ffmpeg -ss t -i file -frames:v 1 -f null -`
//
// The page paints on the offscreen platform (bench main), silent when no sound server answers.
#include "document/document.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

constexpr int ClipSeconds = 8;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString mediaFor(int height)
{
    static std::map<int, QString> made;
    auto found = made.find(height);
    if (found != made.end())
        return found->second;
    const QString path = scratch().filePath(QStringLiteral("clip%1.mp4").arg(height));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=%1x%2:r=30:d=%3").arg(height * 16 / 9).arg(height).arg(ClipSeconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("veryfast"), QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"), path});
    const bool ok = ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
    made[height] = ok ? path : QString();
    return made[height];
}

std::unique_ptr<Document> documentOf(const QString &path, int height)
{
    auto document = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(ClipSeconds * 1000)));
    item.properties.insert(PropertyKeys::ImageSize, QSize(height * 16 / 9, height));
    document->libraryModel()->mergeItems({item});
    document->createClip(Enums::VideoClip, document->mainVideoTrack(true), item.uuid, Time(0), Time(), {});
    return document;
}

bool turnUntil(const std::function<bool()> &condition, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One page on one clip, shown, with the theme the editor runs.
struct Page
{
    explicit Page(int height)
        : document(documentOf(mediaFor(height), height))
    {
        ThemeInstaller::install(&themeOwner);
        player = std::make_unique<Player>();
        player->resize(960, 600);
        player->show();
        player->rebind(document.get());
    }
    ~Page()
    {
        player.reset();
        document.reset();
    }

    mediaprocessor *processor() const { return player->playerCore()->mediaProcessor(); }
    // The frame the clock presented last while playing.
    qint64 presented() const { return processor()->presentedPosition(); }
    // A sum over a sparse grid of the picture the page paints (paused pictures included); 0 for none.
    quint64 frontSum() const
    {
        const std::shared_ptr<QImage> front = processor()->frontFrame();
        quint64 sum = 0;
        if (front && !front->isNull())
            for (int y = 0; y < front->height(); y += 7)
                for (int x = 0; x < front->width(); x += 7)
                    sum = sum * 31 + front->pixel(x, y);
        processor()->releaseFrontFrame();
        return sum;
    }

    QObject themeOwner;
    std::unique_ptr<Document> document;
    std::unique_ptr<Player> player;
};

void playToFirstFrame(benchmark::State &state)
{
    const int height = int(state.range(0));
    if (mediaFor(height).isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    Page page(height);
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.player->pause();
        const quint64 before = page.frontSum();
        const Time seek = Time::fromMsecs(1000 + 400 * (iteration++ % 5));
        page.player->setCurrentPosition(seek);
        if (!turnUntil([&] { return page.frontSum() != before && page.frontSum() != 0; })) {
            state.SkipWithError("the paused frame never showed");
            return;
        }
        // The first frame after the paused one: past the frame of the seek.
        const qint64 paused = seek.ticks();
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        page.player->play();
        if (!turnUntil([&] { return page.presented() > paused && page.presented() < paused + 10000000; })) {
            state.SkipWithError("no new frame after play");
            return;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
}

void seekToFrame(benchmark::State &state)
{
    const int height = int(state.range(0));
    if (mediaFor(height).isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    Page page(height);
    int step = 0;
    for (auto _ : state) {
        // Positions far apart, on no key frame: each seek decodes from its group's start.
        const Time target = Time::fromMsecs(500 + (step++ % 6) * 1100 + 366);
        QElapsedTimer wall;
        wall.start();
        const quint64 before = page.frontSum();
        page.player->setCurrentPosition(target);
        if (!turnUntil([&] { return page.frontSum() != before && page.frontSum() != 0; })) {
            state.SkipWithError("the frame of the seek never showed");
            return;
        }
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
}

void guiPerFrame(benchmark::State &state)
{
    const int height = int(state.range(0));
    if (mediaFor(height).isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    Page page(height);
    double perFrameMs = 0;
    double shownPerSecond = 0;
    for (auto _ : state) {
        page.player->pause();
        page.player->setCurrentPosition(Time(0));
        turnUntil([&] { return page.frontSum() != 0; });
        page.player->play();
        // Counted from the first new frame: the start-up is the other benchmark's.
        turnUntil([&] { return page.presented() > 0; });
        const double cpuBefore = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        int shown = 0;
        qint64 last = page.presented();
        // The thread sleeps between events, so its processor time is what the page's events cost (a
        // watcher every 5 ms that counts the frames shown adds a little).
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
            if (page.presented() != last) {
                last = page.presented();
                ++shown;
            }
        });
        watch.start(5);
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
        perFrameMs = shown > 0 ? (threadCpuMs() - cpuBefore) / shown : 0;
        shownPerSecond = shown / (wall.elapsed() / 1000.0);
        page.player->pause();
        state.SetIterationTime(wall.elapsed() / 1000.0);
    }
    state.counters["shownPerSecond"] = shownPerSecond;
    state.counters["guiCpuMsPerFrame"] = perFrameMs;
}

void ffmpegFirstFrame(benchmark::State &state)
{
    const int height = int(state.range(0));
    const QString path = mediaFor(height);
    if (path.isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-ss"), QStringLiteral("1.366"), QStringLiteral("-i"), path,
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"),
                      QStringLiteral("-")});
        ffmpeg.waitForFinished(60000);
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
}

} // namespace

BENCHMARK(playToFirstFrame)
    ->Name("PlayerPage/playToFirstFrame")
    ->Arg(360)
    ->Arg(720)
    ->Arg(1080)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(seekToFrame)
    ->Name("PlayerPage/seekToFrame")
    ->Arg(360)
    ->Arg(720)
    ->Arg(1080)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ffmpegFirstFrame)
    ->Name("Peer/ffmpegFirstFrame")
    ->Arg(360)
    ->Arg(720)
    ->Arg(1080)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(guiPerFrame)
    ->Name("PlayerPage/guiPerFrame")
    ->Arg(360)
    ->Arg(720)
    ->Arg(1080)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
