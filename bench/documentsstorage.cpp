// The start-up scan of the project storage: 500 project folders, each with a "document.json" of a
// mid-sized project (a library of 20 media files, 40 clips with titles over them), listed by their
// Meta part. Beside it the bare parse of the same files as the lower bound of any scan that reads
// whole files: Qt's JSON parser alone (QJsonDocument::fromJson of every file), and Python's json
// module timing only its own parse loop (the interpreter's start-up is left out).
//
// The copy of a project from the projects page, which runs on the interface thread: its folder copied
// under a hidden name, every file of it written through to the disk, then renamed to its own name.
// Projects of 30, 100 and 300 scenes, with a thumbnail per scene in "imagecache" (a 160x90 JPEG);
// ProjectCopyFlush times the write-through alone on a fresh copy of the same folder; the peer is the
// file manager's copy, `cp -r`, which writes nothing through.
//
// The data folder is a temporary one (XDG_DATA_HOME), created under KV_BENCH_DIR or the current
// folder; the page cache is warm for every contender alike.
#include "storage/documentsstorage.h"
#include "foundation/fileutils.h"
#include "tests/support/syntheticproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

namespace {

const int projectCount = 500;
const int itemCount = 20;
const int clipCount = 40;

QJsonObject projectFile(const QString &uuid, int number)
{
    return kvtest::SyntheticProject(clipCount, itemCount)
        .withTitles()
        .withMeta(uuid, QStringLiteral("Проект №%1").arg(number), false)
        .toJson();
}

struct ProjectSet
{
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;

    ProjectSet()
        : dir(QString::fromLocal8Bit(qEnvironmentVariableIsEmpty("KV_BENCH_DIR") ? QDir::currentPath().toLocal8Bit()
                                                                                 : qgetenv("KV_BENCH_DIR")) +
              "/kv-bench-storage-XXXXXX")
    {
        // The storage finds its roots through the per-user data folder.
        qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
        const QString root = dir.path() + "/" + QCoreApplication::applicationName() + "/documents_v4";
        for (int i = 0; i < projectCount; ++i) {
            const QString uuid = QUuid::createUuid().toString();
            QDir().mkpath(root + "/" + uuid);
            const QString path = root + "/" + uuid + "/document.json";
            QFile file(path);
            const QByteArray text = QJsonDocument(projectFile(uuid, i + 1)).toJson(QJsonDocument::Indented);
            if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
                qFatal("cannot write %s", qPrintable(path));
            files << path;
            bytes += text.size();
        }
    }
};

ProjectSet &projects()
{
    static ProjectSet set;
    return set;
}

void BM_StartupScan(benchmark::State &state)
{
    projects();
    for (auto _ : state) {
        DocumentsStorage storage;
        storage.reload();
        if (storage.documents().size() != projectCount)
            state.SkipWithError("not every project was listed");
    }
    state.SetBytesProcessed(state.iterations() * projects().bytes);
    state.counters["projects"] = projectCount;
}

void BM_QtJsonParse(benchmark::State &state)
{
    for (auto _ : state) {
        for (const QString &path : projects().files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(QJsonDocument::fromJson(file.readAll()).object().value("Meta"));
        }
    }
    state.SetBytesProcessed(state.iterations() * projects().bytes);
}

void BM_PythonJsonParse(benchmark::State &state)
{
    const QString script = "import json, sys, time\n"
                           "paths = sys.stdin.read().split('\\n')\n"
                           "start = time.perf_counter()\n"
                           "for p in paths:\n"
                           "    with open(p, 'rb') as f:\n"
                           "        json.load(f)['Meta']\n"
                           "print(time.perf_counter() - start)\n";
    for (auto _ : state) {
        QProcess python;
        python.start("python3", {"-c", script});
        python.write(projects().files.join('\n').toUtf8());
        python.closeWriteChannel();
        if (!python.waitForFinished(120000) || python.exitCode() != 0) {
            state.SkipWithError("python3 failed");
            return;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
    state.SetBytesProcessed(state.iterations() * projects().bytes);
}

// A project folder of this many scenes in the current root, each scene with its thumbnail; made once.
QString copySource(int scenes)
{
    static QMap<int, QString> made;
    if (made.contains(scenes))
        return made.value(scenes);
    projects();
    // The first storage of the process names the root.
    const DocumentsStorage storage;
    const QString uuid = QUuid::createUuid().toString();
    const QString folder = DocumentsStorage::storageRoot() + "/" + uuid;
    QDir().mkpath(folder + "/imagecache");
    const QByteArray text = kvtest::SyntheticProject(scenes, qMax(1, scenes / 2))
                                .withTitles()
                                .withMeta(uuid, QStringLiteral("Копия %1").arg(scenes), false)
                                .toBytes();
    QFile file(folder + "/document.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    QRandomGenerator random(scenes);
    for (int i = 0; i < scenes; ++i) {
        QImage picture(160, 90, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x + i, y * 2, int(random.bounded(64)) + 96));
        }
        QFile thumbnail(QStringLiteral("%1/imagecache/%2.jpg").arg(folder).arg(i));
        if (!thumbnail.open(QIODevice::WriteOnly) || !picture.save(&thumbnail, "JPG", 85))
            qFatal("cannot write %s", qPrintable(thumbnail.fileName()));
    }
    made.insert(scenes, folder);
    return folder;
}

void countCopied(benchmark::State &state, const QString &folder)
{
    qint64 bytes = 0;
    int files = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        bytes += QFileInfo(it.next()).size();
        ++files;
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = files;
}

void BM_ProjectCopy(benchmark::State &state)
{
    const QString source = copySource(int(state.range(0)));
    DocumentsStorage storage;
    storage.reload();
    Document *original = nullptr;
    for (Document *document : storage.documents()) {
        if (source.endsWith(document->uuid()))
            original = document;
    }
    if (!original) {
        state.SkipWithError("the project is not listed");
        return;
    }
    // The copy is made on a worker; its end arrives as a queued signal.
    Document *copy = nullptr;
    QEventLoop ended;
    QObject::connect(&storage, &DocumentsStorage::copyFinished, &ended, [&](Document *, Document *made) {
        copy = made;
        ended.quit();
    });
    for (auto _ : state) {
        copy = nullptr;
        if (storage.duplicateDocument(original))
            ended.exec();
        state.PauseTiming();
        if (!copy) {
            state.SkipWithError("the copy failed");
            return;
        }
        storage.removeDocument(copy);
        state.ResumeTiming();
    }
    countCopied(state, source);
}

void BM_ProjectCopyFlush(benchmark::State &state)
{
    const QString source = copySource(int(state.range(0)));
    const QString target = source + "-flushed";
    for (auto _ : state) {
        state.PauseTiming();
        removeDirectory(target);
        if (!copyDirectory(source, target)) {
            state.SkipWithError("the copy failed");
            return;
        }
        state.ResumeTiming();
        if (!flushTree(target))
            state.SkipWithError("the flush failed");
    }
    removeDirectory(target);
    countCopied(state, source);
}

void BM_CpCopy(benchmark::State &state)
{
    const QString source = copySource(int(state.range(0)));
    const QString target = source + "-cp";
    for (auto _ : state) {
        removeDirectory(target);
        QElapsedTimer clock;
        clock.start();
        if (QProcess::execute("cp", {"-r", source, target}) != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    removeDirectory(target);
    countCopied(state, source);
}

} // namespace

BENCHMARK(BM_StartupScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QtJsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PythonJsonParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_ProjectCopy)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProjectCopyFlush)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CpCopy)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);
