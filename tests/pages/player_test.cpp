// The player page on a real engine and real media: playback states, the end of a play range,
// scrubbing, the trim editor and the request it sends, refreshes after edits, and the one-clip modes.

#include "foundation/timepair.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "tests/pages/playertesting.h"
#include "tests/support/currentdocument.h"
#include "tests/support/videoframes.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/thumbcache.h"
#include "widgets/timeslider.h"

#include <QPainter>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace PK = PropertyKeys;
using playertest::PlayerTest;

namespace {

Time ms(qint64 value)
{
    return Time::fromMsecs(value);
}

QRgb mostCommonOpaqueColor(const QImage &image)
{
    QHash<QRgb, int> counts;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); y += 2)
        for (int x = 0; x < pixels.width(); x += 2)
            if (qAlpha(pixels.pixel(x, y)) == 255)
                ++counts[pixels.pixel(x, y)];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best))
            best = it.key();
    return best;
}

// The ffmpeg program's decode of the clip at `seconds`, at the clip's own 320x180.
QImage ffmpegPicture(const QString &path, double seconds)
{
    const QByteArray rgb = kvtest::ffmpegFrameAt(path, seconds, QStringLiteral("rgb24"));
    if (rgb.size() != 320 * 180 * 3)
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(rgb.constData()), 320, 180, 320 * 3, QImage::Format_RGB888).copy();
}

// The mean difference of two pictures of one size, per channel, from 0 to 255.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB888);
    const QImage right = b.convertToFormat(QImage::Format_RGB888);
    qint64 sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const uchar *l = left.constScanLine(y);
        const uchar *r = right.constScanLine(y);
        for (int x = 0; x < left.width() * 3; ++x)
            sum += std::abs(int(l[x]) - int(r[x]));
    }
    return double(sum) / (left.width() * left.height() * 3);
}

QList<Player::State> statesOf(const QSignalSpy &spy)
{
    QList<Player::State> states;
    for (const QList<QVariant> &arguments : spy)
        states << arguments.at(0).value<Player::State>();
    return states;
}

TEST_F(PlayerTest, TheRangeIsTheDocumentAndTheToolbarIsFortyEightHigh)
{
    openProject();
    player->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(player->slider()->minimum(), Time(0));
    EXPECT_EQ(player->slider()->maximum(), ms(6000));
    EXPECT_EQ(player->toolbar()->height(), 48);
    EXPECT_EQ(player->totalTimeLabel()->text(), QStringLiteral("00:06"));
    EXPECT_TRUE(player->renderContainer()->isEnabled());
}

// The main window builds its player while a project is current: the player follows that project once
// it is whole and shows its first frame.
TEST_F(PlayerTest, BuiltWhileAProjectIsCurrentItShowsTheProjectsFirstFrame)
{
    project = std::make_unique<playertest::ThreeClipProject>(folder.path());
    ASSERT_TRUE(project->valid);
    kvtest::CurrentDocument current(&project->doc);
    makePlayer();
    EXPECT_EQ(player->document(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_EQ(player->document(), &project->doc);
    ASSERT_TRUE(waitForPicture()) << "the engine never showed the project";
    player->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(player->currentPosition(), Time(0));
    const QImage shown = player->renderContainer()->videoRender()->grab().toImage().scaled(
        320, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QString video = folder.filePath(QStringLiteral("clip.mp4"));
    const QImage first = ffmpegPicture(video, 0);
    const QImage later = ffmpegPicture(video, 1.0);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(later.isNull());
    // The preview is scaled twice, so it matches the decode closely but not bit for bit; a second
    // later the test picture has moved on by far more than that.
    const double fromFirst = meanDifference(shown, first);
    const double fromLater = meanDifference(shown, later);
    EXPECT_LT(fromFirst, 6.0) << "a second later: " << fromLater;
    EXPECT_GT(fromLater, 3 * fromFirst) << "the first frame: " << fromFirst;
}

TEST_F(PlayerTest, WithoutADocumentPlayOnlyUnchecksThePlayButton)
{
    makePlayer();
    QSignalSpy states(player.get(), &Player::stateChanged);
    player->playButton()->setChecked(true);
    player->play();
    EXPECT_FALSE(player->playButton()->isChecked());
    EXPECT_EQ(player->state(), Player::Paused);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(player->currentPosition(), Time(0));
}

TEST_F(PlayerTest, PlayPauseAndToggleGoThroughTheStatesWithTheTooltip)
{
    openProject();
    QSignalSpy states(player.get(), &Player::stateChanged);
    player->play();
    EXPECT_EQ(player->state(), Player::Playing);
    EXPECT_TRUE(player->playButton()->isChecked());
    EXPECT_EQ(player->playButton()->toolTip(), QStringLiteral("Пауза"));
    EXPECT_TRUE(player->playTimer()->isActive());
    player->togglePlayback();
    EXPECT_EQ(player->state(), Player::Paused);
    EXPECT_EQ(player->playButton()->toolTip(), QStringLiteral("Воспроизвести"));
    EXPECT_FALSE(player->playTimer()->isActive());
    player->pause(); // already paused: nothing
    player->setState(Player::Playing);
    player->setState(Player::Playing); // the same state: nothing
    EXPECT_EQ(statesOf(states), (QList<Player::State>{Player::Playing, Player::Paused, Player::Playing}));
}

TEST_F(PlayerTest, PlaybackStopsExactlyAtTheEndOfTheRange)
{
    openProject();
    QSignalSpy stopped(player.get(), &Player::stoppedAtDocEnd);
    player->play();
    // The clock passes the end between two ticks of the play timer.
    player->playerCore()->setCurrentPosition(ms(6040).ticks());
    player->onPlayTimer();
    EXPECT_EQ(player->state(), Player::Paused);
    EXPECT_EQ(stopped.count(), 1);
    // At the end: within the last millisecond (the engine keeps the clock on the last frame, a
    // millisecond before the end).
    EXPECT_GE(player->playerCore()->position(), ms(5999).ticks());
    EXPECT_LE(player->playerCore()->position(), ms(6000).ticks());
    EXPECT_GE(player->slider()->value(), ms(5999));
    EXPECT_FALSE(player->playButton()->isChecked());

    // Play again from the end restarts at the start.
    player->play();
    EXPECT_EQ(player->playerCore()->position(), 0);
    EXPECT_EQ(player->state(), Player::Playing);
}

TEST_F(PlayerTest, AnIntervalPlaysToItsMarkAndStopsThere)
{
    openProject();
    QSignalSpy stopped(player.get(), &Player::stoppedAtDocEnd);
    player->playInterval(ms(1000), ms(2500));
    EXPECT_EQ(player->state(), Player::Playing);
    EXPECT_EQ(player->playerCore()->position(), ms(1000).ticks());
    player->playerCore()->setCurrentPosition(ms(2400).ticks());
    player->onPlayTimer();
    EXPECT_EQ(player->state(), Player::Playing) << "before the mark";
    player->playerCore()->setCurrentPosition(ms(2510).ticks());
    player->onPlayTimer();
    EXPECT_EQ(player->state(), Player::Paused);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(player->playerCore()->position(), ms(2510).ticks()) << "not moved to the range's end";
}

TEST_F(PlayerTest, AClickOnThePicturePausesPlayback)
{
    openProject();
    player->show();
    QCoreApplication::processEvents();
    player->play();
    RenderContainer *render = player->renderContainer();
    QTest::mouseClick(render, Qt::LeftButton, Qt::NoModifier, render->renderGeometry().center());
    EXPECT_EQ(player->state(), Player::Paused);
}

struct ScrubCase
{
    qint64 pressMs;
    qint64 moveMs;
    bool scrubs;
};

class PlayerScrubbing : public PlayerTest, public ::testing::WithParamInterface<ScrubCase>
{
};

TEST_P(PlayerScrubbing, OnlyAMoveMoreThan120MsFromThePressScrubs)
{
    const ScrubCase scrub = GetParam();
    openProject();
    QSignalSpy states(player.get(), &Player::stateChanged);
    player->onTimelineSliderPressed(ms(scrub.pressMs));
    EXPECT_TRUE(player->isSliderPressed());
    player->onTimelineSliderMoved(ms(scrub.moveMs));
    EXPECT_EQ(player->playerCore()->position(), ms(scrub.moveMs).ticks()) << "every move seeks";
    if (scrub.scrubs) {
        player->onTimelineSliderMoved(ms(scrub.moveMs + 300));
        EXPECT_EQ(statesOf(states), QList<Player::State>{Player::Scrubbing}) << "entered once";
        player->togglePlayback();
        EXPECT_EQ(player->state(), Player::Scrubbing) << "toggling does nothing while scrubbing";
    }
    player->onTimelineSliderReleased(ms(scrub.moveMs));
    EXPECT_FALSE(player->isSliderPressed());
    EXPECT_EQ(player->state(), Player::Paused);
    EXPECT_EQ(states.count(), scrub.scrubs ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(PressAndMove, PlayerScrubbing,
                         ::testing::Values(ScrubCase{1000, 1120, false}, ScrubCase{1000, 880, false},
                                           ScrubCase{1000, 1121, true}, ScrubCase{1000, 879, true}));

TEST_F(PlayerTest, ScrubbingReturnsToPlayingWhenItStartedWhilePlaying)
{
    openProject();
    player->play();
    player->onTimelineSliderPressed(ms(1000));
    player->onTimelineSliderMoved(ms(2000));
    EXPECT_EQ(player->state(), Player::Scrubbing);
    player->onTimelineSliderReleased(ms(2000));
    EXPECT_EQ(player->state(), Player::Playing);
}

TEST_F(PlayerTest, TenEditsInOneTurnRefreshOnceAndAnUnrelatedKeyNotAtAll)
{
    openProject();
    QCoreApplication::processEvents();
    QSignalSpy refreshes(player->refreshTimer(), &QTimer::timeout);
    for (int i = 0; i < 10; ++i)
        project->doc.setClipProperty(project->clips.at(i % 3), PK::Brightness, 0.01 * (i + 1), Enums::DontMerge);
    EXPECT_EQ(refreshes.count(), 0) << "nothing before the turn ends";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes.count(), 1);
    project->doc.setClipProperty(project->clips.at(0), PK::Volume, 0.5, Enums::DontMerge);
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshes.count(), 1) << "a volume key is no picture key";
}

struct TrimCase
{
    const char *name;
    double speed;
    bool reversed;
    qint64 leftTrimMs; // media time cut at the start before the edit
    qint64 lowerMs;    // where the user leaves the handles, timeline time
    qint64 upperMs;
    qint64 sentLeftMs; // what the request carries, media time
    qint64 sentRightMs;
};

class PlayerTrim : public PlayerTest, public ::testing::WithParamInterface<TrimCase>
{
};

// The second clip (2 to 4 s on the timeline) of a 4 s video. With speed s and a leading trim t, the
// untrimmed media lies on the timeline from 2000 - t / s to 2000 + (4000 - t) / s: the slider's range.
TEST_P(PlayerTrim, TheTrimsGoOutInMediaTimeAsOneRequest)
{
    const TrimCase trim = GetParam();
    openProject();
    const QString uuid = project->clips.at(1);
    project->doc.setClipProperty(uuid, PK::Speed, trim.speed, Enums::DontMerge);
    project->doc.setClipProperty(uuid, PK::Reverse, trim.reversed, Enums::DontMerge);
    project->doc.setClipProperty(uuid, trim.reversed ? PK::RightTrimSize : PK::LeftTrimSize,
                                 QVariant::fromValue(ms(trim.leftTrimMs)), Enums::DontMerge);
    QCoreApplication::processEvents();

    player->setClipToUse(project->clip(1));
    player->onPageChanged(UiEnums::Prop_Trim);
    TimeSlider *slider = player->slider();
    const Time start = ms(2000) - ms(trim.leftTrimMs) / trim.speed;
    EXPECT_EQ(slider->minimum(), start);
    EXPECT_EQ(slider->maximum(), start + ms(4000) / trim.speed);
    EXPECT_TRUE(slider->isTrimEnabled());
    // The handles stand on the clip as the document holds it (a trim set keeps the other end).
    const DocClipPtr clip = project->clip(1);
    EXPECT_EQ(slider->trimRange(), qMakePair(clip->clipPos(), clip->clipPos() + clip->clipDuration()));
    EXPECT_TRUE(player->finishTrimButton()->isVisibleTo(player.get()));
    EXPECT_FALSE(player->fullscreenButton()->isVisibleTo(player.get()));

    QSignalSpy requests(player.get(), &Player::changeClipPropertyRequest);
    slider->setTrimRange(slider->timeToSteps(ms(trim.lowerMs)), slider->timeToSteps(ms(trim.upperMs)));
    player->onPageChanged(UiEnums::Prop_General);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), uuid);
    EXPECT_EQ(requests.at(0).at(1).toString(), QStringLiteral("LeftRightTrimSize"));
    const TimePair sent = requests.at(0).at(2).value<TimePair>();
    EXPECT_EQ(sent.first.toMsecs(), trim.sentLeftMs);
    EXPECT_EQ(sent.second.toMsecs(), trim.sentRightMs);
    EXPECT_FALSE(player->finishTrimButton()->isVisibleTo(player.get()));
}

// Left = (lower - start) x speed, right = (end - upper) x speed, swapped for a reversed clip; a
// handle within 10 ms of an end counts as at that end.
INSTANTIATE_TEST_SUITE_P(Trims, PlayerTrim,
                         ::testing::Values(TrimCase{"plain", 1.0, false, 0, 2500, 3800, 500, 2200},
                                           TrimCase{"speed2", 2.0, false, 1000, 2250, 3000, 1500, 1000},
                                           TrimCase{"snapsAtBothEnds", 1.0, false, 500, 1505, 5495, 0, 0},
                                           TrimCase{"reversedSwaps", 1.0, true, 0, 2500, 3800, 2200, 500}),
                         [](const ::testing::TestParamInfo<TrimCase> &info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ATrimThatKeepsTheClipSendsNothing)
{
    openProject();
    project->doc.setClipProperty(project->clips.at(1), PK::ClipDuration, QVariant::fromValue(ms(1000)),
                                 Enums::DontMerge);
    player->setClipToUse(project->clip(1));
    player->onPageChanged(UiEnums::Prop_Trim);
    QSignalSpy requests(player.get(), &Player::changeClipPropertyRequest);
    player->onPageChanged(UiEnums::Prop_General);
    EXPECT_EQ(requests.count(), 0);
}

TEST_F(PlayerTest, OneClipModeLimitsTheRangeAndClosingItReturnsToTheDocument)
{
    openProject();
    player->setCurrentPosition(ms(5000));
    player->setClipToUse(project->clip(1));
    player->onPageChanged(UiEnums::Prop_General);
    EXPECT_EQ(player->slider()->minimum(), ms(2000));
    EXPECT_EQ(player->slider()->maximum(), ms(4000));
    EXPECT_EQ(player->currentPosition(), ms(2000)) << "outside the clip: its start";
    player->setCurrentPosition(ms(3000));
    player->onPageChanged(UiEnums::MediaLibrary);
    EXPECT_EQ(player->slider()->maximum(), ms(6000));
    EXPECT_EQ(player->currentPosition(), ms(3000));
}

TEST_F(PlayerTest, AnAudioClipShowsTheCoverViewInsteadOfTheVideo)
{
    openProject();
    player->show();
    QCoreApplication::processEvents();
    player->setClipToUse(project->doc.clip(project->audioClip));
    player->onPageChanged(UiEnums::Prop_Audio);
    auto *stack = qobject_cast<QStackedWidget *>(player->renderContainer()->videoRender()->parentWidget());
    ASSERT_NE(stack, nullptr);
    EXPECT_NE(stack->currentWidget(), player->renderContainer()->videoRender());
    // The sound has no cover (and no generator runs here): the user sees the cache's own
    // placeholder for sounds on the cover colour over the picture rectangle, not the engine's black.
    const QRect picture = player->renderContainer()->renderGeometry();
    const QImage shown = player->renderContainer()->grab(picture).toImage();
    // The placeholder is translucent: what shows is it laid over the running theme's cover colour
    // (colour 1005, #CE44A2 in the editor's theme).
    QImage expected(picture.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(themetest::hex("#CE44A2"));
    int state = -1;
    ThumbCache *cache = ThumbCache::instance();
    cache->thumbnailFor(QString(), project->doc.clip(project->audioClip)->filePath(), Enums::AudioClip, picture.size(),
                        1.0, 0, false, false, 0, nullptr, &state);
    ASSERT_NE(state, int(ThumbCache::ThumbReady));
    QPainter(&expected).drawPixmap(expected.rect(),
                                   state == ThumbCache::ThumbNone
                                       ? cache->noThumbPlaceholder(Enums::AudioClip, picture.size(), 1.0)
                                       : cache->generatingPlaceholder(Enums::AudioClip, picture.size(), 1.0));
    EXPECT_EQ(mostCommonOpaqueColor(shown), mostCommonOpaqueColor(expected));
    EXPECT_NE(mostCommonOpaqueColor(shown), QColor(Qt::black).rgba());
    player->onPageChanged(UiEnums::MediaLibrary);
    EXPECT_EQ(stack->currentWidget(), player->renderContainer()->videoRender());
}

TEST_F(PlayerTest, KeysOfFullScreenAndPlayback)
{
    struct KeyCase
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool fullscreen;
        bool playPause;
    };
    const KeyCase cases[] = {
        {Qt::Key_Return, Qt::ControlModifier, true, false},
        {Qt::Key_Return, Qt::AltModifier, true, false},
        {Qt::Key_Enter, Qt::ControlModifier, true, false},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, false, false},
        {Qt::Key_Return, Qt::NoModifier, false, false},
        {Qt::Key_Space, Qt::NoModifier, false, true},
        {Qt::Key_Space, Qt::ShiftModifier, false, false},
    };
    for (const KeyCase &c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(Player::isFullscreenShortcut(&event), c.fullscreen) << c.key << " " << int(c.modifiers);
        EXPECT_EQ(Player::isPlayPauseShortcut(&event), c.playPause) << c.key << " " << int(c.modifiers);
    }
}

} // namespace
