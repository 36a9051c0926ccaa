// The start-up scan of the project storage: 500 project folders, each with a "document.json" of a
// mid-sized project (a library of 20 media files, 40 clips with titles over them), listed by their
// Meta part. Beside it the bare parse of the same files as the lower bound of any scan that reads
// whole files: Qt's JSON parser alone (QJsonDocument::fromJson of every file), and Python's json
// module timing only its own parse loop (the interpreter's start-up is left out).
//
// The data folder is a temporary one (XDG_DATA_HOME), created under KV_BENCH_DIR or the current
// folder; the page cache is warm for every contender alike.
#include "storage/documentsstorage.h"
#include "tests/support/syntheticproject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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

} // namespace

BENCHMARK(BM_StartupScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QtJsonParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PythonJsonParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
