// Cost of the storyboard's edits on a long project: one transition change, one change of a scene's
// length (its transitions refitted, the rest of the track rippled) and "apply to all" over every
// edge, at three project sizes. Each runs on the GUI thread between two frames; the ripple touches
// every later scene, so an edit grows with the project, and "apply to all" is one edit per edge.

#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/metatypes.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>

#include <QUndoStack>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <memory>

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

struct Project
{
    std::unique_ptr<BenchHost> host;
    std::unique_ptr<Document> doc;
    ClipOrderQueries queries;
    SimpleTimelineEditor editor;
    QString track;
    QStringList scenes;
};

std::unique_ptr<Project> makeProject(int sceneCount)
{
    registerMetaTypes();
    auto project = std::make_unique<Project>();
    project->host = std::make_unique<BenchHost>();
    project->doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(QStringLiteral("/media/bench.jpg"));
    photo.properties.insert(PropertyKeys::ImageSize, QSize(1920, 1080));
    project->doc->libraryModel()->mergeItems({photo});
    project->track = project->doc->mainVideoTrack(true);
    const Time length(5 * Time::TicksPerSecond);
    for (int i = 0; i < sceneCount; ++i)
        project->scenes.append(
            project->doc->createClip(Enums::PhotoClip, project->track, photo.uuid, length * double(i), length));
    project->queries.setDocument(project->doc.get());
    project->editor.setClipOrder(&project->queries);
    project->editor.setDocument(project->doc.get());
    project->doc->undoStack()->clear();
    return project;
}

void transitionChange(benchmark::State &state)
{
    auto project = makeProject(int(state.range(0)));
    const QString middle = project->scenes.at(project->scenes.size() / 2);
    project->editor.setTransition(middle, Transition);
    if (!project->queries.rightTransitionClip(project->doc->clip(middle))) {
        state.SkipWithError("no transition was made");
        return;
    }
    bool present = true;
    for (auto _ : state) {
        project->editor.setTransition(middle, present ? SimpleTimelineEditor::NoTransitionUuid : Transition);
        present = !present;
    }
    state.SetComplexityN(state.range(0));
}

void durationChange(benchmark::State &state)
{
    auto project = makeProject(int(state.range(0)));
    project->editor.setTransitionForAll(project->track, Transition);
    const QString middle = project->scenes.at(project->scenes.size() / 2);
    Document *doc = project->doc.get();
    int step = 0;
    for (auto _ : state) {
        const Time duration((4 + (++step % 2) * 2) * Time::TicksPerSecond);
        SimpleTimelineEditor::MacroScope macro(project->editor, QStringLiteral("duration"));
        // Refitted at the longer of the two lengths, as the timing operations do.
        const DocClipPtr scene = doc->clip(middle);
        const bool grows = duration > scene->clipDuration();
        if (!grows)
            project->editor.refitTransitions(scene, duration);
        const Time delta = duration - scene->clipDuration();
        doc->setClipProperty(middle, PropertyKeys::ClipDuration, QVariant::fromValue(duration), Enums::DontMerge);
        project->editor.rippleFrom(project->track, scene->clipPos() + Time(1), delta, {middle});
        if (grows)
            project->editor.refitTransitions(scene, duration);
    }
    state.SetComplexityN(state.range(0));
}

void transitionForAll(benchmark::State &state)
{
    auto project = makeProject(int(state.range(0)));
    bool present = false;
    for (auto _ : state) {
        project->editor.setTransitionForAll(project->track,
                                            present ? SimpleTimelineEditor::NoTransitionUuid : Transition);
        present = !present;
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(transitionChange)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(durationChange)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(transitionForAll)->Arg(1000)->Arg(2500)->Arg(5000)->Complexity()->Unit(benchmark::kMillisecond);
