// The start-up scan of the project storage: 500 project folders, each with a "document.json" of a
// mid-sized project (a library of 20 media files, 40 clips with titles over them), listed by their
// Meta part. Beside it the bare parse of the same files as the lower bound of any scan that reads
// whole files: Qt's JSON parser alone (QJsonDocument::fromJson of every file), and Python's json
// module timing only its own parse loop (the interpreter's start-up is left out).
//
// The data folder is a temporary one (XDG_DATA_HOME), created under KV_BENCH_DIR or the current
// folder; the page cache is warm for every contender alike.
#include "storage/documentsstorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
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
    QJsonArray items;
    QStringList itemUuids;
    for (int i = 0; i < itemCount; ++i) {
        itemUuids << QUuid::createUuid().toString();
        items.append(
            QJsonObject{{"Type", "VideoClip"},
                        {"Uuid", itemUuids.last()},
                        {"Folders", "{a776df7c-43aa-4ac1-9da8-f06e5a610763}"},
                        {"Title", QString("clip%1.mp4").arg(i)},
                        {"FilePath", QString("/home/user/Videos/holiday/clip%1.mp4").arg(i)},
                        {"TimeAdded", "1700000000000"},
                        {"Permission", QJsonObject{{"Play", true}, {"PlaceOnTimeline", true}, {"Rename", true}}},
                        {"Properties", QJsonObject{{"Duration", "100000000"},
                                                   {"ImageSize", QJsonObject{{"Width", 1920}, {"Height", 1080}}},
                                                   {"VideoCodec", "h264"},
                                                   {"AudioCodec", "aac"}}},
                        {"Brush", QJsonObject{{"Solid", "#ff000000"}}}});
    }
    QJsonArray video;
    QJsonArray titles;
    for (int i = 0; i < clipCount; ++i) {
        const QString title = QUuid::createUuid().toString();
        const QString pos = QString::number(qint64(i) * 50000000);
        video.append(QJsonObject{{"Type", "VideoClip"},
                                 {"Uuid", QUuid::createUuid().toString()},
                                 {"LibUuid", itemUuids.at(i % itemCount)},
                                 {"Properties", QJsonObject{{"ClipPos", pos},
                                                            {"LeftTrimSize", "10000000"},
                                                            {"RightTrimSize", "40000000"},
                                                            {"Speed", 1},
                                                            {"Volume", 90},
                                                            {"TextEffects", QJsonArray{title}},
                                                            {"FrameScaleStrategy", "Fit"}}}});
        titles.append(QJsonObject{{"Type", "TextClip"},
                                  {"Uuid", title},
                                  {"LibUuid", "{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}"},
                                  {"Properties", QJsonObject{{"ClipPos", pos},
                                                             {"ClipDuration", "50000000"},
                                                             {"Html", QString("<p>Сцена %1</p>").arg(i)}}}});
    }
    const QJsonArray tracks{QJsonObject{{"Index", 0},
                                        {"Uuid", QUuid::createUuid().toString()},
                                        {"Type", "VideoTrack"},
                                        {"Properties", QJsonObject{{"Muted", false}}},
                                        {"Clips", video}},
                            QJsonObject{{"Index", 1},
                                        {"Uuid", QUuid::createUuid().toString()},
                                        {"Type", "TextTrack"},
                                        {"Properties", QJsonObject{{"Muted", false}}},
                                        {"Clips", titles}}};
    return QJsonObject{{"CreatorVersion", "1.0.0"},
                       {"Meta", QJsonObject{{"DocType", "Simple"},
                                            {"Uuid", uuid},
                                            {"Title", QString("Проект №%1").arg(number)},
                                            {"CreatedTimestamp", "1700000000000"},
                                            {"ModifiedTimestamp", "1700000100000"},
                                            {"AspectRatioV2", 16.0 / 9.0},
                                            {"TotalDuration", "2000000000"}}},
                       {"Library", QJsonObject{{"Clips", items}}},
                       {"Timeline", QJsonObject{{"Tracks", tracks}, {"NativeOrder", true}}}};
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
