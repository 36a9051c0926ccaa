#include "engine/import/ffmpegremuxer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

constexpr int StartTimeoutMs = 30000;
constexpr int FinishTimeoutMs = 30000;
constexpr int KillTimeoutMs = 30000;
constexpr qint64 MaxLineBytes = 4096;

const QString Program = QStringLiteral("ffmpeg");

// A new empty file beside the output that ffmpeg may overwrite. It keeps the output's suffix, since
// ffmpeg picks the container by it, and starts with a dot so that file managers hide it while it
// grows. Empty when the folder cannot take a file.
QString reservePartialPath(const QString &outputPath)
{
    const QFileInfo output(outputPath);
    QTemporaryFile reserved(output.absolutePath() + QStringLiteral("/.") + output.completeBaseName() +
                            QStringLiteral(".XXXXXX.partial.") + output.suffix());
    reserved.setAutoRemove(false);
    return reserved.open() ? reserved.fileName() : QString();
}

// Moves the finished copy into place, replacing an older output in one step (rename(2) does).
bool publish(const QString &partialPath, const QString &outputPath)
{
    if (QFileInfo(partialPath).size() <= 0)
        return false;
    return std::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(outputPath).constData()) == 0;
}

void configure(QProcess &process, const QString &inputPath, const QString &partialPath)
{
    process.setProgram(Program);
    process.setArguments(ffmpegremuxer::arguments(inputPath, partialPath));
    process.setWorkingDirectory(QCoreApplication::applicationDirPath());
}

// ffmpeg reads paths relative to its working folder, which is ours, not the caller's.
QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

ffmpegremuxer::ffmpegremuxer(const QString &inputPath, const QString &outputPath)
    : m_inputPath(absolute(inputPath))
    , m_outputPath(absolute(outputPath))
{
}

ffmpegremuxer::~ffmpegremuxer()
{
    if (m_process) {
        dropProcess(ProcessState::MayRun);
        QFile::remove(m_partialPath);
    }
}

QStringList ffmpegremuxer::arguments(const QString &inputPath, const QString &outputPath)
{
    return {QStringLiteral("-y"),     QStringLiteral("-i"),     inputPath, QStringLiteral("-vcodec"),
            QStringLiteral("copy"),   QStringLiteral("-acodec"), QStringLiteral("copy"), outputPath};
}

bool ffmpegremuxer::remuxSync(const QString &inputPath, const QString &outputPath)
{
    const QString output = absolute(outputPath);
    const QString partial = reservePartialPath(output);
    if (partial.isEmpty())
        return false;
    QProcess process;
    configure(process, absolute(inputPath), partial);
    process.start(QIODevice::ReadOnly);
    bool succeeded = process.waitForStarted(StartTimeoutMs);
    if (succeeded && !process.waitForFinished(FinishTimeoutMs)) {
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        succeeded = false;
    }
    succeeded = succeeded && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                publish(partial, output);
    if (!succeeded)
        QFile::remove(partial);
    return succeeded;
}

void ffmpegremuxer::run()
{
    if (m_process) {
        dropProcess(ProcessState::MayRun);
        QFile::remove(m_partialPath);
    }
    m_succeeded = false;
    m_finished = false;
    m_partialPath = reservePartialPath(m_outputPath);
    if (m_partialPath.isEmpty()) {
        // Reported from the event loop, as a process that cannot start is.
        QMetaObject::invokeMethod(
            this, [this] { onError(QProcess::FailedToStart); }, Qt::QueuedConnection);
        return;
    }
    m_process = new QProcess(this);
    configure(*m_process, m_inputPath, m_partialPath);
    m_process->setReadChannel(QProcess::StandardError);
    connect(m_process, &QProcess::errorOccurred, this, &ffmpegremuxer::onError);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &ffmpegremuxer::onFinished);
    connect(m_process, &QProcess::readyReadStandardError, this, &ffmpegremuxer::onReadOutput);
    m_process->start(QIODevice::ReadWrite);
}

void ffmpegremuxer::onReadOutput()
{
    if (!m_process)
        return;
    while (m_process->canReadLine()) {
        const QByteArray line = m_process->readLine(MaxLineBytes).trimmed();
        std::fprintf(stderr, "line: %s\n===========\n", line.constData());
    }
}

void ffmpegremuxer::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (!m_process || m_finished)
        return;
    m_process->readAllStandardOutput();
    m_process->readAllStandardError();
    const bool succeeded =
        exitStatus == QProcess::NormalExit && exitCode == 0 && publish(m_partialPath, m_outputPath);
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    if (!succeeded)
        QFile::remove(m_partialPath);
    finish(succeeded);
}

void ffmpegremuxer::onError(QProcess::ProcessError error)
{
    if (m_finished)
        return;
    if (m_process)
        dropProcess(error == QProcess::Crashed ? ProcessState::Ended : ProcessState::MayRun);
    QFile::remove(m_partialPath);
    finish(false);
}

void ffmpegremuxer::finish(bool succeeded)
{
    m_succeeded = succeeded;
    m_finished = true;
    if (succeeded)
        emit done();
    else
        emit failed();
}

// Ends the process without hearing from it again. A crashed process is gone already; QProcess still
// calls it running while it reports the crash, and waiting for it there would wait for nothing.
void ffmpegremuxer::dropProcess(ProcessState state)
{
    m_process->disconnect(this);
    if (state == ProcessState::MayRun && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(KillTimeoutMs);
    }
    m_process->deleteLater();
    m_process = nullptr;
}
