// The media library's view-side work and its file import.
//
// LibraryProxy*: a library of 1,000, 10,000 and 100,000 items (mixed kinds, folders, titles, times
// and durations) behind MediaLibraryProxyModel, as the library page shows it. Filter: one filter
// pass after a folder change, no sort. Sort/<mode>: setSortMode, which sorts and filters the whole
// view again. Three sizes, so that growth faster than n log n shows. Beside them the peers:
// LibraryPeerQtProxySort, Qt's own QSortFilterProxyModel sorting the same library by title with its
// default comparison, and LibraryPeerStdSort, std::stable_sort of the row numbers by lower-cased
// titles read into a vector, the bound of any sort by title. RemoveFolder: the items of one folder
// (every other row) removed from a library of that size, one removal signal per item.
//
// AddFiles: MediaLibraryModel::addFiles of 200 small files (320x180, 1 s, H.264 and AAC in MP4)
// into a fresh library: the sorting of the paths, the probe of every file through the media
// importer on the global pool, and the insertion. ImportMedia: the importer alone on the same
// files, one after the other on a pool thread. Ffprobe: the ffprobe program on each file
// (`ffprobe -v error -show_format -show_streams -of json FILE`), one process per file as a user
// or a script would run it; its figure includes the process start-up, which FfprobeStartup
// (`ffprobe -version`) measures alone.
#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QUuid>
#include <QtConcurrent>

#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr int FileCount = 200;

MediaLibraryModel *makeLibrary(int size)
{
    static const Enums::ClipType kinds[] = {Enums::VideoClip, Enums::AudioClip, Enums::PhotoClip, Enums::ColorClip};
    static const QString folders[] = {MediaItemsUuids::UsersFolder, MediaItemsUuids::ColorSamplesFolder,
                                      MediaItemsUuids::RemovedFolder, MediaItemsUuids::HiddenFolder};
    QRandomGenerator random(42);
    const QDateTime base(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    QVector<MediaLibraryItem> items;
    items.reserve(size);
    for (int i = 0; i < size; ++i) {
        MediaLibraryItem item;
        item.clipType = kinds[random.bounded(4)];
        item.uuid = QUuid::createUuid().toString();
        item.title = QStringLiteral("%1 clip %2")
                         .arg(QChar(random.bounded(2) ? 'A' + random.bounded(26) : 'a' + random.bounded(26)))
                         .arg(random.bounded(100000));
        item.folders = QStringList(folders[random.bounded(4)]);
        item.isUsed = random.bounded(3) == 0;
        item.timeAdded = base.addSecs(random.bounded(86400 * 30));
        if (item.clipType != Enums::PhotoClip && item.clipType != Enums::ColorClip)
            item.properties.insert(PropertyKeys::Duration,
                                   QVariant::fromValue(Time(qint64(random.bounded(600)) * Time::TicksPerSecond)));
        items.append(item);
    }
    auto *model = new MediaLibraryModel;
    model->mergeItems(items);
    return model;
}

MediaLibraryModel &library(int size)
{
    static QHash<int, MediaLibraryModel *> models;
    MediaLibraryModel *&model = models[size];
    if (!model)
        model = makeLibrary(size);
    return *model;
}

void LibraryProxyFilter(benchmark::State &state)
{
    const int size = int(state.range(0));
    MediaLibraryProxyModel proxy;
    proxy.setSourceModel(&library(size));
    proxy.setExcludedFolders({MediaItemsUuids::RemovedFolder, MediaItemsUuids::HiddenFolder});
    bool users = false;
    for (auto _ : state) {
        users = !users;
        proxy.setFolderUuid(users ? QString(MediaItemsUuids::UsersFolder) : QString());
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * size);
    state.SetComplexityN(size);
}
BENCHMARK(LibraryProxyFilter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LibraryProxySort(benchmark::State &state)
{
    const int size = int(state.range(1));
    MediaLibraryProxyModel proxy;
    proxy.setSourceModel(&library(size));
    proxy.setExcludedFolders({MediaItemsUuids::RemovedFolder, MediaItemsUuids::HiddenFolder});
    for (auto _ : state) {
        proxy.setSortMode(int(state.range(0)));
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(LibraryProxySort)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {1000, 10000, 100000}})
    ->ArgNames({"mode", "items"})
    ->Unit(benchmark::kMillisecond);

// Removing a folder of interleaved items (every other row) from a library of N items, one removal
// signal per item as the model gives them; the library is rebuilt outside the timing.
void LibraryRemoveFolder(benchmark::State &state)
{
    const int size = int(state.range(0));
    QVector<MediaLibraryItem> items;
    items.reserve(size);
    for (int i = 0; i < size; ++i) {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.title = QStringLiteral("clip %1").arg(i);
        item.folders =
            QStringList(i % 2 ? QString(MediaItemsUuids::UsersFolder) : QString(MediaItemsUuids::HiddenFolder));
        items.append(item);
    }
    std::unique_ptr<MediaLibraryModel> model;
    for (auto _ : state) {
        state.PauseTiming();
        model = std::make_unique<MediaLibraryModel>();
        model->mergeItems(items);
        state.ResumeTiming();
        model->removeItemsInFolder(MediaItemsUuids::UsersFolder);
        benchmark::DoNotOptimize(model->rowCount());
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(LibraryRemoveFolder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peers of the sorts. Qt's own proxy over the same library sorting the titles by its default
// comparison (the title role, no filter), re-sorted by one invalidate per iteration: what the view
// would cost with no proxy of ours. And the bare lower bound: std::sort of the row numbers by the
// lower-cased titles, read into a vector first.
void LibraryPeerQtProxySort(benchmark::State &state)
{
    const int size = int(state.range(0));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&library(size));
    proxy.setSortRole(MediaLibraryModel::TitleRole);
    proxy.sort(0, Qt::AscendingOrder);
    for (auto _ : state) {
        proxy.invalidate();
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(LibraryPeerQtProxySort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void LibraryPeerStdSort(benchmark::State &state)
{
    const int size = int(state.range(0));
    const MediaLibraryModel &model = library(size);
    for (auto _ : state) {
        std::vector<QString> titles(size_t(model.rowCount()));
        for (int row = 0; row < model.rowCount(); ++row)
            titles[size_t(row)] = model.index(row, 0).data(MediaLibraryModel::TitleRole).toString().toLower();
        std::vector<int> rows(titles.size());
        std::iota(rows.begin(), rows.end(), 0);
        std::stable_sort(rows.begin(), rows.end(),
                         [&titles](int a, int b) { return titles[size_t(a)] < titles[size_t(b)]; });
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * size);
}
BENCHMARK(LibraryPeerStdSort)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

struct SmallFiles
{
    QTemporaryDir dir;
    QStringList paths;

    SmallFiles()
    {
        const QString first = dir.filePath(QStringLiteral("clip-0.mp4"));
        if (!runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                        first}))
            qFatal("the ffmpeg program could not make the test file");
        paths << first;
        for (int i = 1; i < FileCount; ++i) {
            paths << dir.filePath(QStringLiteral("clip-%1.mp4").arg(i));
            QFile::copy(first, paths.last());
        }
    }
};

SmallFiles &smallFiles()
{
    static SmallFiles files;
    return files;
}

void AddFiles(benchmark::State &state)
{
    const QStringList paths = smallFiles().paths;
    for (auto _ : state) {
        MediaLibraryModel model;
        model.addFiles(paths);
        if (model.rowCount() != FileCount)
            state.SkipWithError("not every file was added");
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(AddFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ImportMedia(benchmark::State &state)
{
    const QStringList paths = smallFiles().paths;
    mediaimporter *importer = core::instance().mediaImporter();
    for (auto _ : state) {
        // On a pool thread, as the library runs it: glibc's main arena, which the GUI thread uses,
        // hands the decoders' large cleared blocks back to the system after every file and makes
        // the probe several times slower there.
        const int refused = QtConcurrent::run([&] {
                                int count = 0;
                                for (const QString &path : paths) {
                                    MediaLibraryItem item = newLibraryItem();
                                    QString error;
                                    QString warning;
                                    count += importer->importMedia(path, item, error, warning) ? 0 : 1;
                                }
                                return count;
                            }).result();
        if (refused > 0)
            state.SkipWithError("a file was refused");
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(ImportMedia)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Ffprobe(benchmark::State &state)
{
    const QStringList paths = smallFiles().paths;
    for (auto _ : state) {
        for (const QString &path : paths) {
            QProcess probe;
            probe.start(QStringLiteral("ffprobe"),
                        {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
            if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
                state.SkipWithError("ffprobe failed");
            benchmark::DoNotOptimize(probe.readAllStandardOutput());
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(Ffprobe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// What of ffprobe's figure is the start of the process alone.
void FfprobeStartup(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess probe;
        probe.start(QStringLiteral("ffprobe"), {"-version"});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
            state.SkipWithError("ffprobe failed");
        benchmark::DoNotOptimize(probe.readAllStandardOutput());
    }
}
BENCHMARK(FfprobeStartup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace
