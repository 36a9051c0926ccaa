// The media library page on libraries of 100, 1,000 and 10,000 files: one frame of the GUI thread
// for opening the library (the page takes the model, lays the tiles out and paints the screen),
// for switching the video filter on and off, and for scrolling one screen. Each reports its mean
// and its longest frame in milliseconds, by the wall clock (frame_ms_max, the figure a user feels: a
// frame over 16 ms shows as a stutter) and by the GUI thread's processor time (frame_cpu_ms_max). Thumbnails are made
// by a generator of one thread beside the GUI thread; the tiles waiting for theirs are painted with placeholders. No
// peer program shows a library of tiles, so the figures stand alone, as costs at three sizes. The second
// argument 1 opens a project first (its folder under a temporary data folder), as the editor always has
// one: each video thumbnail is then also kept as a JPEG in the project's "imagecache".
#include "document/document.h"
#include "document/idocumenthost.h"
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
#include "storage/documentsstorage.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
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

// Projects are made under a data folder of the run's own, set before the first storage reads it.
void useOwnDataFolder()
{
    static QTemporaryDir data;
    static const bool set = qputenv("XDG_DATA_HOME", data.path().toUtf8());
    Q_UNUSED(set);
}

// An open project as the application holds one: the current document, announced to no one (it never
// changes while a benchmark runs).
class OpenProject : public IDocumentHost
{
public:
    OpenProject()
        : m_previous(IDocumentHost::instance())
    {
        IDocumentHost::setInstance(this);
    }
    ~OpenProject() override
    {
        IDocumentHost::setInstance(m_previous);
        QDir(QFileInfo(DocumentsStorage().imageCacheDir(&m_document)).path()).removeRecursively();
    }
    Document *currentDocument() const override { return const_cast<Document *>(&m_document); }
    void setCurrentDocument(Document *) override {}
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType) const override { return nullptr; }
    void setAutosaveSuspended(bool) override {}

private:
    Document m_document{DocType::Simple, 16.0 / 9.0};
    IDocumentHost *m_previous = nullptr;
};

// The page with its library of n files of the three kinds, shown, under the editor's theme.
struct Scene
{
    explicit Scene(int n, bool withProject)
    {
        useOwnDataFolder();
        if (withProject)
            project = std::make_unique<OpenProject>();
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
        ThumbCache::instance()->waitForDiskWrites(60000);
    }
    // One frame: the events queued by the change, then the list painted as the screen shows it.
    void frame()
    {
        QCoreApplication::processEvents();
        page->view()->viewport()->repaint();
    }

    std::unique_ptr<OpenProject> project;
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
    state.counters["project"] = double(state.range(1));
}

void LibraryOpen(benchmark::State &state)
{
    if (!media().made) {
        state.SkipWithError("the ffmpeg program could not make the media");
        return;
    }
    Scene scene(int(state.range(0)), state.range(1) != 0);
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
    Scene scene(int(state.range(0)), state.range(1) != 0);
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
    Scene scene(int(state.range(0)), state.range(1) != 0);
    scene.page->setLibraryModel(&scene.model);
    scene.frame();
    QScrollBar *bar = scene.page->view()->verticalScrollBar();
    const int screen = scene.page->view()->viewport()->height();
    runFrames(state, scene, [&] { bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + screen); });
}

} // namespace

BENCHMARK(LibraryOpen)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryFilter)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryScroll)->ArgsProduct({{100, 1000, 10000}, {0, 1}})->Unit(benchmark::kMillisecond);
