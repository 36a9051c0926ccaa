// projectsgallery: pictures of the projects page as a user sees it, over a data folder of its own:
// no project, one project, and 40 projects over several days (photos and colours as pictures, some
// exported, some with a title over their first scene, one empty), and the menu a tile's menu button
// opens over the page ("tile-menu"), each at device pixel ratios 1 and 1.5:
//
//     build/tools/projectsgallery [folder]      (default: projectsgallery)
//
// Writes "<state>@<ratio>x.png" into the folder. Each ratio runs in a process of its own (the ratio
// is the Qt scale factor, fixed when the application starts). Runs on any Qt platform (offscreen
// works). "Today" is 16 December 2026, 12:00 UTC, so the day headers come out the same every run.

#include "app/application.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/fileutils.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/myvideosclipwidget.h"
#include "pages/myvideoslibrary.h"
#include "storage/documentsstorage.h"
#include "tools/galleryratios.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/themeinstaller.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <memory>

namespace {

const QDateTime Today(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
QDateTime stamp = Today;

QDateTime galleryNow()
{
    return stamp;
}

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Four different test pictures.
QStringList makePictures(const QString &folder)
{
    const QStringList sources{QStringLiteral("testsrc2=s=640x360"), QStringLiteral("smptebars=s=640x360"),
                              QStringLiteral("mandelbrot=s=640x360"), QStringLiteral("rgbtestsrc=s=640x360")};
    QStringList pictures;
    for (int i = 0; i < sources.size(); ++i) {
        const QString path = QStringLiteral("%1/picture%2.png").arg(folder).arg(i);
        if (!runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), sources[i],
                        QStringLiteral("-frames:v"), QStringLiteral("1"), path}))
            return {};
        pictures << path;
    }
    return pictures;
}

void addPhoto(Document *document, const QString &path, int seconds)
{
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(path);
    photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 360));
    document->libraryModel()->mergeItems({photo});
    document->createClip(Enums::PhotoClip, document->mainVideoTrack(true), photo.uuid, Time(0),
                         Time::fromMsecs(seconds * 1000));
}

// Projects spread over the days before today, a few a day, written into the data folder.
bool writeProjects(int count, const QStringList &pictures, const QString &videos)
{
    DocumentsStorage storage;
    const double aspects[] = {16.0 / 9.0, 16.0 / 9.0, 4.0 / 3.0, 1.0, 9.0 / 16.0};
    for (int i = 0; i < count; ++i) {
        // Newest first: three today, then one to six a day further back.
        const int day = i < 3 ? 0 : 1 + (i - 3) / 5;
        stamp = Today.addDays(-day).addSecs(-1800 * (i % 5) - 60 * i);
        auto document = std::make_unique<Document>(DocType::Pro, aspects[i % 5]);
        document->setTitle(QStringLiteral("Проект %1").arg(i + 1));
        if (i != 4)
            addPhoto(document.get(), pictures[i % pictures.size()], 5 + 7 * i);
        if (i % 3 == 1) {
            document->setSize(QSize(1920, 1080));
            document->setLastExportedPath(QStringLiteral("%1/film%2.mp4").arg(videos).arg(i));
        }
        if (!storage.saveDocument(document.get()))
            return false;
    }
    stamp = Today;
    return true;
}

// Lets thumbnails arrive: the generator's jobs end, their pictures are handed to the tiles.
void settle()
{
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        core::instance().thumbGenerator()->waitUntilIdle(1000);
    } while (waited.elapsed() < 1500);
    QCoreApplication::processEvents();
}

int writePicture(const QString &folder, const char *name, QWidget &widget, const QString &ratio)
{
    settle();
    return galleryratios::writePicture(folder, QStringLiteral("%1@%2x").arg(QLatin1String(name), ratio), widget);
}

// The menu of the first tile as its menu button opens it, drawn where it opens over the page: the page's
// picture with the menu window's own laid on it at its place.
int writeTileMenu(const QString &folder, MyVideosLibrary &page, const QString &ratio)
{
    settle();
    MyVideosClipWidget *tile = page.findChild<MyVideosClipWidget *>();
    if (!tile || !tile->menuButton()) {
        std::fprintf(stderr, "no tile to open a menu on\n");
        return 1;
    }
    tile->menuButton()->click();
    settle();
    CWindowMenu *menu = nullptr;
    for (CWindowMenu *candidate : page.findChildren<CWindowMenu *>())
        if (candidate->isVisible())
            menu = candidate;
    if (!menu) {
        std::fprintf(stderr, "the tile's menu did not open\n");
        return 1;
    }
    QPixmap picture = page.grab();
    {
        QPainter painter(&picture);
        painter.drawPixmap(page.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
    }
    menu->close();
    const QString file = QStringLiteral("%1/tile-menu@%2x.png").arg(folder, ratio);
    if (!picture.save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}

int drawAtRatio(int argc, char **argv, const QString &folder, const QString &ratio)
{
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", ratio.toLatin1());
    Application app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app.setSettings(&settings);
    core::instance().init();
    Document::setClock(&galleryNow);

    const QStringList pictures = makePictures(scratch.path());
    if (pictures.isEmpty()) {
        std::fprintf(stderr, "no pictures (is the ffmpeg program installed?)\n");
        return 1;
    }
    const ProjectDayClock clock([] { return Today; }, QTimeZone::utc());
    int failures = 0;
    struct State
    {
        const char *name;
        int projects;
        QSize size;
    };
    for (const State &state : {State{"empty", 0, QSize(900, 600)}, State{"one", 1, QSize(900, 600)},
                               State{"forty", 40, QSize(1100, 1500)}}) {
        DocumentsStorage *storage = app.documentsStorage();
        for (Document *document : storage->documents())
            storage->removeDocument(document);
        removeDirectory(DocumentsStorage::storageRoot());
        if (!writeProjects(state.projects, pictures, scratch.path())) {
            std::fprintf(stderr, "cannot write the projects\n");
            return 1;
        }
        MyVideosLibrary page(nullptr, clock);
        page.resize(state.size);
        page.show();
        storage->reload();
        failures += writePicture(folder, state.name, page, ratio);
        if (state.projects == 1)
            failures += writeTileMenu(folder, page, ratio);
        if (state.projects == 40) {
            page.scrollArea()->verticalScrollBar()->setValue(page.scrollArea()->verticalScrollBar()->maximum());
            failures += writePicture(folder, "forty-end", page, ratio);
        }
    }
    core::instance().shutdown();
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    return galleryratios::drawAtEachRatio(argc, argv, QStringLiteral("projectsgallery"), drawAtRatio);
}
