// The projects page shown after the start-up scan, with N projects in the data folder (N = 50, 500,
// 2,000; small synthetic projects of 4 clips over 2 items, spread over N / 5 days). Each iteration
// times in turn, on one new storage and one new page (900 x 700 at ratio 1):
// * scan: the storage's start-up scan (reload) up to its announcement of the list;
// * page: from that announcement until the page has made every tile and group and painted itself
//   once (grab), which is what the user waits for once the scan is done;
// * ffmpeg: the program drawing a contact sheet of the N tiles (196 x 231 each, eight a row: the
//   "tile" filter over N frames of testsrc2), the peer's cost of drawing that many tiles once.
// The tiles' thumbnails are asked of a generator of the benchmark's own (their media files do not
// exist: each request fails at once on a worker), so that the engine is not started.
#include "engine/thumbs/thumbgenerator.h"
#include "pages/iprojectsshell.h"
#include "pages/myvideoslibrary.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"
#include "tests/support/syntheticproject.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QDateTime Today(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);

QString benchFolder()
{
    return qEnvironmentVariableIsEmpty("KV_BENCH_DIR") ? QDir::currentPath()
                                                       : QString::fromLocal8Bit(qgetenv("KV_BENCH_DIR"));
}

// The storage reads one root for the whole process, so every size lives in one data folder: each
// set is written once beside the root and moved into its place before its run.
QString dataFolder()
{
    static QTemporaryDir dir(benchFolder() + "/kv-bench-projects-XXXXXX");
    return dir.path();
}

QString storageRootIn(const QString &folder)
{
    return folder + "/" + QCoreApplication::applicationName() + "/documents_v4";
}

void writeSet(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString uuid = QUuid::createUuid().toString();
        QJsonObject project =
            kvtest::SyntheticProject(4, 2).withMeta(uuid, QStringLiteral("Проект №%1").arg(i + 1), true).toJson();
        QJsonObject meta = project.value("Meta").toObject();
        // Five projects a day, an hour apart.
        const QDateTime modified = Today.addDays(-(i / 5)).addSecs(-3600 * (i % 5));
        meta.insert("ModifiedTimestamp", QString::number(modified.toMSecsSinceEpoch()));
        project.insert("Meta", meta);
        QDir().mkpath(folder + "/" + uuid);
        QFile file(folder + "/" + uuid + "/document.json");
        const QByteArray text = QJsonDocument(project).toJson(QJsonDocument::Indented);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
    }
}

// Puts the set of that size in the storage's root (the set there before goes back beside it).
void placeSet(int count)
{
    static int placed = 0;
    if (placed == count)
        return;
    const QString root = storageRootIn(dataFolder());
    if (placed)
        QDir().rename(root, dataFolder() + QStringLiteral("/set-%1").arg(placed));
    const QString set = dataFolder() + QStringLiteral("/set-%1").arg(count);
    if (!QFileInfo::exists(set))
        writeSet(set, count);
    QDir().mkpath(QFileInfo(root).absolutePath());
    if (!QDir().rename(set, root))
        qFatal("cannot move %s into place", qPrintable(set));
    placed = count;
}

class StorageHost : public IStorageHost
{
public:
    StorageHost() { IStorageHost::setInstance(this); }
    ~StorageHost() override { IStorageHost::setInstance(nullptr); }
    DocumentsStorage *documentsStorage() override { return storage.get(); }
    std::unique_ptr<DocumentsStorage> storage = std::make_unique<DocumentsStorage>();
};

double contactSheetSeconds(int count)
{
    QTemporaryDir out(benchFolder() + "/kv-bench-sheet-XXXXXX");
    const int rows = (count + 7) / 8;
    QElapsedTimer timer;
    timer.start();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=s=196x231:r=25", "-vf",
                  QStringLiteral("tile=8x%1").arg(rows), "-frames:v", "1", out.filePath("sheet.png")});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

void pageAfterScan(benchmark::State &state)
{
    const int count = int(state.range(0));
    qputenv("XDG_DATA_HOME", dataFolder().toLocal8Bit());
    placeSet(count);
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    QThreadPool pool;
    ThumbGenerator generator(nullptr, &pool);
    ThumbCache::instance()->setGenerator(&generator);
    const ProjectDayClock clock([] { return Today; }, QTimeZone::utc());

    double scanSeconds = 0, pageSeconds = 0, programSeconds = 0;
    for (auto _ : state) {
        StorageHost host;
        QElapsedTimer timer;
        qint64 scanned = 0;
        // Connected before the page, so it runs first when the list is announced.
        QObject::connect(host.storage.get(), &DocumentsStorage::storageChanged,
                         [&] { scanned = timer.nsecsElapsed(); });
        MyVideosLibrary page(nullptr, clock);
        page.resize(900, 700);
        timer.start();
        host.storage->reload();
        page.show();
        const QPixmap shown = page.grab();
        const qint64 done = timer.nsecsElapsed();
        benchmark::DoNotOptimize(shown.cacheKey());
        if (host.storage->documents().size() != count || !page.tileOf(host.storage->documents().first())) {
            state.SkipWithError("not every project got its tile");
            return;
        }
        const double program = contactSheetSeconds(count);
        if (program < 0) {
            state.SkipWithError("the ffmpeg program failed");
            return;
        }
        scanSeconds += scanned / 1e9;
        pageSeconds += (done - scanned) / 1e9;
        programSeconds += program;
        generator.waitUntilIdle(600000);
    }
    ThumbCache::instance()->setGenerator(nullptr);
    const double n = double(state.iterations());
    state.counters["scan_ms"] = scanSeconds / n * 1000;
    state.counters["page_ms"] = pageSeconds / n * 1000;
    state.counters["page_us_per_project"] = pageSeconds / n / count * 1e6;
    state.counters["ffmpeg_sheet_ms"] = programSeconds / n * 1000;
    state.counters["ffmpeg_over_page"] = programSeconds / pageSeconds;
}

} // namespace

BENCHMARK(pageAfterScan)->Arg(50)->Arg(500)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);
