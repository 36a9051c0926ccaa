#include "tests/smoke/editorprogram.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// True once a project file exists in the editor's projects folder: a first start creates one right
// before its event loop runs.
bool waitForAProject(QProcess &editor, int timeoutMs)
{
    const QDir root(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                    QStringLiteral("/Kelvaron Video Editor/documents_v4"));
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    bool found = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            found = found || root.exists(folder + QStringLiteral("/document.json"));
        if (found || deadline.hasExpired() || editor.state() == QProcess::NotRunning)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    return found;
}

// The shared objects mapped into a running process.
QString mappedFiles(const QProcess &process)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

} // namespace

// The editor starts on its own, without FFmpeg's filter library, and a second start hands over to it
// and ends with 0.
TEST(Smoke, TheEditorStartsAndASecondStartHandsOver)
{
    QProcess first;
    first.start(kvtest::editorExecutable(), QStringList());
    ASSERT_TRUE(first.waitForStarted(60000)) << first.errorString().toStdString();
    ASSERT_TRUE(waitForAProject(first, 60000)) << first.readAllStandardError().toStdString();
    // FFmpeg's filter library, and the many it brings, is opened when a sound is first filtered: a
    // start that has played nothing has not paid for it.
    const QString mapped = mappedFiles(first);
    EXPECT_TRUE(mapped.contains(QLatin1String("libavcodec.so"))) << "the editor's maps could not be read";
    EXPECT_FALSE(mapped.contains(QLatin1String("libavfilter.so")));

    QProcess second;
    second.start(kvtest::editorExecutable(), QStringList());
    ASSERT_TRUE(second.waitForFinished(60000)) << second.errorString().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running) << "the first editor runs on";

    first.terminate();
    if (!first.waitForFinished(30000))
        first.kill();
    first.waitForFinished(30000);
}
