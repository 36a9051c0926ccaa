// Output devices and the session volume against a sound server of each case's own, changed from
// outside with pactl as a user's mixer would.

#include "engine/audio/audiomanager.h"
#include "engine/audio/audiorender.h"
#include "engine/audio/volumemanager.h"
#include "platform/audio/pulseconnection.h"
#include "tests/engine/audio/queuedspy.h"
#include "tests/engine/audio/tonesource.h"
#include "tests/support/privatepulseserver.h"

#include <gtest/gtest.h>

namespace {

class AudioDevicesWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
    }
    QByteArray pactl(const QStringList &arguments) { return m_server.pactl(arguments); }
    // The server's index of our one playback stream (sink input).
    QString ourStreamIndex()
    {
        const QList<QByteArray> lines =
            pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                .trimmed()
                .split('\n');
        return lines.size() == 1 ? QString::fromLatin1(lines.first().split('\t').first()) : QString();
    }
    kvtest::PrivatePulseServer m_server;
};

TEST_F(AudioDevicesWithServer, FindsDevicesAndFollowsAddedSinksAndTheDefault)
{
    audiomanager manager;
    AudioDevice device;
    EXPECT_EQ(manager.defaultDevice(device), E_FAIL); // not initialised
    ASSERT_EQ(manager.init(), S_OK);
    ASSERT_EQ(manager.defaultDevice(device), S_OK);
    EXPECT_EQ(device.id(), kvtest::PrivatePulseServer::sinkName());
    EXPECT_EQ(device.description(), QStringLiteral("KvCaseSink"));
    AudioDevice byId;
    ASSERT_EQ(manager.deviceById(QStringLiteral("default"), byId), S_OK);
    EXPECT_EQ(byId, device);
    EXPECT_EQ(manager.deviceById(QStringLiteral("kv_no_such_sink"), byId), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));

    kvtest::QueuedSpy available(&manager, &audiomanager::deviceAvailable);
    kvtest::QueuedSpy defaultChanged(&manager, &audiomanager::defaultDeviceChanged);
    ASSERT_FALSE(
        pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=kv_added")})
            .isNull());
    ASSERT_TRUE(available.waitForCount(1));
    EXPECT_EQ(available.last().at(0).toString(), QStringLiteral("kv_added"));

    // Whether a new sink becomes the default is the server's choice; the test moves the default to
    // the other sink, and then back.
    ASSERT_EQ(manager.defaultDevice(device), S_OK);
    const QString first = device.id();
    const QString second =
        first == QLatin1String("kv_added") ? kvtest::PrivatePulseServer::sinkName() : QStringLiteral("kv_added");
    defaultChanged.clear();
    ASSERT_FALSE(pactl({QStringLiteral("set-default-sink"), second}).isNull());
    ASSERT_TRUE(defaultChanged.waitForCount(1));
    ASSERT_EQ(manager.defaultDevice(device), S_OK);
    EXPECT_EQ(device.id(), second);
    // A change of the default input is not a change of the output.
    const int before = defaultChanged.count();
    ASSERT_FALSE(pactl({QStringLiteral("set-default-source"), QStringLiteral("kv_added.monitor")}).isNull());
    ASSERT_FALSE(pactl({QStringLiteral("set-default-sink"), first}).isNull());
    ASSERT_TRUE(defaultChanged.waitForCount(before + 1));
    EXPECT_EQ(defaultChanged.count(), before + 1);
}

TEST_F(AudioDevicesWithServer, SessionVolumeFollowsTheMixerAndNotItself)
{
    kvtest::ToneSource source;
    audiorender render(&source);
    audiorender::DeviceInitState state = audiorender::Init;
    const AudioDevice device(kvtest::PrivatePulseServer::sinkName());
    ASSERT_EQ(render.openSession(device, state), S_OK);

    volumemanager volume;
    volume.setVolume(0.2f); // nothing attached: nothing changes
    EXPECT_FLOAT_EQ(volume.volume(), 1.0f);
    kvtest::QueuedSpy volumeChanged(&volume, &volumemanager::volumeChanged);
    kvtest::QueuedSpy muteChanged(&volume, &volumemanager::muteChanged);
    ASSERT_EQ(volume.attachDevice(device), S_OK);
    ASSERT_TRUE(volumeChanged.waitForCount(1));
    ASSERT_TRUE(muteChanged.waitForCount(1));
    EXPECT_EQ(volumeChanged.count(), 1);
    EXPECT_EQ(muteChanged.count(), 1);
    volumeChanged.clear();
    muteChanged.clear();

    const QString index = ourStreamIndex();
    ASSERT_FALSE(index.isEmpty());
    volume.setVolume(0.5f);
    volume.setMute(true);
    EXPECT_FLOAT_EQ(volume.volume(), 0.5f);
    // The server has our level (read over a connection of the test's own).
    PulseConnection check;
    ASSERT_TRUE(check.connect());
    PulseVolume level;
    ASSERT_TRUE(check.sinkInputVolume(index.toUInt(), level));
    EXPECT_NEAR(level.volume, 0.5f, 1e-4);
    EXPECT_TRUE(level.muted);

    // The mixer moves our slider: one signal, after which the manager holds the mixer's level. Our
    // own two changes went first over the same connection; had they been echoed, the echo would be
    // here before the mixer's.
    ASSERT_FALSE(pactl({QStringLiteral("set-sink-input-volume"), index, QStringLiteral("30%")}).isNull());
    ASSERT_TRUE(volumeChanged.waitForCount(1));
    EXPECT_NEAR(volume.volume(), 0.3f, 1e-4);
    EXPECT_EQ(muteChanged.count(), 0);
    ASSERT_FALSE(pactl({QStringLiteral("set-sink-input-mute"), index, QStringLiteral("0")}).isNull());
    ASSERT_TRUE(muteChanged.waitForCount(1));
    EXPECT_FALSE(volume.isMuted());
    EXPECT_EQ(volumeChanged.count(), 1);
    EXPECT_EQ(muteChanged.count(), 1);

    // A stream opened later in the same session starts at the level the program set, and unmuted:
    // the mixer's unmute above is the session's, though the program had muted it before.
    volume.setVolume(0.25f);
    ASSERT_EQ(render.openSession(device, state), S_OK);
    const QString reopened = ourStreamIndex();
    ASSERT_FALSE(reopened.isEmpty());
    ASSERT_TRUE(check.sinkInputVolume(reopened.toUInt(), level));
    EXPECT_NEAR(level.volume, 0.25f, 1e-4);
    EXPECT_FALSE(level.muted);
}

TEST_F(AudioDevicesWithServer, SinkGoneDisconnectsTheVolume)
{
    const QByteArray module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                     QStringLiteral("sink_name=kv_removable")})
                                  .trimmed();
    ASSERT_FALSE(module.isEmpty());
    volumemanager volume;
    ASSERT_EQ(volume.attachDevice(AudioDevice(QStringLiteral("kv_removable"))), S_OK);
    kvtest::QueuedSpy disconnected(&volume, &volumemanager::deviceDisconnected);
    ASSERT_FALSE(pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}).isNull());
    ASSERT_TRUE(disconnected.waitForCount(1));
    kvtest::QueuedSpy volumeChanged(&volume, &volumemanager::volumeChanged);
    volume.setVolume(0.4f); // detached: kept as it was
    EXPECT_FLOAT_EQ(volume.volume(), 1.0f);
}

} // namespace
