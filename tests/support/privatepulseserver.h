#pragma once

#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kvtest {

// True when the test run provides a sound server (scripts/test.sh sets KV_TEST_PULSE=1): a sound
// test must then fail, not skip, when no server answers.
bool soundServerExpected();

// How long a sound case waits for an event of the server or of a sound thread before it fails.
// Generous on purpose: each wait ends as soon as the event comes, and under ThreadSanitizer on a
// loaded machine the sound threads run many times slower than real time.
constexpr int SoundEventWaitMs = 60000;

// Waits until the spy holds at least `count` signals: those that came while the test was busy (a
// blocking pactl call) count too, which QSignalSpy::wait alone would miss.
bool waitForSignals(QSignalSpy &spy, int count, int timeoutMs = SoundEventWaitMs);

// A PulseAudio daemon of one test case, on its own socket in a temporary folder, with one null sink,
// so that a case that adds or kills sinks, or listens to a sink's monitor, disturbs no other case.
// start() points PULSE_SERVER of this process at it; the destructor stops it and restores the
// variable.
class PrivatePulseServer
{
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer &) = delete;
    PrivatePulseServer &operator=(const PrivatePulseServer &) = delete;

    static QString sinkName() { return QStringLiteral("kv_case_sink"); }

    // False when the daemon is not installed or did not open its socket within a few seconds.
    bool start();
    // Ends the daemon at once (SIGKILL), as a crashed server would.
    void kill();
    // Stops the daemon where it is (SIGSTOP), as a server the system does not schedule, and returns
    // once the system reports it stopped; resume() lets it go on. False when it did not stop within
    // the sound cases' wait.
    bool holdOff();
    void resume();
    // Runs pactl against this server; the standard output, or a null array when it failed.
    QByteArray pactl(const QStringList &arguments);
    QString serverAddress() const;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_daemon;
    QByteArray m_savedServer;
    bool m_hadServer = false;
};

} // namespace kvtest
