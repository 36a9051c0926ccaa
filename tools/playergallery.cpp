// playergallery: pictures of the preview player page as a user sees it, on the real engine and
// real media (a 6 s project of three clips made with the ffmpeg program): paused, playing, in trim
// mode and in full screen, each at device pixel ratios 1 and 1.5:
//
//     build/tools/playergallery [folder]      (default: playergallery)
//
// Writes "<state>@<ratio>x.png" into the folder. Runs on any Qt platform (offscreen works); the
// sound plays on the default output when a sound server answers, silently otherwise.

#include "app/application.h"
#include "document/docclip.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/fullscreencontainer.h"
#include "pages/player.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/kvstyle.h"
#include "widgets/themeinstaller.h"
#include "widgets/timeslider.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs the program to its end and reports success only for a normal exit with code 0. A program
// that can't be started or runs past 120 s gives false; on a timeout the QProcess destructor kills
// it. -y overwrites an existing output and -nostdin keeps it from waiting on the console.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                       QStringLiteral("error"), QStringLiteral("-y")} +
                                               arguments);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Three 2 s clips of one 6 s test picture with a tone, one after the other.
std::unique_ptr<Document> threeClipDocument(const QString &folder)
{
    // The document only refers to this file by its path, so the folder has to stay until the
    // document and the player are done.
    const QString path = folder + QStringLiteral("/gallery.mp4");
    if (!runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("testsrc2=s=1280x720:r=30:d=6"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                    QStringLiteral("-i"), QStringLiteral("sine=f=440:d=6"), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                    QStringLiteral("aac"), path}))
        return nullptr;
    // The item's duration, size and sound flag are written by hand, not read from the file, so
    // they must match the ffmpeg arguments above: 6 s, 1280x720, with a tone.
    auto document = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(6000)));
    item.properties.insert(PropertyKeys::ImageSize, QSize(1280, 720));
    item.properties.insert(PropertyKeys::HasAudioSubtrack, true);
    document->libraryModel()->mergeItems({item});
    const QString track = document->mainVideoTrack(true);
    for (int i = 0; i < 3; ++i) {
        // Clip i starts at 2000 * i ms and lasts 2000 ms. With the same value as its left trim
        // below, the second clip plays 2000 to 4000 ms of the source, so timeline time equals
        // source time.
        const QString clip = document->createClip(Enums::VideoClip, track, item.uuid, Time::fromMsecs(2000 * i),
                                                  Time::fromMsecs(2000), {});
        if (clip.isEmpty())
            return nullptr;
        document->setClipProperty(clip, PropertyKeys::LeftTrimSize, QVariant::fromValue(Time::fromMsecs(2000 * i)),
                                  Enums::DontMerge);
    }
    return document;
}

// Turns events until the condition holds or the time is up.
bool turnUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // The condition is tested before any event is turned, so one that already holds returns true
    // at once. Otherwise events run in 10 ms slices between tests.
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.hasExpired(timeoutMs))
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A fixed wait with events running, for changes on the page that offer no condition to poll.
void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The engine shows the frame of the position: its queue's front is a picture of the preview's size.
bool frameShown(Player &player)
{
    // frontFrame() and releaseFrontFrame() are kept as a pair on each call, also when the front is
    // null, so polling this from turnUntil() holds no frame back.
    mediaprocessor *processor = player.playerCore()->mediaProcessor();
    const std::shared_ptr<QImage> front = processor->frontFrame();
    const bool shown = front && !front->isNull();
    processor->releaseFrontFrame();
    return shown;
}

// Paints the widget again at the wanted ratio within this one process, instead of scaling a
// finished picture: a 960x600 widget gives 1440x900 pixels at 1.5.
QImage pictureOf(QWidget &widget, double ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before render(), so the painter works in the widget's own units and fills the whole
    // image; without it the 1.5 picture would be drawn at size 1 into the top left corner.
    image.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels; whatever the widget leaves unpainted comes out
    // black.
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Returns how many of the two files could not be saved. A failure at one ratio doesn't stop the
// other.
int writeBoth(const QString &folder, const char *name, QWidget &widget)
{
    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, QLatin1String(name)).arg(ratio);
        if (pictureOf(widget, ratio).save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    return failures;
}

} // namespace

// The exit code is 1 when there is no project or a picture could not be saved. A wait that times
// out is only reported on stderr, and its picture is still written.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("playergallery");
    QDir().mkpath(folder);
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app.setSettings(&settings);
    core::instance().init();
    core::instance().detectCapabilities();

    std::unique_ptr<Document> document = threeClipDocument(scratch.path());
    if (!document) {
        std::fprintf(stderr, "no project (is the ffmpeg program installed?)\n");
        return 1;
    }
    int failures = 0;
    {
        // The page stands on the main window's background, as in the editor.
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, Cpalette::current()->color(2));
        host.setPalette(palette);
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        // The player is a child of the host, so both are destroyed at the end of this block, while
        // the document is still alive.
        auto *pagePointer = new Player(&host);
        Player &player = *pagePointer;
        layout->addWidget(pagePointer);
        host.resize(960, 600);
        host.show();
        player.rebind(document.get());

        // 2500 ms lies 500 ms into the second clip. The frame arrives while events run, hence the
        // wait of up to 30 s for it.
        player.setCurrentPosition(Time::fromMsecs(2500));
        if (!turnUntil([&] { return frameShown(player); }, 30000))
            std::fprintf(stderr, "no frame shown after a seek\n");
        turnFor(300);
        failures += writeBoth(folder, "player-paused", host);

        player.play();
        // Waits until the presented position has moved on from where it stood at the start, so the
        // picture shows running playback and not the paused frame again.
        const qint64 from = player.playerCore()->mediaProcessor()->presentedPosition();
        if (!turnUntil([&] { return player.playerCore()->mediaProcessor()->presentedPosition() > from + 10000000; },
                       30000))
            std::fprintf(stderr, "playback did not advance\n");
        failures += writeBoth(folder, "player-playing", host);
        player.pause();

        // The second clip has 2000 ms of unused source on either side, room for both trim handles
        // to move outwards. It is handed over before the page switches to trim.
        player.setClipToUse(document->clip(document->clipsOfTrackByPos(document->mainVideoTrack(false)).value(1)));
        player.onPageChanged(UiEnums::Prop_Trim);
        TimeSlider *slider = player.slider();
        const QPair<Time, Time> trims = slider->trimRange();
        // The slider takes steps, not times, so both ends are converted. The range grows by 600 ms
        // on the left and 400 ms on the right, which makes it differ from the clip's stored trim.
        slider->setTrimRange(slider->timeToSteps(trims.first - Time::fromMsecs(600)),
                             slider->timeToSteps(trims.second + Time::fromMsecs(400)));
        turnFor(600);
        failures += writeBoth(folder, "player-trim", host);
        player.onPageChanged(UiEnums::MediaLibrary);

        player.toggleFullscreen();
        turnFor(800);
        // Full screen is shown by a container of its own, so that widget is pictured instead of
        // the host, at its own size.
        failures += writeBoth(folder, "player-fullscreen", *player.fullscreenContainer());
        // Back out of full screen before the host is destroyed, with a moment for the events this
        // causes.
        player.toggleFullscreen();
        turnFor(100);
    }
    return failures == 0 ? 0 : 1;
}
