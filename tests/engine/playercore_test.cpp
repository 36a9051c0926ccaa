// The preview's engine side on real parts: a render context composing on the GL device, the media
// processor's thread, the audio renderer (silent, on a clock the test moves, or on a sound server of
// the case's own) and the notices through the real message boxes.

#include "engine/playercore.h"

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/audio/audiorender.h"
#include "engine/core.h"
#include "engine/mediaprocessor.h"
#include "engine/playercorenotices.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/engine/passwatch.h"
#include "tests/support/mediafiles.h"
#include "tests/support/messageboxcatcher.h"
#include "tests/support/privatepulseserver.h"
#include "uilib/app/notannoyingmessagetimer.h"
#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

constexpr qint64 PlayerTicksPerSecond = 10000000;
constexpr qint64 PlayerTicksPerMs = 10000;
const QString MissingSink = QStringLiteral("kv_no_such_sink");

// The test video: 15 frames a second, each frame a flat grey whose level counts the frame number
// modulo 13, so that a painted picture tells which frame it shows, under a white band along the top
// edge that tells which way up it is painted.
constexpr int VideoFps = 15;
constexpr int GreyLevels = 13;
constexpr int VideoSeconds = 60;

bool writeCountingVideo(const QString &path, int seconds)
{
    return kvtest::runFfmpeg(
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=160x90:r=%1:d=%2").arg(VideoFps).arg(seconds), QStringLiteral("-vf"),
         QStringLiteral("geq=lum='32+mod(N\\,%1)*14':cb=128:cr=128,drawbox=x=0:y=0:w=iw:h=12:color=white:t=fill")
             .arg(GreyLevels),
         QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
         QStringLiteral("-qp"), QStringLiteral("0"), QStringLiteral("-g"), QString::number(VideoFps),
         QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
}

// The frame number (modulo 13) a grey level of the counting video stands for; limited-range luma
// 32 + 14 k comes out as 255 / 219 x (16 + 14 k), never black.
int greyIndex(QRgb pixel)
{
    const double scale = 255.0 / 219.0;
    return int((qGray(pixel) - 16.0 * scale) / (14.0 * scale) + 0.5);
}

// The counting frame due at a time.
int dueIndex(qint64 ticks)
{
    return int((ticks * VideoFps / PlayerTicksPerSecond) % GreyLevels);
}

// Distance of two frame numbers modulo 13.
int indexDistance(int a, int b)
{
    const int d = ((a - b) % GreyLevels + GreyLevels) % GreyLevels;
    return std::min(d, GreyLevels - d);
}

// A document holding one video clip of the counting video from 0.
struct VideoProject
{
    explicit VideoProject(const QString &folder, int seconds)
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        const QString path = folder + QStringLiteral("/counting.mp4");
        valid = writeCountingVideo(path, seconds);
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(path);
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(seconds * 1000)));
        item.properties.insert(PropertyKeys::ImageSize, QSize(160, 90));
        doc.libraryModel()->mergeItems({item});
        clip = doc.createClip(Enums::VideoClip, doc.mainVideoTrack(true), item.uuid, Time(0), Time(), {});
        valid = valid && !clip.isEmpty();
    }

    Document doc;
    QString clip;
    bool valid = false;
};

// Turns the GUI thread's event loop until the condition holds or the bound passes.
bool processPlayerEventsUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.hasExpired(timeoutMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QImage paintedFrame(playercore &player, const QSize &size = QSize(160, 90))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QPainter painter(&image);
    player.paint(&painter, image.rect());
    painter.end();
    return image;
}

bool isBlack(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}

QList<NotAnnoyingMessageTimer *> quietMomentTimers()
{
    return CSystemTools::instance().findChildren<NotAnnoyingMessageTimer *>(QString(), Qt::FindDirectChildrenOnly);
}

// Each case has settings of its own in a temporary file, handed to the application as the editor's
// shell does.
class PlayerCoreTest : public ::testing::Test
{
protected:
    PlayerCoreTest()
        : settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
        // Notices still waiting from an earlier case of this process are not this case's.
        qDeleteAll(quietMomentTimers());
        app()->setSettings(&settings);
    }
    ~PlayerCoreTest() override
    {
        player.reset();
        app()->setSettings(nullptr);
    }

    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    // A player whose renderer's clock, silent (no session on a missing device), runs on the test's
    // milliseconds.
    void startSilentPlayer()
    {
        settings.setAudioRenderDevice(MissingSink);
        startPlayer();
    }

    void startPlayer()
    {
        player = std::make_unique<playercore>();
        player->setMillisecondSource([this] { return nowMs.load(); });
        player->setPassObserver(watch.observer());
        player->init();
    }

    // Waits until the frame-cache thread shows a composed picture of the frame size.
    bool waitForFrontFrame(const QSize &size)
    {
        return watch.waitUntil([this, size] {
            const std::shared_ptr<QImage> front = player->mediaProcessor()->frontFrame();
            const bool ready = front && front->size() == size;
            player->mediaProcessor()->releaseFrontFrame();
            return ready;
        });
    }

    // The counting frame the front picture shows; -1 without one.
    int frontIndex()
    {
        const std::shared_ptr<QImage> front = player->mediaProcessor()->frontFrame();
        const int index =
            front && !front->isNull() ? greyIndex(front->pixel(front->width() / 2, front->height() / 2)) : -1;
        player->mediaProcessor()->releaseFrontFrame();
        return index;
    }

    // Waits until the clock runs and the queue holds the frame due at its time.
    // Waits until the queue holds the frame due now, or the one due this many ticks after now.
    bool waitForFrameDueNow(qint64 ahead = 0)
    {
        mediaprocessor *processor = player->mediaProcessor();
        return watch.waitUntil([this, processor, ahead] {
            const qint64 now = player->position();
            const qint64 first = processor->firstQueuedPosition();
            const int queued = processor->queuedFrames();
            return processor->clock()->isRunning() && queued > 0 &&
                   first + queued * qint64(player->framePeriod()) > now + ahead;
        });
    }

    QTemporaryDir folder;
    SettingsProvider settings;
    std::atomic<qint64> nowMs{0};
    PassWatch watch;
    // Outlives the player, whose threads read it until the player is gone.
    std::unique_ptr<VideoProject> project;
    std::unique_ptr<playercore> player;
};

struct QualityCase
{
    UiEnums::PreviewQuality quality;
    double aspect;
    QSize frameSize;
    int framePeriod;
};

TEST_F(PlayerCoreTest, PreviewQualityAndAspectGiveTheFrameSizeAndPeriodTheThreadComposesAt)
{
    project = std::make_unique<VideoProject>(folder.path(), 2);
    ASSERT_TRUE(project->valid);
    startSilentPlayer();
    EXPECT_FALSE(player->frameSize().isValid()) << "no aspect yet";
    player->onDocumentChanged(&project->doc);

    // Each row differs from the one before, so that the setting's change signal reaches the player.
    const QualityCase cases[] = {
        {UiEnums::Lowest, 16.0 / 9.0, QSize(640, 360), 666666}, {UiEnums::Low, 16.0 / 9.0, QSize(960, 540), 666666},
        {UiEnums::Normal, 16.0 / 9.0, QSize(960, 540), 333333}, {UiEnums::Normal, 9.0 / 16.0, QSize(540, 960), 333333},
        {UiEnums::Lowest, 9.0 / 16.0, QSize(360, 640), 666666},
    };
    for (const QualityCase &row : cases) {
        SCOPED_TRACE(QString::number(row.quality).toStdString() + " at " + std::to_string(row.aspect));
        player->onAspectChanged(row.aspect);
        settings.setPreviewQuality(row.quality);
        EXPECT_EQ(player->framePeriod(), row.framePeriod);
        EXPECT_EQ(player->frameSize(), row.frameSize);
        EXPECT_TRUE(waitForFrontFrame(row.frameSize)) << "the media processor composes at the new size";
    }
}

TEST_F(PlayerCoreTest, TheSameAspectAgainChangesNothing)
{
    startSilentPlayer();
    player->onAspectChanged(16.0 / 9.0);
    EXPECT_EQ(player->frameSize(), QSize(960, 540));
    {
        // The quality changes behind the player's back: only a new aspect may pick it up.
        const QSignalBlocker quiet(&settings);
        settings.setPreviewQuality(UiEnums::Lowest);
    }
    player->onAspectChanged(16.0 / 9.0);
    EXPECT_EQ(player->frameSize(), QSize(960, 540));
    player->onAspectChanged(4.0 / 3.0);
    EXPECT_EQ(player->frameSize(), playercore::previewFrameSize(UiEnums::Lowest, 4.0 / 3.0));
}

TEST_F(PlayerCoreTest, AnEngineTheMachineCannotDecodeWithIsWrittenBackOnceAndDoesNotLoop)
{
    core::instance().detectCapabilities();
    const bool hardware = core::instance().capabilities() & core::HardwareDecoding;
    settings.setDecoderEngine(UiEnums::Dx11);
    QSignalSpy written(&settings, &SettingsProvider::decoderEngineChanged);
    startSilentPlayer();

    const UiEnums::DecoderEngine expected = hardware ? UiEnums::Dx11 : UiEnums::Dx9;
    EXPECT_EQ(settings.decoderEngine(), expected);
    EXPECT_EQ(written.count(), hardware ? 0 : 1);
    EXPECT_EQ(core::instance().thumbGenerator()->renderEngine(), hardware ? 11 : 9);

    // Asked again while running: the request and the same fallback, one write each.
    written.clear();
    settings.setDecoderEngine(UiEnums::Dx11);
    EXPECT_EQ(settings.decoderEngine(), expected);
    EXPECT_EQ(written.count(), hardware ? 0 : 2);
    EXPECT_EQ(core::instance().thumbGenerator()->renderEngine(), hardware ? 11 : 9);
}

TEST_F(PlayerCoreTest, PlaysTheDocumentPaintingBlackThenTheFrameDueAtTheClock)
{
    project = std::make_unique<VideoProject>(folder.path(), 3);
    ASSERT_TRUE(project->valid);
    settings.setPreviewQuality(UiEnums::Lowest);
    startSilentPlayer();

    EXPECT_TRUE(isBlack(paintedFrame(*player))) << "nothing to show yet";
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    player->setCurrentPosition(0);
    ASSERT_TRUE(waitForFrontFrame(QSize(640, 360)));
    const QImage first = paintedFrame(*player);
    EXPECT_FALSE(isBlack(first));
    EXPECT_EQ(greyIndex(first.pixel(80, 45)), 0);
    EXPECT_GT(qGray(first.pixel(80, 2)), 230) << "the band of the video's top rows is painted at the top";
    EXPECT_LT(qGray(first.pixel(80, 87)), 100);

    player->onPlay();
    ASSERT_TRUE(waitForFrameDueNow());
    const qint64 started = player->position();
    nowMs += 1000;
    EXPECT_EQ(player->position(), started + 1000 * PlayerTicksPerMs) << "the clock runs on the renderer's time base";
    ASSERT_TRUE(waitForFrameDueNow());
    const QImage later = paintedFrame(*player);
    const qint64 presented = player->mediaProcessor()->presentedPosition();
    EXPECT_LT(std::abs(player->position() - presented), player->framePeriod());
    EXPECT_LE(indexDistance(greyIndex(later.pixel(80, 45)), dueIndex(player->position())), 1);

    player->onPause();
    EXPECT_FALSE(player->audioRender()->isRunning());
}

TEST_F(PlayerCoreTest, PictureStaysWithinOneFrameOfTheClockOverAMinuteOfPlayback)
{
    project = std::make_unique<VideoProject>(folder.path(), VideoSeconds);
    ASSERT_TRUE(project->valid);
    settings.setPreviewQuality(UiEnums::Lowest);
    startSilentPlayer();
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    player->setCurrentPosition(0);
    player->onPlay();
    ASSERT_TRUE(waitForFrameDueNow());

    // Frame by frame through the minute, the clock stepped as the sound device would move it.
    const qint64 startMs = nowMs.load();
    const qint64 startClock = player->position();
    const int steps = (VideoSeconds - 1) * VideoFps;
    int worstDistance = 0;
    qint64 worstLagTicks = 0;
    mediaprocessor *processor = player->mediaProcessor();
    const qint64 end = qint64(VideoSeconds) * PlayerTicksPerSecond;
    for (int step = 1; step <= steps; ++step) {
        // The next frame is composed before the clock reaches it, and the queue stays half full, as
        // when playback keeps up: a starved present, or a queue run low, pauses the clock at the
        // picture on screen, which is not what this case measures.
        ASSERT_TRUE(waitForFrameDueNow(PlayerTicksPerSecond / VideoFps)) << "step " << step;
        ASSERT_TRUE(watch.waitUntil([&] {
            const qint64 queued = processor->queuedFrames();
            return queued >= playercore::QueueLimit / 2 ||
                   processor->firstQueuedPosition() + queued * player->framePeriod() >= end;
        })) << "step "
            << step;
        nowMs.store(startMs + step * 1000 / VideoFps);
        ASSERT_TRUE(waitForFrameDueNow()) << "step " << step;
        const QImage painted = paintedFrame(*player, QSize(32, 18));
        const qint64 clock = player->position();
        const qint64 lag = clock - player->mediaProcessor()->presentedPosition();
        worstLagTicks = std::max(worstLagTicks, std::abs(lag));
        // One frame, give or take the clock's resolution of one millisecond.
        ASSERT_LE(std::abs(lag), player->framePeriod() + PlayerTicksPerMs) << "step " << step;
        const int distance = indexDistance(greyIndex(painted.pixel(16, 9)), dueIndex(clock));
        worstDistance = std::max(worstDistance, distance);
        ASSERT_LE(distance, 1) << "step " << step << " at " << clock;
    }
    EXPECT_GE(player->position() - startClock, (VideoSeconds - 1) * PlayerTicksPerSecond - player->framePeriod());
    RecordProperty("worstLagTicks", std::to_string(worstLagTicks));
}

// A paint while playing asks for the next one for when the next frame falls due by the clock: a page
// that repaints only on its own tick, which beats against the frame period, showed frames up to a
// whole period after their time.
TEST_F(PlayerCoreTest, EachPaintWhilePlayingAsksForTheNextOneWhenTheNextFrameFallsDue)
{
    project = std::make_unique<VideoProject>(folder.path(), 3);
    ASSERT_TRUE(project->valid);
    settings.setPreviewQuality(UiEnums::Normal);
    startSilentPlayer();
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    player->setCurrentPosition(0);
    ASSERT_TRUE(waitForFrontFrame(QSize(960, 540)));
    paintedFrame(*player);
    EXPECT_EQ(player->nextFrameDueMs(), -1) << "paused, no frame falls due";

    player->onPlay();
    ASSERT_TRUE(waitForFrameDueNow(PlayerTicksPerSecond / 10));
    const qint64 startMs = nowMs.load();
    // The preview's frame n starts at round(n x 10^7 / 30) ticks.
    const auto frameStart = [](qint64 n) { return (2 * n * PlayerTicksPerSecond + 30) / 60; };
    // Milliseconds of play: at a frame's start, inside one, a tick before the next, across seconds.
    for (const qint64 ms : {0, 1, 10, 33, 34, 50, 66, 67, 99, 100, 533, 1000, 1501}) {
        SCOPED_TRACE("at " + std::to_string(ms) + " ms of play");
        nowMs.store(startMs + ms);
        ASSERT_TRUE(waitForFrameDueNow(PlayerTicksPerSecond / 10));
        paintedFrame(*player, QSize(32, 18));
        const qint64 clock = player->position();
        qint64 next = clock * 30 / PlayerTicksPerSecond;
        while (frameStart(next) <= clock)
            ++next;
        const qint64 expectedMs = (frameStart(next) - clock + PlayerTicksPerMs - 1) / PlayerTicksPerMs;
        EXPECT_EQ(player->nextFrameDueMs(), expectedMs) << "clock " << clock;
    }

    player->onPause();
    paintedFrame(*player);
    EXPECT_EQ(player->nextFrameDueMs(), -1) << "paused again";
}

TEST_F(PlayerCoreTest, FreezesForAnExportAndThawsAfterIt)
{
    project = std::make_unique<VideoProject>(folder.path(), 2);
    ASSERT_TRUE(project->valid);
    startSilentPlayer();
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    ASSERT_TRUE(waitForFrontFrame(QSize(960, 540)));
    ASSERT_EQ(frontIndex(), 0);

    // The export dialog asks and then polls until the player is idle.
    player->freeze();
    ASSERT_TRUE(watch.waitUntil([this] { return player->isFrozen(); }));
    player->setCurrentPosition(PlayerTicksPerSecond);
    ASSERT_TRUE(watch.waitPasses(3));
    EXPECT_TRUE(player->isFrozen());
    EXPECT_EQ(frontIndex(), 0) << "nothing is composed while frozen";

    player->unfreeze();
    ASSERT_TRUE(watch.waitUntil([this] { return !player->isFrozen(); }));
    ASSERT_TRUE(watch.waitUntil([this] { return indexDistance(frontIndex(), dueIndex(PlayerTicksPerSecond)) <= 1; }))
        << "the seek asked for while frozen is composed after the thaw";
    EXPECT_LE(indexDistance(greyIndex(paintedFrame(*player).pixel(80, 45)), dueIndex(PlayerTicksPerSecond)), 1);
}

// --- sound devices and the notices ------------------------------------------------------------

class PlayerCoreSoundTest : public PlayerCoreTest
{
protected:
    void SetUp() override
    {
        if (!server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
    }
    void TearDown() override { CSystemTools::instance().setMainWindow(nullptr); }

    // A sink no session can be opened on: more channels than the mixer makes.
    bool addBrokenSink()
    {
        QStringList map;
        for (int i = 0; i < 10; ++i)
            map << QStringLiteral("aux%1").arg(i);
        return !server
                    .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=kv_broken"), QStringLiteral("channels=10"),
                            QStringLiteral("channel_map=") + map.join(QLatin1Char(','))})
                    .isNull();
    }

    bool setDefaultSink(const QString &name)
    {
        return !server.pactl({QStringLiteral("set-default-sink"), name}).isNull();
    }

    kvtest::PrivatePulseServer server;
};

TEST_F(PlayerCoreSoundTest, MissingDeviceIsToldOnceWhenTheMainWindowIsActiveAndIdle)
{
    const int timersBefore = quietMomentTimers().size();
    MessageBoxCatcher catcher;
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);

    startSilentPlayer();
    EXPECT_TRUE(player->audioRender()->deviceId().isEmpty()) << "no session is opened";
    const QList<NotAnnoyingMessageTimer *> timers = quietMomentTimers();
    ASSERT_EQ(timers.size(), timersBefore + 1);
    NotAnnoyingMessageTimer *notice = timers.last();

    // The main window is not shown yet: the notice waits.
    QSignalSpy postponed(notice, &NotAnnoyingMessageTimer::postponed);
    QSignalSpy shown(notice, &QObject::destroyed);
    ASSERT_TRUE(postponed.wait(10000));
    EXPECT_TRUE(catcher.texts().isEmpty());

    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_TRUE(processPlayerEventsUntil([&catcher] { return !catcher.texts().isEmpty(); }));
    EXPECT_EQ(catcher.texts(), QStringList{playercorenotices::missingDeviceNoticeText()});
    EXPECT_EQ(quietMomentTimers().size(), timersBefore);
}

TEST_F(PlayerCoreSoundTest, EachFailedOpeningIsToldOnceAMomentAfterIt)
{
    ASSERT_TRUE(addBrokenSink());
    MessageBoxCatcher catcher;
    settings.setAudioRenderDevice(QStringLiteral("default"));
    startPlayer();
    ASSERT_EQ(player->audioRender()->deviceId(), kvtest::PrivatePulseServer::sinkName());

    // The default output moves onto the broken sink, away and back: two failed openings.
    for (int failure = 1; failure <= 2; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(setDefaultSink(QStringLiteral("kv_broken")));
        ASSERT_TRUE(processPlayerEventsUntil([this] { return player->notices()->pendingDeviceErrorNotices() == 1; }));
        EXPECT_EQ(catcher.texts().size(), failure - 1) << "not at once";
        const QTimer *timer = player->notices()->findChild<QTimer *>(QStringLiteral("deviceErrorNotice"));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), playercorenotices::DeviceErrorDelayMs);
        ASSERT_TRUE(processPlayerEventsUntil([&catcher, failure] { return catcher.texts().size() == failure; }));
        EXPECT_EQ(catcher.texts().last(), playercorenotices::deviceErrorNoticeText());
        EXPECT_TRUE(player->audioRender()->deviceId().isEmpty()) << "silent after the failure";

        ASSERT_TRUE(setDefaultSink(kvtest::PrivatePulseServer::sinkName()));
        ASSERT_TRUE(processPlayerEventsUntil(
            [this] { return player->audioRender()->deviceId() == kvtest::PrivatePulseServer::sinkName(); }));
    }
    EXPECT_EQ(catcher.texts().size(), 2);
}

TEST_F(PlayerCoreSoundTest, WithoutASoundServerBothNoticesComeAndThePictureGoesOn)
{
    server.kill();
    qputenv("PULSE_SERVER", "unix:/nonexistent/kv-no-such-server");
    project = std::make_unique<VideoProject>(folder.path(), 2);
    ASSERT_TRUE(project->valid);
    MessageBoxCatcher catcher;
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);

    settings.setAudioRenderDevice(QStringLiteral("default"));
    startPlayer();
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    player->onPlay();
    ASSERT_TRUE(waitForFrameDueNow());
    // A closed message box leaves no window active on this platform; the user comes back to the
    // main window.
    ASSERT_TRUE(processPlayerEventsUntil([&catcher, &mainWindow] {
        if (!QApplication::activeModalWidget())
            QApplication::setActiveWindow(&mainWindow);
        return catcher.texts().size() == 2;
    }));
    EXPECT_TRUE(catcher.texts().contains(playercorenotices::managerNoticeText()));
    EXPECT_TRUE(catcher.texts().contains(playercorenotices::missingDeviceNoticeText()));

    nowMs += 500;
    ASSERT_TRUE(waitForFrameDueNow());
    EXPECT_FALSE(isBlack(paintedFrame(*player)));
    EXPECT_GE(player->position(), 500 * PlayerTicksPerMs);
}

TEST_F(PlayerCoreSoundTest, ALostDeviceOtherThanTheDefaultGoesOnSilentlyFromThePosition)
{
    settings.setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    startPlayer();
    ASSERT_EQ(player->audioRender()->deviceId(), kvtest::PrivatePulseServer::sinkName());

    const qint64 position = 3 * PlayerTicksPerSecond;
    emit player->audioRender()->sessionDisconnected(position, true, 0);
    ASSERT_TRUE(processPlayerEventsUntil([this] { return player->audioRender()->deviceId().isEmpty(); }));
    EXPECT_TRUE(player->audioRender()->isRunning());
    const qint64 before = player->position();
    EXPECT_GE(before, position);
    nowMs += 250;
    EXPECT_EQ(player->position(), before + 250 * PlayerTicksPerMs) << "the silent clock runs on";
}

TEST_F(PlayerCoreSoundTest, AFormatChangeReopensTheDeviceAndPlaysOnFromThePosition)
{
    project = std::make_unique<VideoProject>(folder.path(), 5);
    ASSERT_TRUE(project->valid);
    settings.setPreviewQuality(UiEnums::Lowest);
    settings.setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    startPlayer();
    ASSERT_EQ(player->audioRender()->deviceId(), kvtest::PrivatePulseServer::sinkName());
    player->onDocumentChanged(&project->doc);
    player->onAspectChanged(16.0 / 9.0);
    player->setCurrentPosition(0);
    ASSERT_TRUE(waitForFrontFrame(QSize(640, 360)));

    const qint64 position = 2 * PlayerTicksPerSecond;
    emit player->audioRender()->sessionDisconnected(position, true, 2);
    ASSERT_TRUE(processPlayerEventsUntil([this] { return player->audioRender()->isPlaying(); }));
    EXPECT_EQ(player->audioRender()->deviceId(), kvtest::PrivatePulseServer::sinkName()) << "the same device";
    EXPECT_GE(player->position(), position);
    EXPECT_LT(player->position(), position + 2 * PlayerTicksPerSecond);
    player->onPause();
}

} // namespace
