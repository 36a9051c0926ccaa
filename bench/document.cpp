// Cost of one edit of a large project: every edit runs on the GUI thread between two frames, so a
// property change, a move, a deletion, an undo and a redo must each stay far below 16 ms at any
// project size. The durations and the track's order by position are kept up to date clip by clip,
// so one edit costs a logarithmic step plus at most one shift of the track's ordered list.

#include "document/document.h"
#include "document/metatypes.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QUndoStack>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Project
{
    std::unique_ptr<Document> doc;
    QStringList clips;
};

Project makeProject(int clipCount)
{
    registerMetaTypes();
    Project project;
    project.doc = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(QStringLiteral("/media/bench.mp4"));
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(10 * Time::TicksPerSecond)));
    item.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
    project.doc->libraryModel()->mergeItems({item});
    const QString track = project.doc->mainVideoTrack(false);
    for (int i = 0; i < clipCount; ++i)
        project.clips.append(project.doc->createClip(Enums::VideoClip, track, item.uuid,
                                                     Time(qint64(i) * 10 * Time::TicksPerSecond), Time()));
    project.doc->undoStack()->clear();
    return project;
}

void propertyEdit(benchmark::State &state)
{
    Project project = makeProject(int(state.range(0)));
    const QString middle = project.clips.at(project.clips.size() / 2);
    int volume = 0;
    for (auto _ : state)
        project.doc->setClipProperty(middle, PropertyKeys::Volume, ++volume % 100, Enums::DontMerge);
    state.SetComplexityN(state.range(0));
}

void positionEdit(benchmark::State &state)
{
    // A move also drops the track's order cache and recomputes the durations.
    Project project = makeProject(int(state.range(0)));
    const QString last = project.clips.last();
    qint64 shift = 0;
    for (auto _ : state) {
        const Time pos(qint64(project.clips.size() + (++shift % 2)) * 10 * Time::TicksPerSecond);
        project.doc->setClipProperty(last, PropertyKeys::ClipPos, QVariant::fromValue(pos), Enums::DontMerge);
        benchmark::DoNotOptimize(project.doc->clipsOfTrackByPos(project.doc->mainVideoTrack(false)));
    }
    state.SetComplexityN(state.range(0));
}

void deleteClip(benchmark::State &state)
{
    Project project = makeProject(int(state.range(0)));
    const QString middle = project.clips.at(project.clips.size() / 2);
    for (auto _ : state) {
        project.doc->deleteClip(middle);
        state.PauseTiming();
        project.doc->undoStack()->undo();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void undoDelete(benchmark::State &state)
{
    Project project = makeProject(int(state.range(0)));
    project.doc->deleteClip(project.clips.at(project.clips.size() / 2));
    for (auto _ : state) {
        project.doc->undoStack()->undo();
        state.PauseTiming();
        project.doc->undoStack()->redo();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void redoDelete(benchmark::State &state)
{
    Project project = makeProject(int(state.range(0)));
    project.doc->deleteClip(project.clips.at(project.clips.size() / 2));
    project.doc->undoStack()->undo();
    for (auto _ : state) {
        project.doc->undoStack()->redo();
        state.PauseTiming();
        project.doc->undoStack()->undo();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void buildProject(benchmark::State &state)
{
    // A project built clip by clip through createClip, as a paste or an import of many files does.
    for (auto _ : state)
        benchmark::DoNotOptimize(makeProject(int(state.range(0))).clips.size());
    state.SetComplexityN(state.range(0));
    state.counters["perClip"] = benchmark::Counter(double(state.range(0)) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(buildProject)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(propertyEdit)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(positionEdit)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(deleteClip)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(undoDelete)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMicrosecond);
BENCHMARK(redoDelete)->Arg(200)->Arg(2000)->Arg(20000)->Complexity()->Unit(benchmark::kMicrosecond);
