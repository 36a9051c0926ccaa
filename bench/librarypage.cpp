// The media library page on libraries of 100, 1,000 and 10,000 files: one frame of the GUI thread
// for opening the library (the page takes the model, lays the tiles out and paints the screen),
// for switching the video filter on and off, and for scrolling one screen. Each reports its mean
// and its longest frame in milliseconds, by the wall clock (frame_ms_max, the figure a user feels: a
// frame over 16 ms shows as a stutter) and by the GUI thread's processor time (frame_cpu_ms_max). Thumbnails are made
// by a generator of one thread beside the GUI thread; the tiles waiting for theirs are painted with placeholders. No
// peer program shows a library of tiles, so the figures stand alone, as costs at three sizes.
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A video, a song and a photo, made once for the run.
struct Media
{
    Media()
    {
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1"};
        made = runFfmpeg(picture + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", dir.filePath("v.mp4")}) &&
               runFfmpeg({"-f", "lavfi", "-i", "sine=duration=1", dir.filePath("a.mp3")}) &&
               runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", dir.filePath("p.jpg")});
    }
    QTemporaryDir dir;
    bool made = false;
};

Media &media()
{
    static Media instance;
    return instance;
}

// The page with its library of n files of the three kinds, shown, under the editor's theme.
struct Scene
{
    explicit Scene(int n)
    {
        ThemeInstaller::install(&themeOwner);
        pool.setMaxThreadCount(1);
        generator = std::make_unique<ThumbGenerator>(nullptr, &pool);
        ThumbCache::instance()->setGenerator(generator.get());
        const Enums::ClipType kinds[] = {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip};
        const QString files[] = {media().dir.filePath("v.mp4"), media().dir.filePath("a.mp3"),
                                 media().dir.filePath("p.jpg")};
        QVector<MediaLibraryItem> items;
        for (int i = 0; i < n; ++i) {
            MediaLibraryItem item = newLibraryItem();
            item.clipType = kinds[i % 3];
            item.file = QFileInfo(files[i % 3]);
            item.title = QStringLiteral("Файл %1").arg(i);
            item.folders = QStringList{MediaItemsUuids::UsersFolder};
            item.timeAdded = item.timeAdded.addSecs(i);
            if (item.clipType != Enums::PhotoClip)
                item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(1000 + i)));
            items << item;
        }
        model.mergeItems(items);
        page = std::make_unique<MediaLibraryWidget>();
        page->setGeometry(0, 0, 1000, 700);
        page->show();
        QCoreApplication::processEvents();
    }
    ~Scene()
    {
        page.reset();
        ThumbCache::instance()->setGenerator(nullptr);
        generator.reset();
        pool.clear();
        pool.waitForDone();
    }
    // One frame: the events queued by the change, then the list painted as the screen shows it.
    void frame()
    {
        QCoreApplication::processEvents();
        page->view()->viewport()->repaint();
    }

    QObject themeOwner;
    QThreadPool pool;
    std::unique_ptr<ThumbGenerator> generator;
    MediaLibraryModel model;
    std::unique_ptr<MediaLibraryWidget> page;
};

// The processor time of the calling thread in milliseconds: what the GUI thread itself spent, which
// a loaded machine does not stretch as it stretches the wall clock.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

template<typename Step> void runFrames(benchmark::State &state, Scene &scene, Step step)
{
    double longest = 0;
    double longestCpu = 0;
    double totalCpu = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const double cpuStart = threadCpuMs();
        step();
        scene.frame();
        const double cpu = threadCpuMs() - cpuStart;
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
        longestCpu = std::max(longestCpu, cpu);
        totalCpu += cpu;
    }
    state.counters["frame_ms_max"] = longest;
    state.counters["frame_cpu_ms_max"] = longestCpu;
    state.counters["frame_cpu_ms_mean"] = state.iterations() ? totalCpu / double(state.iterations()) : 0.0;
    state.counters["items"] = double(state.range(0));
}

void LibraryOpen(benchmark::State &state)
{
    if (!media().made) {
        state.SkipWithError("the ffmpeg program could not make the media");
        return;
    }
    Scene scene(int(state.range(0)));
    runFrames(state, scene, [&] {
        scene.page->setLibraryModel(nullptr);
        scene.page->setLibraryModel(&scene.model);
    });
}

void LibraryFilter(benchmark::State &state)
{
    if (!media().made) {
        state.SkipWithError("the ffmpeg program could not make the media");
        return;
    }
    Scene scene(int(state.range(0)));
    scene.page->setLibraryModel(&scene.model);
    scene.frame();
    bool videoOnly = false;
    runFrames(state, scene, [&] {
        videoOnly = !videoOnly;
        scene.page->proxyModel()->setFilterClipType(videoOnly ? Enums::VideoClip : Enums::UndefinedClip);
    });
}

void LibraryScroll(benchmark::State &state)
{
    if (!media().made) {
        state.SkipWithError("the ffmpeg program could not make the media");
        return;
    }
    Scene scene(int(state.range(0)));
    scene.page->setLibraryModel(&scene.model);
    scene.frame();
    QScrollBar *bar = scene.page->view()->verticalScrollBar();
    const int screen = scene.page->view()->viewport()->height();
    runFrames(state, scene, [&] { bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + screen); });
}

} // namespace

BENCHMARK(LibraryOpen)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryFilter)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryScroll)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
