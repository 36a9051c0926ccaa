// The player's volume control: the level icons, the wheel over the picture, and a level changed in
// the sound server's mixer reaching the slider without going back.

#include "engine/audio/volumemanager.h"
#include "pages/rendercontainer.h"
#include "pages/volumebutton.h"
#include "platform/audio/pulseconnection.h"
#include "tests/pages/playertesting.h"
#include "tests/support/privatepulseserver.h"
#include "uilib/cicon.h"
#include "uilib/slider/cslider.h"
#include "widgets/popupoverlay.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using playertest::PlayerTest;

QString iconOf(CButton *button)
{
    // A button without an icon gives an empty name, so the comparison fails with a readable
    // message instead of a crash.
    return button->icon() ? button->icon()->name() : QString();
}

// A picture that counts the wheel events it gets.
class WheelTarget : public QWidget
{
public:
    // Stays 0 as long as an event filter consumes the wheel before wheelEvent runs.
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        ++wheels;
        event->accept();
    }
};

// Sends a purely vertical wheel turn to the middle of the widget, 120 units being one notch.
// Delivery is synchronous, so callers can check the result at once.
void sendWheel(QWidget *target, int delta)
{
    const QPointF centre = QPointF(target->rect().center());
    QWheelEvent wheel(centre, target->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
}

class VolumeButtonTest : public themetest::ThemeTest
{
};

TEST_F(VolumeButtonTest, TheIconFollowsTheLevelInThirdsAndMuteShowsSilence)
{
    struct LevelCase
    {
        int volume;
        const char *icon;
    };
    // The rows sit on both sides of each limit: 0 alone is silence, then 1 to 33, 34 to 66 and 67
    // to 100 share an icon each.
    const LevelCase cases[] = {{0, ":/svg/volume-0.svg"},    {1, ":/svg/volume-33.svg"},  {33, ":/svg/volume-33.svg"},
                               {34, ":/svg/volume-66.svg"},  {66, ":/svg/volume-66.svg"}, {67, ":/svg/volume-100.svg"},
                               {100, ":/svg/volume-100.svg"}};
    VolumeButton button;
    for (const LevelCase &level : cases) {
        button.slider()->setValue(level.volume);
        EXPECT_EQ(iconOf(&button), QString::fromLatin1(level.icon)) << level.volume;
        EXPECT_EQ(iconOf(button.muteButton()), QString::fromLatin1(level.icon)) << level.volume;
        EXPECT_EQ(button.slider()->toolTip(), QString::number(level.volume));
    }
    // At 50 the icon would be volume-66, so volume-0 below can come only from muting.
    button.slider()->setValue(50);
    button.muteButton()->setCheckedNotify(true);
    QCoreApplication::processEvents(); // toggles come on the next turn
    EXPECT_EQ(iconOf(&button), QStringLiteral(":/svg/volume-0.svg"));
    EXPECT_FALSE(button.slider()->isEnabled());
    button.retranslate();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Громкость"));
    EXPECT_EQ(button.muteButton()->toolTip(), QStringLiteral("Выключить звук"));
}

TEST_F(VolumeButtonTest, AWheelNotchIsFivePercentAndTheEventNeverScrollsThePicture)
{
    VolumeButton button;
    WheelTarget picture;
    picture.resize(400, 300);
    button.installWheelFilter(&picture);
    // Installing the filter also gives the picture an overlay child, which shows the level as
    // text.
    auto *overlay = picture.findChild<PopupOverlay *>();
    ASSERT_NE(overlay, nullptr);

    struct WheelCase
    {
        int before;
        int delta;
        int after;
    };
    // value + (delta / 120) x 5 in whole notches, held in 0..100.
    const WheelCase cases[] = {{50, 120, 55}, {50, -240, 40}, {97, 120, 100},
                               {3, -120, 0},  {50, 60, 50},   {50, -119, 50}};
    for (const WheelCase &wheel : cases) {
        button.slider()->setValue(wheel.before);
        sendWheel(&picture, wheel.delta);
        EXPECT_EQ(button.slider()->value(), wheel.after) << wheel.before << " " << wheel.delta;
        EXPECT_EQ(overlay->text(), QStringLiteral("Громкость: %1").arg(wheel.after));
    }
    // All the wheel events above were consumed by the filter, including those too small to change
    // the level.
    EXPECT_EQ(picture.wheels, 0);

    button.muteButton()->setCheckedNotify(true);
    QCoreApplication::processEvents();
    // A known start, so a notch wrongly applied while muted would show as 55.
    button.slider()->setValueSilently(50);
    sendWheel(&picture, 120);
    EXPECT_EQ(button.slider()->value(), 50) << "muted: no change";
    EXPECT_EQ(picture.wheels, 0) << "muted: still consumed";
}

class VolumeWithServer : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // A server that does not start is a failure where one is expected and a skip elsewhere.
        // Both leave SetUp early, and the test body does not run.
        if (!server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the sound server of the case did not start";
            GTEST_SKIP() << "no PulseAudio daemon here";
        }
        // Set before a test makes its player, so that the stream opens on the private server's
        // sink.
        settings.setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    }
    void TearDown() override
    {
        // The player goes while the server still runs: the server is a member of this class and
        // would otherwise be destroyed before the player held by the base.
        player.reset();
        PlayerTest::TearDown();
    }

    // Our stream's index on the server, once there is exactly one.
    QString ourStreamIndex()
    {
        const QList<QByteArray> lines =
            server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                .trimmed()
                .split('\n');
        // The index is the first tab-separated field of the line. Splitting empty output still
        // yields one empty entry, so the count alone does not prove that a stream exists.
        return lines.size() == 1 && !lines.first().isEmpty() ? QString::fromLatin1(lines.first().split('\t').first())
                                                             : QString();
    }

    // Turns events until the condition holds (the server's answers arrive queued) or a minute passed.
    static bool turnUntil(const std::function<bool()> &condition)
    {
        QElapsedTimer waited;
        waited.start();
        // The condition is tested before the time limit, so a result that arrives during the last
        // wait still counts.
        while (!condition()) {
            if (waited.hasExpired(kvtest::SoundEventWaitMs))
                return false;
            // A short nested loop delivers queued events and ends after 10 ms, which avoids
            // spinning between checks.
            QEventLoop loop;
            QTimer::singleShot(10, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    kvtest::PrivatePulseServer server;
};

TEST_F(VolumeWithServer, AMixerChangeMovesTheSliderAndIsNotSentBack)
{
    makePlayer();
    VolumeButton *button = player->volumeButton();
    QString index;
    // The condition also stores the index, which the mixer commands below need; it repeats until
    // the stream has appeared.
    ASSERT_TRUE(turnUntil([&] { return !(index = ourStreamIndex()).isEmpty(); })) << "the player's stream";
    // The starting level must have arrived first, or the wait for a value other than 100 could end
    // before the mixer's change.
    ASSERT_TRUE(turnUntil([&] { return button->slider()->value() == 100; })) << "the session's level at start";

    // Raw server volumes (65536 is 100 %): 19700 / 65536 = 0.3006, shown as 30.
    ASSERT_FALSE(server.pactl({QStringLiteral("set-sink-input-volume"), index, QStringLiteral("19700")}).isNull());
    // Waits for any change, not for 30, so a wrong level fails at once and shows its value instead
    // of running into the time limit.
    ASSERT_TRUE(turnUntil([&] { return button->slider()->value() != 100; }));
    EXPECT_EQ(button->slider()->value(), 30);
    EXPECT_EQ(iconOf(button), QStringLiteral(":/svg/volume-33.svg"));
    EXPECT_TRUE(button->slider()->isEnabled());
    // 33357 / 65536 = 0.50899: truncated to 50, where rounding would give 51.
    ASSERT_FALSE(server.pactl({QStringLiteral("set-sink-input-volume"), index, QStringLiteral("33357")}).isNull());
    ASSERT_TRUE(turnUntil([&] { return button->slider()->value() != 30; }));
    EXPECT_EQ(button->slider()->value(), 50);
    // A second change from the mixer lands as it is: nothing of ours went back in between.
    // 46600 / 65536 = 0.7111, shown as 71.
    ASSERT_FALSE(server.pactl({QStringLiteral("set-sink-input-volume"), index, QStringLiteral("46600")}).isNull());
    ASSERT_TRUE(turnUntil([&] { return button->slider()->value() != 50; }));
    EXPECT_EQ(button->slider()->value(), 71);
    // A connection of its own reads the level from the server, independently of what the player
    // believes.
    PulseConnection check;
    ASSERT_TRUE(check.connect());
    PulseVolume level;
    ASSERT_TRUE(check.sinkInputVolume(index.toUInt(), level));
    // The tolerance is tight enough to catch an echo: sending back the shown 71 % would give
    // 0.7100 instead of 0.7111, ten times further off than allowed.
    EXPECT_NEAR(level.volume, 46600.0f / 65536.0f, 1e-4) << "the mixer's level stays as it set it";

    ASSERT_FALSE(server.pactl({QStringLiteral("set-sink-input-mute"), index, QStringLiteral("1")}).isNull());
    ASSERT_TRUE(turnUntil([&] { return button->muteButton()->isChecked(); }));
    EXPECT_FALSE(button->slider()->isEnabled());
    EXPECT_EQ(iconOf(button), QStringLiteral(":/svg/volume-0.svg"));

    // And the other way: the user's wheel reaches the server.
    ASSERT_FALSE(server.pactl({QStringLiteral("set-sink-input-mute"), index, QStringLiteral("0")}).isNull());
    // The unmute has to reach the button before the wheel, since a muted control ignores it.
    ASSERT_TRUE(turnUntil([&] { return !button->muteButton()->isChecked(); }));
    // The wheel goes to the player's picture area, not the button, and adds one notch: 71 + 5 =
    // 76.
    sendWheel(player->renderContainer(), 120);
    EXPECT_EQ(button->slider()->value(), 76);
    ASSERT_TRUE(check.sinkInputVolume(index.toUInt(), level));
    // 0.76 x 65536 = 49807.36 is not a whole server volume, so the level read back can only be
    // close to 0.76.
    EXPECT_NEAR(level.volume, 0.76f, 1e-3);
}

} // namespace
