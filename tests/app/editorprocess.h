#pragma once
// The editor built with its test hooks, run as a child process that inherits the test's private HOME,
// XDG folders and platform. Its report lines (see tests/app/hooked/main.cpp) are read as they come.
#include "tests/app/builtprograms.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>

namespace kvtest {

class EditorProcess
{
public:
    EditorProcess() { m_process.setProcessChannelMode(QProcess::SeparateChannels); }
    ~EditorProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool start(const QStringList &arguments = QStringList())
    {
        m_process.start(hookedEditorExecutable(), arguments);
        return m_process.waitForStarted(30000);
    }

    // The first report line that starts with the prefix (whole line), or empty when none came in time
    // or the editor ended first.
    QString waitForLine(const QString &prefix, int timeoutMs = 60000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                m_lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (deadline.hasExpired())
                return QString();
            if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (m_process.state() == QProcess::NotRunning && !m_process.canReadLine())
                    return QString();
            }
        }
    }

    // Waits for the end (reading what is left); -1 when it did not end in time or crashed.
    int waitForExit(int timeoutMs = 60000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        while (m_process.canReadLine())
            m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    void signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    QStringList lines() const { return m_lines; }
    QByteArray errors() { return m_process.readAllStandardError(); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QStringList m_lines;
};

} // namespace kvtest
