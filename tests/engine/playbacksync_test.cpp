// The preview played in real time on real parts, picture against sound: a project of a black video
// that flashes white for three frames at every half second past a whole one, and a sound that beeps
// at those same instants, played for its 20 s through the player core (render context on Mesa, the
// media processor's queue presented at the audio renderer's clock, painted into a window) with its
// sound on a PulseAudio null sink of the case's own. What was painted and what the sink's monitor
// recorded are both put on the monotonic wall clock, and every flash must come within one frame of
// its beep.
//
// A real-time case: it runs alone, under the xvfb job of scripts/test.sh (tests/CMakeLists.txt
// registers it twice, with KV_PLAYBACK_CORES 2 and 6); in the main run it skips. The process is held
// to that many processors by an affinity mask on every one of its threads (and the sound server it
// starts inherits it), so "2 cores" is the same on any machine with at least two.

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/audio/audiorender.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/flashbeep.h"
#include "tests/support/privatepulseserver.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <vector>

namespace PK = PropertyKeys;
using namespace flashbeep;

namespace {

constexpr int Seconds = 20;
constexpr double PeriodMs = 1000.0 / Fps;
constexpr int PaintEveryMs = 4;

// The cue k (0 to 19) is due at k + 0.5 s of the document.
double cueSeconds(int k)
{
    return k + 0.5;
}

// Every thread of the process on the first `count` processors it may use; new threads inherit the
// mask of the thread that makes them.
bool holdProcessTo(int count, cpu_set_t &previous)
{
    if (sched_getaffinity(0, sizeof(previous), &previous) != 0 || CPU_COUNT(&previous) < count)
        return false;
    cpu_set_t wanted;
    CPU_ZERO(&wanted);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &previous)) {
            CPU_SET(cpu, &wanted);
            ++taken;
        }
    }
    // Twice: a thread started while the first round ran may have copied the old mask.
    for (int round = 0; round < 2; ++round) {
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            sched_setaffinity(pid_t(task.toInt()), sizeof(wanted), &wanted);
    }
    return true;
}

void releaseProcess(const cpu_set_t &previous)
{
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sched_setaffinity(pid_t(task.toInt()), sizeof(previous), &previous);
}

// The project: the flashing video on the main track and the beeping sound on a track of its own,
// both from 0 to 20 s. The video's frames are stamped at the preview's own frame times (n x 333333
// ticks, 0.1 us short of n / 30 s), so that the case measures when pictures are presented against
// the sound, not which source frame a reader picks for a time that falls a tick before one.
struct FlashBeepProject
{
    explicit FlashBeepProject(const QString &folder)
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        valid = flashbeep::writeMedia(folder, Seconds);
        const QString video = flashbeep::videoPath(folder);
        const QString sound = flashbeep::soundPath(folder);

        MediaLibraryItem picture;
        picture.clipType = Enums::VideoClip;
        picture.uuid = QUuid::createUuid().toString();
        picture.file = QFileInfo(video);
        picture.properties.insert(PK::Duration, QVariant::fromValue(Time::fromMsecs(Seconds * 1000)));
        picture.properties.insert(PK::ImageSize, QSize(320, 180));
        MediaLibraryItem beeps;
        beeps.clipType = Enums::AudioClip;
        beeps.uuid = QUuid::createUuid().toString();
        beeps.file = QFileInfo(sound);
        beeps.properties.insert(PK::Duration, QVariant::fromValue(Time::fromMsecs(Seconds * 1000)));
        beeps.properties.insert(PK::HasAudioSubtrack, true);
        doc.libraryModel()->mergeItems({picture, beeps});
        valid =
            valid &&
            !doc.createClip(Enums::VideoClip, doc.mainVideoTrack(true), picture.uuid, Time(0), Time(), {}).isEmpty();
        const QString track = doc.addTrack(Enums::AudioTrack, QString());
        valid = valid && !doc.createClip(Enums::AudioClip, track, beeps.uuid, Time(0), Time(), {}).isEmpty();
    }

    Document doc;
    bool valid = false;
};

// The player's picture: each repaint paints the frame due at the clock (playercore::paint, the
// media processor's queue presented at the audio renderer's clock) into a small picture, which the
// window shows, and notes what it painted.
class Presenter : public QWidget
{
public:
    struct Paint
    {
        qint64 wallNs;
        qint64 clockBefore; // ticks, before the paint presented
        qint64 clock;       // ticks, after it
        qint64 presented;   // the position of the frame the engine presented, ticks
        bool white;
    };

    explicit Presenter(playercore &player)
        : m_player(player)
        , m_picture(64, 36, QImage::Format_ARGB32_Premultiplied)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(m_picture.size());
    }

    std::vector<Paint> paints;
    bool recording = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qint64 wall = wallNs();
        const qint64 clockBefore = m_player.position();
        QPainter picture(&m_picture);
        m_player.paint(&picture, m_picture.rect());
        picture.end();
        QPainter(this).drawImage(rect(), m_picture);
        if (recording)
            paints.push_back({wall, clockBefore, m_player.position(), m_player.mediaProcessor()->presentedPosition(),
                              qGray(m_picture.pixel(32, 18)) > 128});
    }

private:
    playercore &m_player;
    QImage m_picture;
};

class PlaybackSync : public ::testing::Test
{
protected:
    PlaybackSync()
        : settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
        app()->setSettings(&settings);
    }
    ~PlaybackSync() override
    {
        player.reset();
        app()->setSettings(nullptr);
    }

    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    QTemporaryDir folder;
    SettingsProvider settings;
    std::unique_ptr<playercore> player;
};

TEST_F(PlaybackSync, EveryFlashComesWithinOneFrameOfItsBeep)
{
    const int cores = qEnvironmentVariableIntValue("KV_PLAYBACK_CORES");
    if (cores <= 0)
        FAIL() << "a real-time case: the xvfb job runs it alone (KV_PLAYBACK_CORES)";
    // The sound server stands for the system's: it is not held to the editor's processors.
    kvtest::PrivatePulseServer server;
    ASSERT_TRUE(server.start()) << "the sound server of the case did not start";
    FlashBeepProject project(folder.path());
    ASSERT_TRUE(project.valid);
    cpu_set_t previous;
    if (!holdProcessTo(cores, previous))
        GTEST_SKIP() << "this machine has fewer than " << cores << " processors for the process";
    struct Release
    {
        cpu_set_t mask;
        ~Release() { releaseProcess(mask); }
    } release{previous};
    QThreadPool::globalInstance()->setMaxThreadCount(cores);
    MonitorRecording monitor;
    ASSERT_TRUE(monitor.start());

    settings.setPreviewQuality(UiEnums::Normal);
    settings.setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    player = std::make_unique<playercore>();
    player->init();
    ASSERT_EQ(player->audioRender()->deviceId(), kvtest::PrivatePulseServer::sinkName());
    ASSERT_EQ(player->framePeriod(), Period);
    Presenter presenter(*player);
    presenter.show();
    player->onDocumentChanged(&project.doc);
    player->onAspectChanged(16.0 / 9.0);
    player->setCurrentPosition(0);

    QTimer repaint;
    repaint.setTimerType(Qt::PreciseTimer);
    QObject::connect(&repaint, &QTimer::timeout, &presenter, [&presenter] { presenter.repaint(); });
    repaint.start(PaintEveryMs);
    // The first picture, as the user sees it before pressing play.
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const std::shared_ptr<QImage> front = player->mediaProcessor()->frontFrame();
        const bool shown = front && front->size() == QSize(960, 540);
        player->mediaProcessor()->releaseFrontFrame();
        if (shown || waited.hasExpired(30000))
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    ASSERT_FALSE(waited.hasExpired(30000)) << "no first picture";

    // Played to half a second past the end, as the player page stops at the end.
    const qint64 endTicks = Seconds * TicksPerSecond;
    presenter.recording = true;
    const qint64 playedAtNs = wallNs();
    player->onPlay();
    QObject::disconnect(&poll, nullptr, &loop, nullptr);
    waited.restart();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (player->position() >= endTicks + TicksPerSecond / 2 || waited.hasExpired(90000))
            loop.quit();
    });
    loop.exec();
    player->onPause();
    presenter.recording = false;
    repaint.stop();
    monitor.stop();
    ASSERT_FALSE(waited.hasExpired(90000)) << "playback did not reach the end within 90 s";

    // What the engine presented, paint by paint.
    qint64 firstPresentedNs = -1;
    qint64 firstPresented = -1;
    qint64 lastPresented = -1;
    int presentedFrames = 0;
    int outOfOrder = 0;
    int offGrid = 0;
    int early = 0;
    int pastTheEnd = 0;
    for (const Presenter::Paint &paint : presenter.paints) {
        if (paint.presented < 0 || paint.presented == lastPresented)
            continue;
        outOfOrder += paint.presented < lastPresented;
        offGrid += paint.presented != frameStart(frameIndexAt(paint.presented));
        early += paint.presented > paint.clock;
        pastTheEnd += paint.presented >= endTicks;
        if (firstPresentedNs < 0) {
            firstPresentedNs = paint.wallNs;
            firstPresented = paint.presented;
        }
        lastPresented = paint.presented;
        ++presentedFrames;
    }
    EXPECT_EQ(outOfOrder, 0) << "frames are presented in order";
    EXPECT_EQ(offGrid, 0) << "frames lie on the frame period's grid";
    EXPECT_EQ(early, 0) << "frames presented before the clock reached them";
    EXPECT_EQ(pastTheEnd, 0) << "frames presented at or past the end of the document";

    // Each cue: the flash as painted against the beep as the sink played it. The moment the clock
    // passed the cue (between the two paints around it) only pairs them; the offset is measured
    // between the two wall times. A beep cut by a pause of the clock (the queue ran low, and the
    // sound waits with the picture) starts a second time where it goes on: the cue takes the onset
    // nearest to that moment. A flash says nothing of the engine when the painter itself was held
    // off (the machine gave its thread no time) for more than four repaints before it showed; such a
    // cue is counted apart, and a quarter of them at most may be.
    const std::vector<qint64> beepsNs = monitor.beepOnsetsNs();
    ASSERT_GE(beepsNs.size(), size_t(Seconds)) << "beeps heard";
    constexpr qint64 HeldOffNs = 4 * PaintEveryMs * 1000000LL;
    std::vector<double> offsetsMs;
    std::vector<double> heardMinusClockMs; // where an offset comes from: the clock against the sound
    int heldOff = 0;
    for (int k = 0; k < Seconds; ++k) {
        SCOPED_TRACE("the flash at " + std::to_string(cueSeconds(k)) + " s");
        const qint64 cue = qint64(cueSeconds(k) * TicksPerSecond);
        const auto passed = std::find_if(presenter.paints.begin() + 1, presenter.paints.end(),
                                         [cue](const Presenter::Paint &paint) { return paint.clock >= cue; });
        ASSERT_NE(passed, presenter.paints.end()) << "the clock never passed the cue";
        const Presenter::Paint &before = *(passed - 1);
        const double share = double(cue - before.clock) / double(std::max<qint64>(1, passed->clock - before.clock));
        const double passedNs = double(before.wallNs) + share * double(passed->wallNs - before.wallNs);

        // The first white paint of the flash, within its three frames and a frame either side.
        auto flash = presenter.paints.end();
        for (auto paint = passed; paint != presenter.paints.end() && paint->clockBefore < cue + 4 * Period; ++paint) {
            if (paint->white && !(paint - 1)->white) {
                flash = paint;
                break;
            }
        }
        const bool paintedDuringFlash =
            std::any_of(passed - 1, presenter.paints.end(), [cue](const Presenter::Paint &paint) {
                return paint.clockBefore >= cue && paint.clock < cue + FlashFrames * Period;
            });
        if (flash == presenter.paints.end() && !paintedDuringFlash) {
            ++heldOff;
            continue;
        }
        ASSERT_NE(flash, presenter.paints.end()) << "repainted while the flash was due, but never white";
        if (flash->wallNs - (flash - 1)->wallNs > HeldOffNs) {
            ++heldOff;
            continue;
        }
        const qint64 beepNs = *std::min_element(beepsNs.begin(), beepsNs.end(), [passedNs](qint64 a, qint64 b) {
            return std::abs(a - passedNs) < std::abs(b - passedNs);
        });
        ASSERT_LT(std::abs(beepNs - passedNs), 300e6) << "no beep near the cue";
        heardMinusClockMs.push_back((beepNs - passedNs) / 1e6);
        offsetsMs.push_back((flash->wallNs - beepNs) / 1e6);
        EXPECT_LE(std::abs(offsetsMs.back()), PeriodMs) << "flash against beep";
    }
    EXPECT_LE(heldOff, Seconds / 4) << "cues at which the painter itself was held off";

    // Frames shown per second: the project's 30 over the frames played, whatever the repaint rate
    // (250 a second here). A frame may go unshown only when no repaint came while the clock was in
    // its period (the painter was held off), never when one did.
    ASSERT_GE(presentedFrames, 2);
    const int span = int(frameIndexAt(lastPresented) - frameIndexAt(firstPresented)) + 1;
    EXPECT_LE(presentedFrames, span);
    int unpainted = 0;
    int passedOver = 0;
    std::vector<qint64> presentedPositions;
    for (const Presenter::Paint &paint : presenter.paints) {
        if (paint.presented >= 0 && (presentedPositions.empty() || presentedPositions.back() != paint.presented))
            presentedPositions.push_back(paint.presented);
    }
    for (size_t i = 1; i < presentedPositions.size(); ++i) {
        for (qint64 n = frameIndexAt(presentedPositions[i - 1]) + 1; n < frameIndexAt(presentedPositions[i]); ++n) {
            const qint64 frame = frameStart(n);
            const qint64 next = frameStart(n + 1);
            const bool painted =
                std::any_of(presenter.paints.begin(), presenter.paints.end(),
                            [frame, next](const auto &p) { return p.clockBefore >= frame && p.clock < next; });
            ++(painted ? passedOver : unpainted);
        }
    }
    EXPECT_EQ(passedOver, 0) << "frames passed over although repainted in their time";
    EXPECT_EQ(lastPresented, frameStart(frameIndexAt(endTicks - 1))) << "the last frame of the document is shown";
    const double shownPerSecond =
        presentedFrames * double(TicksPerSecond) / double(lastPresented - firstPresented + Period);

    double mean = 0;
    double worst = 0;
    for (double offset : offsetsMs) {
        mean += offset / offsetsMs.size();
        worst = std::max(worst, std::abs(offset));
    }
    std::cout << "[ figures  ] " << cores << " cores: flash minus beep mean " << mean << " ms, worst " << worst
              << " ms over " << offsetsMs.size() << " cues (" << heldOff << " with the painter held off); "
              << presentedFrames << " frames presented, " << shownPerSecond << " a second of document (" << unpainted
              << " not repainted in their time, " << player->mediaProcessor()->starvedPresents()
              << " presents found the queue dry); first " << (firstPresentedNs - playedAtNs) / 1e6
              << " ms after play; offsets:";
    for (double offset : offsetsMs)
        std::cout << ' ' << std::lround(offset);
    std::cout << "; heard minus clock:";
    for (double ms : heardMinusClockMs)
        std::cout << ' ' << std::lround(ms);
    std::cout << std::endl;
    RecordProperty("meanOffsetMs", std::to_string(mean));
    RecordProperty("worstOffsetMs", std::to_string(worst));
}

} // namespace
