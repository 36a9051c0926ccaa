// librarygallery: pictures of the media library page as a user sees it, over a library of real files
// (made with the ffmpeg program and taken in by the real importer): empty, with 3 and with 60 items,
// with the pointer resting on a tile, and with the context menu open; at device pixel ratios 1 and
// 1.5 (the second set is drawn by a second run of the program on a screen scaled by 1.5):
//
//     build/tools/librarygallery [folder]      (default: librarygallery)
//
// Writes "library-<state>@<ratio>x.png" into the folder. Runs on any Qt platform (offscreen works).

#include "app/application.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/thumbs/thumbgenerator.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibraryview.h"
#include "pages/medialibrarywidget.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/style/cpalette.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A video with sound, a song and a photo; false when the ffmpeg program failed.
bool makeMedia(const QString &folder)
{
    const QStringList picture{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=4"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=4"};
    return runFfmpeg(picture + tone +
                     QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", folder + "/Прогулка.mp4"}) &&
           runFfmpeg(tone + QStringList{"-c:a", "libmp3lame", folder + "/Мелодия.mp3"}) &&
           runFfmpeg({"-f", "lavfi", "-i", "mandelbrot=size=640x480", "-frames:v", "1", folder + "/Фото.jpg"});
}

void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void turnUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        turnFor(50);
}

// Whether the thumbnails the visible tiles asked for are made: the tiles are painted (which asks
// for the missing ones) and the generator has nothing left to do.
bool picturesDone(MediaLibraryView &view)
{
    view.viewport()->repaint();
    turnFor(100);
    ThumbGenerator *generator = ThumbCache::instance()->generator();
    return !generator || generator->isIdle();
}

QImage pictureOf(QWidget &widget, double ratio, CWindowMenu *menu = nullptr)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    if (menu) {
        // The menu is a window of its own over the page: drawn where it stands on the screen.
        QPainter painter(&image);
        menu->render(&painter, menu->pos() - widget.pos(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

int write(const QString &folder, const char *name, QWidget &widget, CWindowMenu *menu = nullptr)
{
    const double ratio = widget.devicePixelRatioF();
    const QString file = QStringLiteral("%1/library-%2@%3x.png").arg(folder, QLatin1String(name)).arg(ratio);
    if (!pictureOf(widget, ratio, menu).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 1;
    }
    std::printf("%s\n", qPrintable(file));
    return 0;
}

QStringList copies(const QString &folder, const QStringList &sources, int count)
{
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QFileInfo source(sources.at(i % sources.size()));
        const QString copy =
            QStringLiteral("%1/%2 %3.%4").arg(folder, source.completeBaseName()).arg(i + 1).arg(source.suffix());
        QFile::copy(source.filePath(), copy);
        files << copy;
    }
    return files;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("librarygallery");
    QDir().mkpath(folder);
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app.setSettings(&settings);
    core::instance().init();
    core::instance().detectCapabilities();
    MediaLibraryWidget::setSupportedFormats({Application::supportedAudioFormats(), Application::supportedImageFormats(),
                                             Application::supportedVideoFormats()});
    if (!makeMedia(scratch.path())) {
        std::fprintf(stderr, "no media (is the ffmpeg program installed?)\n");
        return 1;
    }
    const QStringList sources = {scratch.path() + "/Прогулка.mp4", scratch.path() + "/Мелодия.mp3",
                                 scratch.path() + "/Фото.jpg"};
    int failures = 0;
    {
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Cpalette::current()->color(2));
        host.setPalette(palette);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        MediaLibraryModel model;
        auto *page = new MediaLibraryWidget(&model);
        layout->addWidget(page);
        host.setGeometry(0, 0, 760, 560);
        host.show();
        turnFor(300);
        failures += write(folder, "empty", host);

        model.addFiles(sources);
        page->view()->clearSelection();
        turnUntil([&] { return picturesDone(*page->view()); }, 30000);
        turnFor(300);
        failures += write(folder, "3-items", host);

        // The pointer on the song's tile: its delete button fades in.
        MediaLibraryView *view = page->view();
        const QModelIndex song = view->model()->index(1, 0);
        QCursor::setPos(view->viewport()->mapToGlobal(view->visualRect(song).center()));
        turnFor(600);
        failures += write(folder, "hover", host);

        view->setCurrentIndex(song);
        const QPoint at = view->visualRect(song).center() + QPoint(10, 10);
        QCursor::setPos(view->viewport()->mapToGlobal(at));
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &request);
        turnFor(600);
        CWindowMenu *menu = view->findChild<CWindowMenu *>();
        if (!menu) {
            std::fprintf(stderr, "no context menu opened\n");
            ++failures;
        } else {
            failures += write(folder, "context-menu", host, menu);
            menu->close();
        }
        QCursor::setPos(QPoint(5000, 5000));
        turnFor(300);

        model.addFiles(copies(scratch.path(), sources, 57));
        view->clearSelection();
        view->scrollToTop();
        turnUntil([&] { return picturesDone(*view); }, 60000);
        turnFor(300);
        failures += write(folder, "60-items", host);
    }
    // The same pictures on a screen of scale 1.5, by a second run of this program.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        QProcess scaled;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        scaled.setProcessEnvironment(environment);
        scaled.setProcessChannelMode(QProcess::ForwardedChannels);
        scaled.start(QCoreApplication::applicationFilePath(), {folder});
        if (!scaled.waitForFinished(300000) || scaled.exitCode() != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
