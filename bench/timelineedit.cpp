// Cost of the storyboard's edits on a long project: one transition change, one change of a scene's
// length (its transitions refitted, the rest of the track rippled), a split, a duplicate and a move of
// the middle scene, and "apply to all" over every edge, at three project sizes. Each calls the editor's
// operation that the timeline calls for the user's edit, on the GUI thread between two frames; an edit
// moves every later scene, so it grows with the project.
//
// Every timed operation starts from an empty undo stack, whatever the size: the commands of the edits
// before are dropped outside the timing (undone first where the edit is not its own way back). A stack
// that kept them would hold more commands at the small sizes, which run more iterations, and more
// memory at each, so that the sizes would not be compared like with like.

#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/metatypes.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/scenetransition.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>

#include <QUndoStack>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

const QString Transition = QStringLiteral("{c3f0a3d6-0000-4000-8000-0000000000b1}");

// The application's libraries, for a benchmark that runs without the application object.
class BenchHost : public IDocumentHost
{
public:
    BenchHost()
    {
        MediaLibraryItem item;
        item.clipType = Enums::TransitionClip;
        item.uuid = Transition;
        m_transitions.mergeItems({item});
        IDocumentHost::setInstance(this);
        // The editor's theme gives the default transition length, as for the user.
        static const bool themed = (ThemeInstaller::install(QCoreApplication::instance()), true);
        Q_UNUSED(themed);
    }
    ~BenchHost() override { IDocumentHost::setInstance(nullptr); }
    Document *currentDocument() const override { return nullptr; }
    void setCurrentDocument(Document *) override {}
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return {};
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        return type == Enums::TransitionClip ? &m_transitions : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    mutable MediaLibraryModel m_transitions;
};

const QString Video = QStringLiteral("{c3f0a3d6-0000-4000-8000-0000000000b2}");

struct Project
{
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<Document> doc;
    ClipOrderQueries queries;
    SimpleTimelineEditor editor;
    QString track;
    QStringList scenes;
};

// N scenes of 5 s (photos, or videos for the split), optionally joined by 1 s transitions, laid out
// directly as a loaded project would be, so that making a large project costs no edits.
std::unique_ptr<Project> makeProject(int sceneCount, bool videos = false, bool joined = false)
{
    registerMetaTypes();
    auto project = std::make_unique<Project>();
    project->host = std::make_unique<BenchHost>();
    project->doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
    Document *doc = project->doc.get();
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(QStringLiteral("/media/bench.jpg"));
    photo.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
    MediaLibraryItem video;
    video.clipType = Enums::VideoClip;
    video.uuid = Video;
    video.file = QFileInfo(QStringLiteral("/media/bench.mp4"));
    video.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(5 * Time::TicksPerSecond)));
    video.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
    doc->libraryModel()->mergeItems({photo, video});
    project->track = doc->mainVideoTrack(true);
    const Time length(5 * Time::TicksPerSecond);
    const Time overlap = joined ? Time(Time::TicksPerSecond) : Time(0);
    for (int i = 0; i < sceneCount; ++i) {
        const Time at = (length - overlap) * double(i);
        project->scenes.append(videos ? doc->createClip(Enums::VideoClip, project->track, video.uuid, at, length)
                                      : doc->createClip(Enums::PhotoClip, project->track, photo.uuid, at, length));
        if (joined && i > 0)
            kvtest::joinScenes(doc, project->track, project->scenes.at(i - 1), project->scenes.at(i), Transition,
                               overlap);
    }
    project->queries.setDocument(doc);
    project->editor.setClipOrder(&project->queries);
    project->editor.setDocument(doc);
    doc->undoStack()->clear();
    return project;
}

// The edit's commands dropped outside the timing; the project stays as the edit left it.
void forgetEdit(benchmark::State &state, QUndoStack *stack)
{
    state.PauseTiming();
    stack->clear();
    state.ResumeTiming();
}

// The project of a case and how far the case has toggled it, kept for the process: Google Benchmark
// calls a case several times while it settles on an iteration count, and a project made again for each
// call would be laid out in the heap its predecessors left. bench/timelineedit.sh runs every case and
// size in a process of its own, so that no case's project is laid out in another's heap either.
struct KeptCase
{
    std::string name;
    int scenes = 0;
    std::unique_ptr<Project> project;
    int step = 0;
};

KeptCase &keptCase()
{
    static KeptCase kept;
    return kept;
}

// The case's project, made on its first call in the process; another case's project goes first.
template<typename Make> KeptCase &caseFor(const char *name, int scenes, Make make)
{
    KeptCase &kept = keptCase();
    if (kept.name == name && kept.scenes == scenes && kept.project)
        return kept;
    static const bool dropAtExit = (qAddPostRoutine([] { keptCase().project.reset(); }), true);
    Q_UNUSED(dropAtExit);
    kept.project.reset();
    kept.name = name;
    kept.scenes = scenes;
    kept.step = 0;
    kept.project = make(scenes);
    return kept;
}

void transitionChange(benchmark::State &state)
{
    KeptCase &kept = caseFor("transitionChange", int(state.range(0)), [](int scenes) {
        auto project = makeProject(scenes);
        project->editor.setTransition(project->scenes.at(project->scenes.size() / 2), Transition);
        project->doc->undoStack()->clear();
        return project;
    });
    Project &project = *kept.project;
    const QString middle = project.scenes.at(project.scenes.size() / 2);
    if (kept.step == 0 && !project.queries.rightTransitionClip(project.doc->clip(middle))) {
        state.SkipWithError("no transition was made");
        return;
    }
    for (auto _ : state) {
        const bool present = kept.step++ % 2 == 0;
        project.editor.setTransition(middle, present ? SimpleTimelineEditor::NoTransitionUuid : Transition);
        forgetEdit(state, project.doc->undoStack());
    }
    if (bool(project.queries.rightTransitionClip(project.doc->clip(middle))) != (kept.step % 2 == 0))
        state.SkipWithError("the transition did not change");
    state.SetComplexityN(state.range(0));
}

// The middle scene's length changed as the duration popup changes it (its transitions refitted, the
// rest of the track moved), alternately 6 s and 4 s.
void durationChange(benchmark::State &state)
{
    KeptCase &kept =
        caseFor("durationChange", int(state.range(0)), [](int scenes) { return makeProject(scenes, false, true); });
    Project &project = *kept.project;
    const QString middle = project.scenes.at(project.scenes.size() / 2);
    for (auto _ : state) {
        const Time duration((4 + (++kept.step % 2) * 2) * Time::TicksPerSecond);
        project.editor.setSceneDuration(middle, duration);
        forgetEdit(state, project.doc->undoStack());
    }
    if (project.doc->clip(middle)->clipDuration() != Time((4 + (kept.step % 2) * 2) * Time::TicksPerSecond))
        state.SkipWithError("the duration did not change");
    state.SetComplexityN(state.range(0));
}

void transitionForAll(benchmark::State &state)
{
    KeptCase &kept = caseFor("transitionForAll", int(state.range(0)), [](int scenes) { return makeProject(scenes); });
    Project &project = *kept.project;
    for (auto _ : state) {
        const bool present = kept.step++ % 2 == 1;
        project.editor.setTransitionForAll(project.track,
                                           present ? SimpleTimelineEditor::NoTransitionUuid : Transition);
        forgetEdit(state, project.doc->undoStack());
    }
    state.SetComplexityN(state.range(0));
}

// The middle scene cut in two (a video, joined on both sides); the cut is undone and dropped outside the
// timing.
void sceneSplit(benchmark::State &state)
{
    KeptCase &kept =
        caseFor("sceneSplit", int(state.range(0)), [](int scenes) { return makeProject(scenes, true, true); });
    Project &project = *kept.project;
    const QString middle = project.scenes.at(project.scenes.size() / 2);
    QUndoStack *stack = project.doc->undoStack();
    for (auto _ : state) {
        const DocClipPtr scene = project.doc->clip(middle);
        project.editor.splitScene(middle, scene->clipPos() + scene->clipDuration() / 2.0);
        state.PauseTiming();
        if (project.doc->clipsOfTrackByPos(project.track).size() != project.scenes.size() + 1) {
            state.SkipWithError("the scene was not split");
            break;
        }
        stack->undo();
        stack->clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The middle scene duplicated after itself (joined on both sides); undone and dropped outside the timing.
void sceneDuplicate(benchmark::State &state)
{
    KeptCase &kept =
        caseFor("sceneDuplicate", int(state.range(0)), [](int scenes) { return makeProject(scenes, false, true); });
    Project &project = *kept.project;
    const QString middle = project.scenes.at(project.scenes.size() / 2);
    QUndoStack *stack = project.doc->undoStack();
    for (auto _ : state) {
        project.editor.duplicateScene(middle);
        state.PauseTiming();
        if (project.doc->clipsOfTrackByPos(project.track).size() != project.scenes.size() + 1) {
            state.SkipWithError("the scene was not duplicated");
            break;
        }
        stack->undo();
        stack->clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// The middle scene moved a quarter of the track to the left and back again, one move an iteration.
void sceneMove(benchmark::State &state)
{
    KeptCase &kept =
        caseFor("sceneMove", int(state.range(0)), [](int scenes) { return makeProject(scenes, false, true); });
    Project &project = *kept.project;
    const int middle = project.scenes.size() / 2;
    const int quarter = project.scenes.size() / 4;
    const QString moved = project.scenes.at(middle);
    for (auto _ : state) {
        const bool away = kept.step++ % 2 == 0;
        project.editor.moveScene(moved, away ? middle : quarter, away ? quarter : middle);
        forgetEdit(state, project.doc->undoStack());
    }
    if (project.doc->clipsOfTrackByPos(project.track).indexOf(moved) != (kept.step % 2 == 0 ? middle : quarter))
        state.SkipWithError("the scene did not move");
    state.SetComplexityN(state.range(0));
}

} // namespace

// bench/timelineedit.sh runs each case and size in a process of its own.
BENCHMARK(sceneSplit)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(sceneDuplicate)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(sceneMove)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(transitionChange)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(durationChange)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(transitionForAll)->Arg(100)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
