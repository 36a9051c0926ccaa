#include "tests/support/mediafiles.h"

#include <QFile>
#include <QProcess>

namespace kvtest {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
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
