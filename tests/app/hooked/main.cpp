// The editor built with test hooks: the same start-up as the editor's, plus what its tests and the
// start-up benchmark need to see and steer from outside. Options (this build's only; the editor reads
// no argument):
//   --kv-capabilities=<hex>  the engine's probe answers this capability word
//   --kv-engine-fails        the engine does not start
//   --kv-quit-when-idle      quits once the main window is painted and the event loop is idle
//   --kv-synthetic-project=<n>  before the start-up, writes a storyboard project of n scenes into the
//                            projects folder (the start-up benchmark's projects of three sizes), over
//                            n / 10 library items or --kv-synthetic-items=<m>
//   --kv-decoy-window        once idle, shows another window and activates it ("decoy <0|1>": it
//                            became the active window or not within a second)
//   --kv-report-project      once idle, reports the current project: "project <uuid> <clips> <length in
//                            ticks> <title>", then "clip <type> <position> <length> <speed>" for each
//                            clip in position order (type first), "listed <uuid>" for each project
//                            the projects page lists, then "project end"
//   --kv-report-stalls       once idle, reports the longest time the event loop did not turn from the
//                            application's making on: "stall <ms>" (a 10 ms timer's longest gap)
//   --kv-edit-when-idle      once idle (and reported), edits the current project without saving it:
//                            the title becomes "Правка перед сигналом" and the clip of the lowest uuid
//                            is deleted (one undo step); then "edited <deleted clip uuid|none>"
//   --kv-walk-step=<name>    once idle (and reported), runs that step of a new user's walk on the
//                            files in --kv-walk-media=<folder> (tests/app/hooked/walksteps.h); the
//                            autosave's period then ends only after each action of the walk;
//                            "all" runs every step; --kv-walk-every-file adds and places every file
//                            of the folder (the benchmark's projects of three sizes);
//                            --kv-walk-hold-at-removal holds the package step's delete after its
//                            first file removal until a line comes on the standard input;
//                            --kv-walk-hold-at-import holds its import once the imported project's
//                            file is written (its media still under hidden names) until a line comes
// It reports on its standard output, one line each: "box <text>" for every message box a walk does not
// expect (answered with its first button; see walksteps.h for those it does), "splash shown" when the splash shows,
// "splash hidden" when it goes, "progress shown" each time the progress window shows,
// "loop" right before the event loop, "painted" at the main window's first paint, "idle" when the event loop waits for
// the first time after both, "raised <0|1>" when a second start handed over and the main window became active (1) or
// not within a second (0).
#include "app/application.h"
#include "app/startup/editorstartup.h"
#include "document/docclip.h"
#include "document/document.h"
#include "storage/documentsstorage.h"
#include "tests/app/hooked/walksteps.h"
#include "tests/app/manualautosavetimer.h"
#include "tests/support/projectoutline.h"
#include "tests/support/syntheticproject.h"
#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

struct Options
{
    bool engineFails = false;
    bool quitWhenIdle = false;
    bool decoyWindow = false;
    bool reportProject = false;
    bool editWhenIdle = false;
    bool reportStalls = false;
    int syntheticScenes = -1;
    int syntheticItems = -1;
    QString walkStep;
    QString walkMedia;
    bool walkEveryFile = false;
    bool walkHoldAtRemoval = false;
    bool walkHoldAtImport = false;
    bool capabilitiesGiven = false;
    std::uint32_t capabilities = 0;
};

Options readOptions(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (!std::strcmp(argument, "--kv-engine-fails"))
            options.engineFails = true;
        else if (!std::strcmp(argument, "--kv-quit-when-idle"))
            options.quitWhenIdle = true;
        else if (!std::strcmp(argument, "--kv-decoy-window"))
            options.decoyWindow = true;
        else if (!std::strcmp(argument, "--kv-report-project"))
            options.reportProject = true;
        else if (!std::strcmp(argument, "--kv-edit-when-idle"))
            options.editWhenIdle = true;
        else if (!std::strcmp(argument, "--kv-report-stalls"))
            options.reportStalls = true;
        else if (!std::strncmp(argument, "--kv-walk-step=", 15))
            options.walkStep = QString::fromLocal8Bit(argument + 15);
        else if (!std::strcmp(argument, "--kv-walk-every-file"))
            options.walkEveryFile = true;
        else if (!std::strcmp(argument, "--kv-walk-hold-at-removal"))
            options.walkHoldAtRemoval = true;
        else if (!std::strcmp(argument, "--kv-walk-hold-at-import"))
            options.walkHoldAtImport = true;
        else if (!std::strncmp(argument, "--kv-walk-media=", 16))
            options.walkMedia = QString::fromLocal8Bit(argument + 16);
        else if (!std::strncmp(argument, "--kv-synthetic-project=", 23))
            options.syntheticScenes = std::atoi(argument + 23);
        else if (!std::strncmp(argument, "--kv-synthetic-items=", 21))
            options.syntheticItems = std::atoi(argument + 21);
        else if (!std::strncmp(argument, "--kv-capabilities=", 18)) {
            options.capabilitiesGiven = true;
            options.capabilities = std::uint32_t(std::strtoul(argument + 18, nullptr, 16));
        }
    }
    return options;
}

// The autosave's timer while a walk step runs: its period ends when the walk says.
kvtest::ManualAutosaveTimer &autosaveTimer()
{
    static kvtest::ManualAutosaveTimer::Log log;
    static kvtest::ManualAutosaveTimer *timer = nullptr;
    if (!timer)
        timer = new kvtest::ManualAutosaveTimer(&log);
    return *timer;
}

// The walk running in this start, if any: it answers the message boxes it expects.
QPointer<WalkSteps> &runningWalk()
{
    static QPointer<WalkSteps> walk;
    return walk;
}

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The project the start-up opened, as tests/support/projectoutline.h writes it down.
void reportCurrentProject()
{
    Document *document = Application::instance() ? Application::instance()->currentDocument() : nullptr;
    if (!document) {
        report(QStringLiteral("project none"));
        return;
    }
    const QStringList clips = kvtest::projectOutline(*document);
    report(QStringLiteral("project %1 %2 %3 %4")
               .arg(document->uuid())
               .arg(clips.size())
               .arg(document->graphicalDuration().ticks())
               .arg(document->title()));
    for (const QString &clip : clips)
        report(QStringLiteral("clip ") + clip);
    for (Document *listed : Application::instance()->documentsStorage()->documents())
        report(QStringLiteral("listed ") + listed->uuid());
    report(QStringLiteral("project end"));
}

void writeSyntheticProject(int scenes, int items)
{
    const QString uuid = QStringLiteral("{b0000000-0000-4000-8000-0000000be7c4}");
    // Before the start-up made the storage, which names its root: the root it will name.
    const QString root = DocumentsStorage::storageRoot().isEmpty()
                             ? CApplicaiton::dataFolderPath(QStringLiteral("documents_v4"))
                             : DocumentsStorage::storageRoot();
    const QString folder = root + QLatin1Char('/') + uuid;
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/document.json"));
    if (file.open(QIODevice::WriteOnly))
        // A storyboard project: the storyboard refuses to open the advanced type.
        file.write(kvtest::SyntheticProject(scenes, items > 0 ? items : qMax(1, scenes / 10))
                       .withMeta(uuid, QStringLiteral("Проект"), false)
                       .toBytes());
}

// The longest gap between two turns of the event loop seen so far, by a 10 ms timer.
class StallWatch : public QObject
{
public:
    explicit StallWatch(QObject *parent)
        : QObject(parent)
    {
        m_since.start();
        connect(&m_tick, &QTimer::timeout, this, [this] { m_longestMs = qMax(m_longestMs, m_since.restart()); });
        m_tick.start(10);
    }
    qint64 longestMs() const { return m_longestMs; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longestMs = 0;
};

QPointer<StallWatch> &stallWatch()
{
    static QPointer<StallWatch> watch;
    return watch;
}

// An edit the autosave has not written yet: a new title and the first clip of the main video track gone.
void editCurrentProject()
{
    Document *document = Application::instance() ? Application::instance()->currentDocument() : nullptr;
    if (!document) {
        report(QStringLiteral("edited none"));
        return;
    }
    document->setTitle(QStringLiteral("Правка перед сигналом"));
    QStringList clips;
    for (const DocClipPtr &clip : document->clips())
        clips << clip->uuid();
    std::sort(clips.begin(), clips.end());
    if (!clips.isEmpty())
        document->deleteClip(clips.first());
    report(QStringLiteral("edited ") + (clips.isEmpty() ? QStringLiteral("none") : clips.first()));
}

// Reports "<label> 1" as soon as the condition holds, "<label> 0" when it did not within a second.
void waitUntil(std::function<bool()> condition, const QString &label)
{
    auto *deadline = new QTimer(qApp);
    deadline->setSingleShot(true);
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, deadline, condition, label] {
        if (!condition())
            return;
        poll->stop();
        deadline->stop();
        report(label + QStringLiteral(" 1"));
    });
    QObject::connect(deadline, &QTimer::timeout, qApp, [poll, label] {
        poll->stop();
        report(label + QStringLiteral(" 0"));
    });
    poll->start(10);
    deadline->start(1000);
}

// Reports the main window's first paint and the event loop's first wait after it.
class PaintWatcher : public QObject
{
public:
    PaintWatcher(const Options &options, QObject *parent)
        : QObject(parent)
        , m_options(options)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !m_splashShown && watched->inherits("QSplashScreen")) {
            m_splashShown = true;
            report(QStringLiteral("splash shown"));
        }
        if (event->type() == QEvent::Hide && m_splashShown && watched->inherits("QSplashScreen"))
            report(QStringLiteral("splash hidden"));
        if (event->type() == QEvent::Show && watched->inherits("ProgressDialog"))
            report(QStringLiteral("progress shown"));
        // Asked without the tools: the start-up decides which tools the application gets.
        if (event->type() == QEvent::Paint && !m_painted && watched->objectName() == QLatin1String("MainWindow") &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            m_painted = true;
            // After the paint has been handled, so that the report follows the picture.
            QTimer::singleShot(0, this, [this] {
                report(QStringLiteral("painted"));
                watchForIdle();
            });
        }
        return false;
    }

    // The start-up enters its event loop: the first turn of it is inside.
    void loopStarting()
    {
        QTimer::singleShot(0, this, [this] {
            m_inMainLoop = true;
            watchForIdle();
        });
    }

private:
    // Idle means the main event loop waiting, after the main window's first paint: a start-up under
    // load may paint the window while it still loads the project, before its main loop runs.
    void watchForIdle()
    {
        if (!m_painted || !m_inMainLoop || m_idle)
            return;
        m_idle = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                         [this] { onIdle(); });
    }

    void onIdle()
    {
        disconnect(m_idle);
        report(QStringLiteral("idle"));
        if (m_options.reportProject)
            reportCurrentProject();
        if (m_options.reportStalls && stallWatch())
            report(QStringLiteral("stall %1").arg(stallWatch()->longestMs()));
        if (m_options.editWhenIdle)
            editCurrentProject();
        if (m_options.quitWhenIdle)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        if (m_options.decoyWindow)
            showDecoy();
        if (!m_options.walkStep.isEmpty())
            startWalk();
    }

    void startWalk()
    {
        auto *walk = new WalkSteps(
            m_options.walkMedia, m_options.walkEveryFile, [] { autosaveTimer().fire(); }, this);
        walk->setHoldAtRemoval(m_options.walkHoldAtRemoval);
        walk->setHoldAtImport(m_options.walkHoldAtImport);
        runningWalk() = walk;
        if (!walk->start(m_options.walkStep))
            report(QStringLiteral("step failed unknown ") + m_options.walkStep);
    }

    // Takes the activation away from the main window, as another program would.
    void showDecoy()
    {
        auto *decoy = new QWidget(nullptr, Qt::Window);
        decoy->setAttribute(Qt::WA_DeleteOnClose);
        decoy->setGeometry(10, 10, 200, 100);
        decoy->show();
        decoy->activateWindow();
        waitUntil([decoy] { return QApplication::activeWindow() == decoy; }, QStringLiteral("decoy"));
    }

    Options m_options;
    bool m_splashShown = false;
    bool m_painted = false;
    bool m_inMainLoop = false;
    QMetaObject::Connection m_idle;
};

void watchHandOvers(Application &application)
{
    QObject::connect(&application, &CApplicaiton::messageReceived, &application, [] {
        // The window is brought up by the tools on the same message; the X server answers in turn.
        waitUntil(
            [] {
                QWidget *window = CSystemTools::instance().mainWindow();
                return window && window->isVisible() && QApplication::activeWindow() == window;
            },
            QStringLiteral("raised"));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options = readOptions(argc, argv);
    EditorStartup::Hooks hooks;
    PaintWatcher *watcher = nullptr;
    hooks.applicationMade = [options, &watcher](Application &application) {
        Application::EngineStart engine;
        if (options.engineFails)
            engine.start = [] { return false; };
        if (options.capabilitiesGiven)
            engine.probe = [options] { return options.capabilities; };
        application.setEngineStart(engine);
        if (options.syntheticScenes >= 0)
            writeSyntheticProject(options.syntheticScenes, options.syntheticItems);
        if (!options.walkStep.isEmpty()) {
            // The autosave takes the timer over; it lives as long as the application.
            kvtest::ManualAutosaveTimer *timer = &autosaveTimer();
            application.setAutosaveTimer(std::unique_ptr<AutosaveTimer>(timer));
            // The file dialogs as Qt draws them, whatever the desktop would offer.
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
        }
        // Every box is reported, then answered with its first button; the poll runs in the box's loop.
        auto *boxes = new QTimer(&application);
        QObject::connect(boxes, &QTimer::timeout, &application, [] {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget *window : windows) {
                auto *box = qobject_cast<CDialogMessage *>(window);
                if (!box || !box->isVisible() || box->property("kvAnswered").toBool())
                    continue;
                box->setProperty("kvAnswered", true);
                const QString text = box->textLabel()->text();
                const int chosen = runningWalk() ? runningWalk()->boxAnswer(text) : 0;
                if (chosen > 0 && box->button(chosen)) {
                    report(QStringLiteral("answered ") + text);
                    box->done(chosen);
                    continue;
                }
                report(QStringLiteral("box ") + text);
                int first = 0;
                for (int index = 3; index >= 1; --index) {
                    if (box->button(index))
                        first = index;
                }
                box->done(first);
            }
        });
        boxes->start(10);
        if (options.reportStalls)
            stallWatch() = new StallWatch(&application);
        watcher = new PaintWatcher(options, &application);
        application.installEventFilter(watcher);
        watchHandOvers(application);
    };
    hooks.beforeEventLoop = [&watcher](Application &) {
        report(QStringLiteral("loop"));
        watcher->loopStarting();
    };
    return EditorStartup::run(argc, argv, hooks);
}
