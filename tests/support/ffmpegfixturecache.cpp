#include "tests/support/ffmpegfixturecache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace kvtest {

namespace {

// Another build of the program may encode differently, so its path, size and time are part of every key.
QByteArray programIdentity()
{
    static const QByteArray identity = [] {
        const QFileInfo program(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
        return (program.canonicalFilePath() + QLatin1Char(':') + QString::number(program.size()) + QLatin1Char(':') +
                QString::number(program.lastModified().toMSecsSinceEpoch()))
            .toUtf8();
    }();
    return identity;
}

bool addFileContent(QCryptographicHash &hash, const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    hash.addData(QFileInfo(path).fileName().toUtf8());
    hash.addData("\0", 1);
    return hash.addData(&file);
}

void addArgument(QCryptographicHash &hash, const QString &argument)
{
    hash.addData(argument.toUtf8());
    hash.addData("\0", 1);
}

} // namespace

FfmpegFixtureCache::FfmpegFixtureCache(const QString &folder)
    : m_folder(folder)
{
}

QString FfmpegFixtureCache::keyFor(const QStringList &arguments) const
{
    if (m_folder.isEmpty() || arguments.isEmpty())
        return QString();
    const QString output = arguments.last();
    if (!QDir::isAbsolutePath(output) || output.startsWith(QStringLiteral("/dev/")) ||
        output.contains(QLatin1Char('%')))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(programIdentity());
    QString inputFormat;
    for (int i = 0; i < arguments.size() - 1; ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("-pass") || argument == QLatin1String("-passlogfile"))
            return QString();
        if (argument == QLatin1String("-f") && i + 1 < arguments.size() - 1)
            inputFormat = arguments[i + 1];
        if (argument != QLatin1String("-i")) {
            // A path anywhere else (a second output, a file a filter reads) is not part of the key.
            if (argument.contains(QLatin1Char('/')))
                return QString();
            addArgument(hash, argument);
            continue;
        }
        if (++i == arguments.size() - 1)
            return QString();
        const QString &input = arguments[i];
        addArgument(hash, QStringLiteral("-i"));
        if (inputFormat == QLatin1String("lavfi")) {
            if (input.contains(QLatin1Char('/')) || input.contains(QLatin1String("movie=")))
                return QString();
            addArgument(hash, input);
        } else if (inputFormat == QLatin1String("concat") || !addFileContent(hash, input)) {
            // A list names other files, whose content the key would not hold.
            return QString();
        }
        inputFormat.clear();
    }
    addArgument(hash, QFileInfo(output).fileName());
    return QString::fromLatin1(hash.result().toHex()) + QLatin1Char('-') + QFileInfo(output).fileName();
}

bool FfmpegFixtureCache::fetch(const QString &key, const QString &path) const
{
    const QString kept = QDir(m_folder).filePath(key);
    if (key.isEmpty() || !QFileInfo(kept).isFile())
        return false;
    QFile::remove(path);
    return QFile::copy(kept, path);
}

void FfmpegFixtureCache::store(const QString &key, const QString &path) const
{
    if (key.isEmpty() || !QFileInfo(path).isFile() || !QDir().mkpath(m_folder))
        return;
    // Programs running side by side may make the same file: each copies to a name of its own and
    // renames it into place, so a reader never sees half a file.
    const QString kept = QDir(m_folder).filePath(key);
    static std::atomic<int> copies{0};
    const QString part = kept + QStringLiteral(".%1-%2.part").arg(::getpid()).arg(++copies);
    QFile::remove(part);
    if (!QFile::copy(path, part) ||
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(kept).constData()) != 0)
        QFile::remove(part);
}

} // namespace kvtest
