// The clip properties panel while the user drags a slider, as a user meets it: the Brightness slider
// of a photo scene dragged at 60 mouse moves a second while the preview player on the same project
// re-renders after every change. Each move goes through the panel's edit path (one undo command
// folded into the drag's first), the document's change signals, the player's refresh and the paint
// of the picture the engine composed. Three project sizes (10, 100 and 1000 photo scenes), beside
// the ffmpeg program applying the same brightness to one frame of the same photo (what "show me the
// picture with this brightness" costs a command-line user, process start included).
//
//   ClipPanel/dragAt60Hz/<scenes>   GUI-thread processor ms per move (counter gui_ms_per_event) and
//                                   its worst move (gui_ms_worst); wall time paced at 60 moves a second
//   Peer/ffmpegBrightness           wall ms of `ffmpeg -i photo.png -vf eq=brightness=0.2 -f null -`
//
// The panel and the player paint on the offscreen platform (bench main), silent without a sound server.
#include "document/document.h"
#include "document/settingsprovider.h"
#include "document/uienums.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "properties/clippropertieswidget.h"
#include "properties/ipreviewplayer.h"
#include "properties/propertyeditor.h"
#include "tests/support/currentdocument.h"
#include "uilib/capplicaiton.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

constexpr int kMovesPerDrag = 60;
constexpr qint64 kMoveIntervalNs = 1000000000 / 60;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString photoPath()
{
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString path = scratch().filePath(QStringLiteral("photo.png"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=1280x720:d=1"), QStringLiteral("-frames:v"), QStringLiteral("1"), path});
    if (ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0)
        made = path;
    return made;
}

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

class PlayerAnswer : public IPreviewPlayer
{
public:
    explicit PlayerAnswer(Player *player)
        : m_player(player)
    {
    }
    State state() const override { return State(m_player->state()); }
    Time currentPosition() const override { return m_player->currentPosition(); }
    void pause() override { m_player->pause(); }
    void setCurrentPosition(const Time &position) override { m_player->setCurrentPosition(position); }
    void play() override { m_player->setState(Player::Playing); }
    QMetaObject::Connection connectStateChanged(QObject *receiver, std::function<void()> slot) override
    {
        return QObject::connect(m_player, &Player::stateChanged, receiver, [slot](Player::State) { slot(); });
    }
    QSharedPointer<playercore> playerCore() const override { return m_player->playerCore(); }

private:
    Player *m_player = nullptr;
};

// A project of photo scenes of 2 s each, the panel on the first, the player showing it.
struct Desk
{
    explicit Desk(int scenes)
        : settings(scratch().filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , document(DocType::Pro, 16.0 / 9.0)
        , current(&document)
    {
        ThemeInstaller::install(&themeOwner);
        if (auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
            app->setSettings(&settings);
        settings.setAudioRenderDevice(QStringLiteral("kv_no_such_sink"));
        MediaLibraryItem item;
        item.clipType = Enums::PhotoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(photoPath());
        item.properties.insert(PropertyKeys::ImageSize, QSize(1280, 720));
        document.libraryModel()->mergeItems({item});
        const QString track = document.mainVideoTrack(true);
        for (int i = 0; i < scenes; ++i)
            clips << document.createClip(Enums::PhotoClip, track, item.uuid, Time::fromMsecs(2000 * i),
                                         Time::fromMsecs(2000));
        player = std::make_unique<Player>();
        player->resize(960, 600);
        player->show();
        player->rebind(&document);
        answer = std::make_unique<PlayerAnswer>(player.get());
        IPreviewPlayer::setInstance(answer.get());
        panel = std::make_unique<ClipPropertiesWidget>();
        panel->resize(1000, 560);
        panel->rebind(&document);
        panel->show();
        panel->setClip(document.clip(clips.first()));
        panel->setPage(UiEnums::Prop_General);
        QCoreApplication::processEvents();
    }
    ~Desk()
    {
        IPreviewPlayer::setInstance(nullptr);
        panel.reset();
        player.reset();
        if (auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
            app->setSettings(nullptr);
    }

    CSlider *slider() const
    {
        return qobject_cast<CSlider *>(panel->editors(PropertyKeys::Brightness).value(0)->editorWidget());
    }

    QObject themeOwner;
    SettingsProvider settings;
    Document document;
    kvtest::CurrentDocument current;
    QStringList clips;
    std::unique_ptr<Player> player;
    std::unique_ptr<PlayerAnswer> answer;
    std::unique_ptr<ClipPropertiesWidget> panel;
};

void send(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Turns the event loop until the deadline; returns the GUI thread's processor time spent meanwhile.
double turnUntil(const QElapsedTimer &clock, qint64 deadlineNs)
{
    const double start = threadCpuMs();
    while (clock.nsecsElapsed() < deadlineNs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return threadCpuMs() - start;
}

void dragAt60Hz(benchmark::State &state)
{
    if (photoPath().isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    Desk desk(int(state.range(0)));
    QWidget *handle = desk.slider()->handle();
    const QPoint start(handle->width() / 2, handle->height() / 2);
    double totalMs = 0;
    double worstMs = 0;
    qint64 moves = 0;
    for (auto _ : state) {
        // Every drag starts from the darkest end, so each of its moves changes the value.
        state.PauseTiming();
        desk.document.setClipProperty(desk.clips.first(), PropertyKeys::Brightness, -100, Enums::DontMerge);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        send(handle, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= kMovesPerDrag; ++i) {
            // Back and forth over the slider, so every move changes the value.
            const int dx = (i % 20 < 10 ? i % 10 : 10 - i % 10) * 6;
            const double before = threadCpuMs();
            send(handle, QEvent::MouseMove, start + QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
            const double moveMs = threadCpuMs() - before + turnUntil(clock, i * kMoveIntervalNs);
            totalMs += moveMs;
            worstMs = qMax(worstMs, moveMs);
            ++moves;
        }
        send(handle, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    state.counters["gui_ms_per_event"] = moves ? totalMs / double(moves) : 0.0;
    state.counters["gui_ms_worst"] = worstMs;
    state.counters["undo_steps"] = double(desk.document.undoStack()->count());
}
BENCHMARK(dragAt60Hz)
    ->Name("ClipPanel/dragAt60Hz")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void ffmpegBrightness(benchmark::State &state)
{
    if (photoPath().isEmpty()) {
        state.SkipWithError("no ffmpeg program");
        return;
    }
    for (auto _ : state) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                      QStringLiteral("-i"), photoPath(), QStringLiteral("-vf"), QStringLiteral("eq=brightness=0.2"),
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        ffmpeg.waitForFinished(60000);
    }
}
BENCHMARK(ffmpegBrightness)->Name("Peer/ffmpegBrightness")->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
