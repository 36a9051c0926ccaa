/*
 * Makes test media with ffmpeg, reads facts with ffprobe and patches bytes in copies of files. An
 * ffmpeg command is first looked up in a fixture cache, and the program runs only when the cache
 * cannot supply the output.
 */
#include "tests/support/mediafiles.h"

#include "tests/support/ffmpegfixturecache.h"
#include "tests/support/testpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

namespace kvtest {

namespace {

QSet<QString> folderEntries(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

bool runFfmpeg(const QStringList &arguments)
{
    const FfmpegFixtureCache cache(testFfmpegFixturesDir());
    const QString key = cache.keyFor(arguments);
    // The last argument is taken as the output path, so the list must not be empty.
    if (cache.fetch(key, arguments.last()))
        return true;
    // An empty key turns off both the folder listing and the storing. Otherwise the folder is
    // listed before the run, to be compared with its state afterwards.
    const QFileInfo output(key.isEmpty() ? QString() : arguments.last());
    QSet<QString> expected = key.isEmpty() ? QSet<QString>() : folderEntries(output.absolutePath());
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    const bool made =
        process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // A command that wrote more than its one output (segments, a log) is not kept.
    expected.insert(output.fileName());
    // If the folder held a.wav and the command makes b.mp4, exactly these two must be there now.
    // An additional b.log prevents storing, but the call still returns true.
    if (made && !key.isEmpty() && folderEntries(output.absolutePath()) == expected)
        cache.store(key, output.absoluteFilePath());
    return made;
}

QByteArray ffprobeJson(const QString &path, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"), QStringList{"-v", "error", "-of", "json"} + arguments + QStringList{path});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

bool writePatchedCopy(const QString &source, const QString &target, const QByteArray &from, const QByteArray &to)
{
    QFile in(source);
    // Equal lengths keep every later byte at its offset, so positions and sizes recorded in the
    // file still hold.
    if (from.size() != to.size() || !in.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = in.readAll();
    const int at = data.indexOf(from);
    if (at < 0)
        return false;
    data.replace(at, from.size(), to);
    QFile out(target);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

} // namespace kvtest
