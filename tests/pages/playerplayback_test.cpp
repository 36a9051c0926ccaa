// The player page playing a project of three clips for 10 s on real parts: the engine composing on
// Mesa, its sound on a PulseAudio null sink of the case's own, the page's own picture painted on an X
// server. Each clip is a 10 s black video that flashes white for three frames at every half second
// past a whole one (each clip cut from it where the one before ended, so the flashes run on across
// the cuts), under a sound that beeps at those instants. What the page painted (the frame the engine
// presented in each paint of the page's picture) and what the sink's monitor heard are put on the
// monotonic wall clock: the first painted frame of every flash must come within 40 ms of the moment
// its own sound was heard, and no frame may be passed over while the page painted in its time.
//
// A real-time case: the xvfb job runs it alone; elsewhere it skips. The measuring of a cue is checked
// on its own on made-up paints, in every run.

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "tests/pages/playertesting.h"
#include "tests/support/flashbeep.h"
#include "tests/support/paintlog.h"
#include "tests/support/privatepulseserver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <mutex>
#include <vector>

namespace {

namespace PK = PropertyKeys;
using namespace flashbeep;

constexpr int Seconds = 10;
constexpr double ToleranceMs = 40.0;

// Three clips of the flashing video (0-3, 3-7, 7-10 s, each trimmed to where the one before ended)
// and the beeps on a track of their own.
struct FlashProject
{
    explicit FlashProject(const QString &folder)
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        valid = flashbeep::writeMedia(folder, Seconds);
        const QString video = flashbeep::videoPath(folder);
        const QString sound = flashbeep::soundPath(folder);
        const MediaLibraryItem picture = playertest::libraryItem(Enums::VideoClip, video, Seconds, false);
        const MediaLibraryItem beeps = playertest::libraryItem(Enums::AudioClip, sound, Seconds, true);
        doc.libraryModel()->mergeItems({picture, beeps});
        const QString track = doc.mainVideoTrack(true);
        const int cuts[] = {0, 3000, 7000, 10000};
        for (int i = 0; i < 3; ++i) {
            const QString clip = doc.createClip(Enums::VideoClip, track, picture.uuid, Time::fromMsecs(cuts[i]),
                                                Time::fromMsecs(cuts[i + 1] - cuts[i]), {});
            valid = valid && !clip.isEmpty();
            if (!clip.isEmpty() && cuts[i] > 0)
                doc.setClipProperty(clip, PK::LeftTrimSize, QVariant::fromValue(Time::fromMsecs(cuts[i])),
                                    Enums::DontMerge);
        }
        const QString audio = doc.addTrack(Enums::AudioTrack, QString());
        valid = valid && !doc.createClip(Enums::AudioClip, audio, beeps.uuid, Time(0), Time(), {}).isEmpty();
    }

    Document doc;
    bool valid = false;
};

// Paints every stepMs from 0 to 2 s of a clock that runs with the wall clock, none within the gaps
// (milliseconds, from and to); each shows the frame due, white within the flash at 0.5 s unless the
// flash is passed over.
std::vector<PaintedFrame> madePaints(int stepMs, const std::vector<std::pair<int, int>> &gaps, bool flashShown)
{
    std::vector<PaintedFrame> paints;
    for (int ms = 0; ms < 2000; ms += stepMs) {
        if (std::any_of(gaps.begin(), gaps.end(), [ms](const auto &gap) { return ms >= gap.first && ms < gap.second; }))
            continue;
        const qint64 clock = qint64(ms) * 10000;
        const qint64 presented = frameStart(frameIndexAt(clock));
        const bool inFlash = presented >= TicksPerSecond / 2 && presented < frameStart(15 + FlashFrames);
        paints.push_back({qint64(ms) * 1000000, clock, clock, presented, inFlash && flashShown});
    }
    return paints;
}

struct CueCase
{
    const char *what;
    std::vector<std::pair<int, int>> gaps;
    bool flashShown;
    std::vector<qint64> beepsMs;
    CueMeasure::Kind kind;
    double offsetMs;
};

// The flash at 0.5 s against a beep heard 5 ms after it unless the case says otherwise.
TEST(FlashCueMeasure, EachCueIsMeasuredOnTheFlashsOwnFramesOrToldApart)
{
    const CueCase cases[] = {
        {"painted in time", {}, true, {500 + 5, 1505}, CueMeasure::Measured, -5.0},
        // Its second frame (due at 533.3 ms) is the first painted, at 540 ms.
        {"first frame of the flash not painted", {{490, 535}}, true, {505, 1505}, CueMeasure::Measured, 540 - 538.333},
        // Not the flash of 1.5 s, a second later.
        {"painter held off through the flash", {{450, 650}}, true, {505, 1505}, CueMeasure::HeldOff, 0.0},
        {"painter held off just before the flash", {{440, 510}}, true, {505, 1505}, CueMeasure::HeldOff, 0.0},
        {"painted while due, never white", {}, false, {505, 1505}, CueMeasure::PassedOver, 0.0},
        {"no beep near the cue", {}, true, {1505}, CueMeasure::NoBeep, 0.0},
    };
    for (const CueCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<qint64> beepsNs;
        for (const qint64 ms : c.beepsMs)
            beepsNs.push_back(ms * 1000000);
        const CueMeasure measure =
            measureCue(madePaints(10, c.gaps, c.flashShown), beepsNs, TicksPerSecond / 2, 2 * Period * 100);
        EXPECT_EQ(measure.kind, c.kind);
        if (c.kind == CueMeasure::Measured) {
            EXPECT_NEAR(measure.offsetMs, c.offsetMs, 0.01);
        }
    }
}

class PlayerPlayback : public playertest::PlayerTest
{
protected:
    // The player's engine reads the project on its own thread until the player is gone: the project
    // goes after it, whichever way the case ends.
    void TearDown() override
    {
        player.reset();
        flashes.reset();
        PlayerTest::TearDown();
    }

    std::unique_ptr<FlashProject> flashes;
};

TEST_F(PlayerPlayback, ThreeClipsPlayWithEveryFrameAndTheSoundWithinFortyMs)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        FAIL() << "a real-time case: the xvfb job runs it alone";
    kvtest::PrivatePulseServer server;
    ASSERT_TRUE(server.start()) << "the sound server of the case did not start";
    flashes = std::make_unique<FlashProject>(folder.path());
    ASSERT_TRUE(flashes->valid);
    MonitorRecording monitor;
    ASSERT_TRUE(monitor.start());
    settings.setPreviewQuality(UiEnums::Normal);
    settings.setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    player = std::make_unique<Player>();
    player->resize(800, 500);
    player->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(player.get()));
    player->rebind(&flashes->doc);
    playercore *core = player->playerCore().data();
    PaintLog log(player->renderContainer()->videoRender(), core);
    player->setCurrentPosition(Time(0));

    QElapsedTimer waited;
    waited.start();
    const auto turnUntil = [&waited](const std::function<bool()> &condition, int timeoutMs) {
        waited.restart();
        while (!condition() && !waited.hasExpired(timeoutMs))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return condition();
    };
    ASSERT_TRUE(turnUntil(
        [&] {
            const std::shared_ptr<QImage> front = core->mediaProcessor()->frontFrame();
            const bool shown = front && front->size() == QSize(960, 540);
            core->mediaProcessor()->releaseFrontFrame();
            return shown;
        },
        30000))
        << "first picture";

    const qint64 endTicks = Seconds * TicksPerSecond;
    QSignalSpy stopped(player.get(), &Player::stoppedAtDocEnd);
    log.recording = true;
    player->play();
    ASSERT_TRUE(turnUntil([&] { return stopped.count() > 0; }, 60000)) << "playback did not reach the end";
    // The sink plays what was queued before the stop for a moment longer; the page paints the frame it
    // stopped on in the meantime (on a loaded machine it may not have before the stop was told).
    turnUntil([] { return false; }, 300);
    log.recording = false;
    monitor.stop();
    EXPECT_EQ(player->state(), Player::Paused);
    // Stopped at the end: the engine holds the clock on the last frame, a millisecond before it.
    EXPECT_GE(player->currentPosition(), Time(endTicks) - Time::fromMsecs(1)) << "stopped at the end";
    EXPECT_LE(player->currentPosition(), Time(endTicks));

    // Frames passed over while the page painted in their time.
    std::vector<qint64> presented;
    for (const PaintLog::Paint &paint : log.paints)
        if (paint.presented >= 0 && (presented.empty() || presented.back() != paint.presented))
            presented.push_back(paint.presented);
    int passedOver = 0;
    int unpainted = 0;
    for (size_t i = 1; i < presented.size(); ++i) {
        EXPECT_GT(presented[i], presented[i - 1]) << "in order";
        for (qint64 n = frameIndexAt(presented[i - 1]) + 1; n < frameIndexAt(presented[i]); ++n) {
            const qint64 from = frameStart(n);
            const qint64 to = frameStart(n + 1);
            const bool painted = std::any_of(log.paints.begin(), log.paints.end(), [from, to](const auto &p) {
                return p.clockBefore >= from && p.clock < to;
            });
            ++(painted ? passedOver : unpainted);
        }
    }
    EXPECT_EQ(passedOver, 0) << "frames passed over although the page painted in their time";
    ASSERT_FALSE(presented.empty());
    EXPECT_EQ(presented.back(), frameStart(frameIndexAt(endTicks - 1))) << "the last frame is shown";

    // Each flash against its beep. A flash the page never painted while it was due (the machine gave
    // its thread no time) says nothing of the engine; a flash passed over while the page painted does.
    const std::vector<qint64> beeps = monitor.beepOnsetsNs();
    ASSERT_GE(beeps.size(), size_t(Seconds)) << "beeps heard";
    std::vector<double> offsets;
    int heldOff = 0;
    for (int k = 0; k < Seconds; ++k) {
        SCOPED_TRACE("the flash at " + std::to_string(k) + ".5 s");
        const qint64 cue = k * TicksPerSecond + TicksPerSecond / 2;
        const CueMeasure measure = measureCue(log.paints, beeps, cue, 2 * Period * 100);
        EXPECT_NE(measure.kind, CueMeasure::PassedOver) << "the page painted while the flash was due, never white";
        EXPECT_NE(measure.kind, CueMeasure::NoBeep) << "no beep heard near the cue";
        heldOff += measure.kind == CueMeasure::HeldOff ? 1 : 0;
        if (measure.kind != CueMeasure::Measured)
            continue;
        offsets.push_back(measure.offsetMs);
        EXPECT_LE(std::abs(offsets.back()), ToleranceMs) << "flash against beep";
    }
    EXPECT_LE(heldOff, Seconds / 4);
    double worst = 0;
    double mean = 0;
    for (double offset : offsets) {
        worst = std::max(worst, std::abs(offset));
        mean += offset / double(offsets.size());
    }
    std::cout << "[ figures  ] flash minus beep mean " << mean << " ms, worst " << worst << " ms over "
              << offsets.size() << " cues (" << heldOff << " held off); " << presented.size() << " frames presented of "
              << Seconds * Fps << " (" << unpainted << " not painted in their time)" << std::endl;
}

} // namespace
