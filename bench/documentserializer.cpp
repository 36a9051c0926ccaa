// The project file of a large project: the full save and the full load of 200, 2,000 and 20,000
// clips, and the save after a title change (the file is read, its Meta part replaced and the whole
// text written again), beside the bare parse of the same JSON text by Qt's parser and by python's
// json module, which no reader that builds a model from the text can beat.

#include "storage/documentserializer.h"
#include "document/document.h"
#include "document/metatypes.h"
#include "tests/support/syntheticproject.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

constexpr int Sizes[] = {200, 2000, 20000};

// Three quarters of the clips trimmed videos end to end on the main track, the rest photos on a
// picture-in-picture track above, over a library of a tenth as many items (three quarters videos),
// every clip with the properties the editor gives it.
QJsonObject largeProject(int clipCount)
{
    return kvtest::SyntheticProject(clipCount, clipCount / 10)
        .withPhotos()
        .withMeta(QStringLiteral("{b0000000-0000-4000-8000-000000000000}"), QStringLiteral("Bench"), true)
        .toJson();
}

struct ProjectFile
{
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

// Written once per size by the serializer itself, so every figure measures the text it produces.
// Owned by the map so that the folders (up to 130 MB each) go when the program ends.
const ProjectFile &projectFile(int clipCount)
{
    static std::map<int, std::unique_ptr<ProjectFile>> files;
    std::unique_ptr<ProjectFile> &file = files[clipCount];
    if (!file) {
        registerMetaTypes();
        auto made = std::make_unique<ProjectFile>();
        const QString source = made->dir.filePath("source.json");
        QFile out(source);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(largeProject(clipCount)).toJson());
        out.close();
        DocumentSerializer serializer;
        std::unique_ptr<Document> doc(serializer.loadMeta(source, nullptr));
        serializer.load(doc.get(), source);
        made->path = made->dir.filePath("document.json");
        serializer.save(doc.get(), made->path);
        QFile in(made->path);
        in.open(QIODevice::ReadOnly);
        made->bytes = in.readAll();
        file = std::move(made);
    }
    return *file;
}

std::unique_ptr<Document> loadedProject(int clipCount)
{
    DocumentSerializer serializer;
    const QString path = projectFile(clipCount).path;
    std::unique_ptr<Document> doc(serializer.loadMeta(path, nullptr));
    if (!doc || !serializer.load(doc.get(), path) || doc->clips().size() != clipCount)
        return nullptr;
    return doc;
}

void fullLoad(benchmark::State &state)
{
    const int clipCount = int(state.range(0));
    const ProjectFile &file = projectFile(clipCount);
    for (auto _ : state) {
        std::unique_ptr<Document> doc = loadedProject(clipCount);
        if (!doc) {
            state.SkipWithError("the project did not load");
            return;
        }
    }
    state.counters["MB"] = file.bytes.size() / 1e6;
}

// As the editor opens a project: read on a worker while the GUI thread keeps its event loop; the
// document is filled in one call onto the GUI thread.
void fullLoadOnWorker(benchmark::State &state)
{
    const QString path = projectFile(int(state.range(0))).path;
    for (auto _ : state) {
        DocumentSerializer serializer;
        std::unique_ptr<Document> doc(serializer.loadMeta(path, nullptr));
        QFuture<bool> loaded = QtConcurrent::run([&] { return serializer.load(doc.get(), path); });
        while (!loaded.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!loaded.result()) {
            state.SkipWithError("the project did not load");
            return;
        }
    }
}

void fullSave(benchmark::State &state)
{
    const ProjectFile &file = projectFile(int(state.range(0)));
    std::unique_ptr<Document> doc = loadedProject(int(state.range(0)));
    const QString target = file.dir.filePath("saved.json");
    for (auto _ : state) {
        // No file there: every part is written.
        QFile::remove(target);
        DocumentSerializer serializer;
        if (!serializer.save(doc.get(), target)) {
            state.SkipWithError("the project was not saved");
            return;
        }
    }
}

void saveAfterTitleChange(benchmark::State &state)
{
    // The project is opened from the file it saves to, as the editor does.
    const ProjectFile &file = projectFile(int(state.range(0)));
    const QString target = file.dir.filePath("renamed.json");
    QFile::remove(target);
    QFile::copy(file.path, target);
    DocumentSerializer reader;
    std::unique_ptr<Document> doc(reader.loadMeta(target, nullptr));
    if (!doc || !reader.load(doc.get(), target)) {
        state.SkipWithError("the project did not load");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        doc->setTitle(QStringLiteral("Bench %1").arg(++round));
        DocumentSerializer serializer;
        if (!serializer.save(doc.get(), target)) {
            state.SkipWithError("the project was not saved");
            return;
        }
    }
}

void qtJsonParse(benchmark::State &state)
{
    const QByteArray &bytes = projectFile(int(state.range(0))).bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes).object().size());
}

// python3 parsing the same file, timed inside the interpreter (start-up excluded): the best of five.
void pythonJsonParse(benchmark::State &state)
{
    const QString path = projectFile(int(state.range(0))).path;
    const QString script = QStringLiteral("import json,sys,time\n"
                                          "text=open(sys.argv[1],'rb').read()\n"
                                          "best=min((lambda t:(json.loads(text),time.perf_counter()-t)[1])"
                                          "(time.perf_counter()) for _ in range(5))\n"
                                          "print(best)\n");
    for (auto _ : state) {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path});
        if (!python.waitForFinished(60000) || python.exitCode() != 0) {
            state.SkipWithError("python3 did not run");
            return;
        }
        state.SetIterationTime(python.readAllStandardOutput().trimmed().toDouble());
    }
}

} // namespace

void applySizes(benchmark::internal::Benchmark *bench)
{
    for (const int size : Sizes)
        bench->Arg(size);
}

// The bare parse first at each size, so that the ratios come from neighbouring figures of one run.
BENCHMARK(qtJsonParse)->Apply(applySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(fullLoad)->Apply(applySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(fullLoadOnWorker)->Apply(applySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(fullSave)->Apply(applySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(saveAfterTitleChange)->Apply(applySizes)->Unit(benchmark::kMillisecond);
BENCHMARK(pythonJsonParse)->Apply(applySizes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
