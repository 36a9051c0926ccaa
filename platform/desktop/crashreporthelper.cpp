#include "platform/desktop/crashreporthelper.h"

#include "platform/desktop/ownwindowsmask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>

namespace {

const char *screenshotWord(CrashHandler::Screenshot screenshot)
{
    switch (screenshot) {
    case CrashHandler::Screenshot::Png:
        return "png";
    case CrashHandler::Screenshot::Jpeg:
        return "jpeg";
    case CrashHandler::Screenshot::None:
        break;
    }
    return "none";
}

// Copies each attachment under a name of its own ("1-document.json"), so that two files of one name
// and the report's own files never collide; attachments.json tells which is which.
void copyAttachments(const QDir &folder, const QStringList &pairs)
{
    QJsonArray listed;
    for (int i = 0; i + 1 < pairs.size(); i += 2) {
        const QString description = pairs.at(i);
        const QString source = pairs.at(i + 1);
        const QString name = QString::number(i / 2 + 1) + QLatin1Char('-') + QFileInfo(source).fileName();
        QJsonObject entry;
        entry.insert(QStringLiteral("description"), description);
        entry.insert(QStringLiteral("source"), source);
        if (QFile::copy(source, folder.filePath(name)))
            entry.insert(QStringLiteral("file"), name);
        listed.append(entry);
    }
    QSaveFile list(folder.filePath(QStringLiteral("attachments.json")));
    if (list.open(QIODevice::WriteOnly)) {
        list.write(QJsonDocument(listed).toJson(QJsonDocument::Indented));
        list.commit();
    }
}

// The screen as the display shows it, with only the crashed program's own windows left: everything
// else (the desktop, other programs' windows, also where they lie over the program's) is black.
void takeScreenshot(const QDir &folder, const QString &format, int quality, qint64 processId)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->virtualGeometry();
    const QRegion own = OwnWindowsMask::ofProcess(processId);
    // No window of the program on the screen: there is nothing of it to show.
    if (own.isEmpty())
        return;
    const QImage whole = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    if (whole.isNull())
        return;
    QImage picture(whole.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.setClipRegion(own.translated(-area.topLeft()));
        painter.drawImage(0, 0, whole);
    }
    if (format == QLatin1String("jpeg"))
        picture.save(folder.filePath(QStringLiteral("screenshot.jpg")), "JPEG", quality);
    else
        picture.save(folder.filePath(QStringLiteral("screenshot.png")), "PNG");
}

} // namespace

QStringList CrashReportHelper::argumentsAfterFolder(const CrashHandler::Contents &contents)
{
    QStringList arguments{QString::fromLatin1(screenshotWord(contents.screenshot)),
                          QString::number(contents.jpegQuality), QString::number(QCoreApplication::applicationPid())};
    for (const auto &file : contents.files)
        arguments << file.first << file.second;
    return arguments;
}

int CrashReportHelper::run(int argc, char **argv)
{
    if (argc < 5)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists())
        return 2;
    const QString screenshot = QString::fromLocal8Bit(argv[2]);
    const int quality = QString::fromLocal8Bit(argv[3]).toInt();
    const qint64 processId = QString::fromLocal8Bit(argv[4]).toLongLong();
    QStringList pairs;
    for (int i = 5; i < argc; ++i)
        pairs << QString::fromLocal8Bit(argv[i]);
    copyAttachments(folder, pairs);
    if (screenshot == QLatin1String("none"))
        return 0;
    // Without a display there is nothing to take, and Qt would end the helper trying to reach one.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform == "offscreen" || platform == "minimal" ||
        (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        return 0;
    // Qt reads its own options from the arguments: it gets none of the report's.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    takeScreenshot(folder, screenshot, quality, processId);
    return 0;
}
