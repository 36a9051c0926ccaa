// The galleries that draw at device pixel ratios 1 and 1.5 draw each ratio in a child process of its
// own: the ratio is the Qt scale factor, fixed when the application starts. The program runs as the
// parent with "[folder]" and as a child with "[folder] --ratio <ratio>". Header only: every
// tools/*.cpp is a program of its own.
#pragma once

#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace galleryratios {

// Draws everything at one ratio into the folder; the number of pictures that failed.
using DrawAtRatio = std::function<int(int argc, char **argv, const QString &folder, const QString &ratio)>;

// As a child, draws at its ratio. As the parent, makes the folder (the first argument, else
// defaultFolder) and starts a child per ratio; the number of children that failed.
inline int drawAtEachRatio(int argc, char **argv, const QString &defaultFolder, const DrawAtRatio &draw)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const int ratioAt = arguments.indexOf(QStringLiteral("--ratio"));
    if (ratioAt >= 0 && ratioAt + 1 < arguments.size()) {
        const QString folder = ratioAt == 0 ? defaultFolder : arguments.first();
        return draw(argc, argv, folder, arguments.at(ratioAt + 1));
    }
    const QString folder = arguments.value(0, defaultFolder);
    QDir().mkpath(folder);
    int failures = 0;
    for (const char *ratio : {"1", "1.5"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {folder, QStringLiteral("--ratio"), QLatin1String(ratio)});
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            ++failures;
    }
    return failures;
}

// Writes what the widget shows into "<folder>/<name>.png" and prints the file's path; 1 when the file
// could not be written, else 0.
inline int writePicture(const QString &folder, const QString &name, QWidget &widget)
{
    const QString file = QStringLiteral("%1/%2.png").arg(folder, name);
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}

} // namespace galleryratios
