#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

// Copies the video and audio streams of a media file unchanged into another container (chosen by
// the output's suffix) with the ffmpeg program found on PATH, run with an argument list (never a
// shell line) from the folder of our own executable.
//
// The copy is written under a temporary name beside the output and renamed into place only when
// ffmpeg succeeded, so the output path never holds a partial file; a failed or abandoned copy
// leaves nothing behind.
//
// Two forms: run() starts the program and reports through done() or failed() (exactly one per run)
// on the remuxer's thread, whose event loop must turn; remuxSync() blocks its caller.
//
// Threads: a remuxer and its process belong to the thread that made it; remuxSync is reentrant.
class ffmpegremuxer : public QObject
{
    Q_OBJECT
public:
    ffmpegremuxer(const QString &inputPath, const QString &outputPath);
    // Ends a copy still running and removes its partial output.
    ~ffmpegremuxer() override;

    // The result after done() or failed().
    bool succeeded() const { return m_succeeded; }

    // The copy in the calling thread: true when ffmpeg started within 30 s, finished within a further
    // 30 s with exit code 0 and the output is in place.
    static bool remuxSync(const QString &inputPath, const QString &outputPath);

    // The arguments ffmpeg gets for a copy from input to output.
    static QStringList arguments(const QString &inputPath, const QString &outputPath);

signals:
    void done();
    void failed();

public slots:
    // Starts the copy and returns at once.
    void run();

private slots:
    void onReadOutput();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onError(QProcess::ProcessError error);

private:
    enum class ProcessState { MayRun, Ended };
    void finish(bool succeeded);
    void dropProcess(ProcessState state);

    QString m_inputPath;
    QString m_outputPath;
    // Where ffmpeg writes until the copy is complete.
    QString m_partialPath;
    QProcess *m_process = nullptr;
    bool m_succeeded = false;
    bool m_finished = false;
};
