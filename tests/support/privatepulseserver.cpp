#include "tests/support/privatepulseserver.h"

#include "platform/audio/audiosessions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace kvtest {

bool soundServerExpected()
{
    return qgetenv("KV_TEST_PULSE") == "1";
}

// A short path without spaces: the daemon's module arguments are split at spaces, and a socket path
// must stay under about a hundred bytes.
bool waitForSignals(QSignalSpy &spy, int count, int timeoutMs)
{
    // A spy on a signal emitted from another thread can wake with nothing new (Qt queues its
    // wake-up, and a second emission during one wait leaves a stale wake-up for the next), so only
    // the count and the deadline end the wait.
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < count) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        spy.wait(int(left));
    }
    return true;
}

PrivatePulseServer::PrivatePulseServer()
    : m_folder(QDir::tempPath() + QStringLiteral("/kvpa-XXXXXX"))
    , m_hadServer(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    m_savedServer = qgetenv("PULSE_SERVER");
}

PrivatePulseServer::~PrivatePulseServer()
{
    kill();
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_savedServer);
    else
        qunsetenv("PULSE_SERVER");
}

QString PrivatePulseServer::serverAddress() const
{
    return QStringLiteral("unix:") + m_folder.path() + QStringLiteral("/native");
}

bool PrivatePulseServer::start()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || !m_folder.isValid())
        return false;
    // Every case's server is new and its sink named as the last one was, but the program's sessions
    // are the process's: the case starts at a level a user would hear (full, unmuted), whatever an
    // earlier case in this process set or a mixer changed.
    AudioSessions::setProgramVolume(sinkName(), 1.0f);
    AudioSessions::setProgramMute(sinkName(), false);
    const QString root = m_folder.path();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/run"));
    environment.insert(QStringLiteral("PULSE_STATE_PATH"), root + QStringLiteral("/state"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_daemon = std::make_unique<QProcess>();
    m_daemon->setProcessEnvironment(environment);
    m_daemon->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon->setStandardOutputFile(QProcess::nullDevice());
    const QString socket = root + QStringLiteral("/native");
    m_daemon->start(
        program, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                  QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                  QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=0"), QStringLiteral("-L"),
                  QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket, QStringLiteral("-L"),
                  QStringLiteral("module-null-sink sink_name=") + sinkName() +
                      QStringLiteral(" sink_properties=device.description=KvCaseSink")});
    if (!m_daemon->waitForStarted(5000))
        return false;
    // Waits for the socket to appear, not for a time: the loop ends as soon as it exists.
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo(socket).exists()) {
        if (timer.elapsed() > 10000 || m_daemon->state() != QProcess::Running)
            return false;
        QThread::msleep(10);
    }
    qputenv("PULSE_SERVER", serverAddress().toUtf8());
    // The socket exists a moment before the sink does; pactl answers once the server is up.
    return !pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}).isNull();
}

bool PrivatePulseServer::holdOff()
{
    if (!m_daemon || ::kill(pid_t(m_daemon->processId()), SIGSTOP) != 0)
        return false;
    // The signal is delivered asynchronously; the process's state says when it took effect.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_daemon->processId()));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < SoundEventWaitMs) {
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        stat.close();
        // "pid (name) S ...": the state follows the name's closing parenthesis.
        const int close = line.lastIndexOf(')');
        if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T')
            return true;
        QThread::yieldCurrentThread();
    }
    return false;
}

void PrivatePulseServer::resume()
{
    if (m_daemon)
        ::kill(pid_t(m_daemon->processId()), SIGCONT);
}

void PrivatePulseServer::kill()
{
    resume();
    if (!m_daemon)
        return;
    m_daemon->kill();
    m_daemon->waitForFinished(5000);
    m_daemon.reset();
}

QByteArray PrivatePulseServer::pactl(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QByteArray();
    QByteArray output = process.readAllStandardOutput();
    if (output.isNull())
        output = QByteArray("");
    return output;
}

} // namespace kvtest
