// player: plays a project in a window through the preview's engine (playercore), with sound, and
// writes one line per presented frame to a CSV file, so that playback can be watched and measured
// before the editor's pages exist:
//
//     build/tools/player [--project document.json | --media file.mp4] [--seconds 10]
//                        [--csv frames.csv] [--screenshot shot.png] [--quality lowest|low|normal]
//
// --media plays a document of one clip of that file (probed as the library does). Without either
// it plays a demo: a 10 s test pattern video with a 440 Hz tone, made with the ffmpeg program in a
// temporary folder. The CSV holds, per frame shown: the frame's position, the
// playback clock and the wall time since playback started (all in milliseconds), and the gap
// between clock and picture. The screenshot is the window half-way through the run. Needs a
// display (xvfb-run works) and a sound server for sound; without one the clock runs silent.

#include "app/application.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/import/mediaimporter.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 TicksPerMs = 10000;
constexpr int DemoSeconds = 10;

// The player page's video widget, reduced to what the engine needs: paint the frame due now, and
// repaint when a frame arrives or the screen refreshes.
class VideoWidget : public QWidget
{
public:
    explicit VideoWidget(playercore &player)
        : m_player(player)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&player, &playercore::hasNewFrame, this, qOverload<>(&QWidget::update));
        m_refresh.setTimerType(Qt::PreciseTimer);
        connect(&m_refresh, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_refresh.start(16);
    }

    std::function<void()> afterPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_player.paint(&painter, rect());
        painter.end();
        if (afterPaint)
            afterPaint();
    }

private:
    playercore &m_player;
    QTimer m_refresh;
};

bool makeDemoMedia(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-y"),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("testsrc2=s=640x360:r=30:d=%1").arg(DemoSeconds),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:d=%1").arg(DemoSeconds),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("veryfast"),
                  QStringLiteral("-g"),
                  QStringLiteral("30"),
                  QStringLiteral("-pix_fmt"),
                  QStringLiteral("yuv420p"),
                  QStringLiteral("-c:a"),
                  QStringLiteral("aac"),
                  QStringLiteral("-shortest"),
                  path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// A document of one clip of the file, from 0, probed as the library probes what the user adds.
std::unique_ptr<Document> mediaDocument(const QString &path)
{
    MediaLibraryItem item;
    if (core::instance().mediaImporter()->importFile(path, item) != mediaimporter::Done)
        return nullptr;
    item.uuid = QUuid::createUuid().toString();
    const QSize size = item.properties.value(PropertyKeys::ImageSize).toSize();
    const double aspect = size.isValid() && size.height() > 0 ? double(size.width()) / size.height() : 16.0 / 9.0;
    auto document = std::make_unique<Document>(DocType::Pro, aspect);
    document->libraryModel()->mergeItems({item});
    const QString track = item.clipType == Enums::AudioClip ? document->addTrack(Enums::AudioTrack, QString())
                                                            : document->mainVideoTrack(true);
    if (document->createClip(item.clipType, track, item.uuid, Time(0), Time(), {}).isEmpty())
        return nullptr;
    return document;
}

std::unique_ptr<Document> demoDocument(const QString &folder)
{
    const QString path = folder + QStringLiteral("/demo.mp4");
    return makeDemoMedia(path) ? mediaDocument(path) : nullptr;
}

std::unique_ptr<Document> projectDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    DocumentSerializer serializer;
    return std::unique_ptr<Document>(serializer.createFromBytes(file.readAll()));
}

UiEnums::PreviewQuality qualityNamed(const QString &name)
{
    if (name == QLatin1String("lowest"))
        return UiEnums::Lowest;
    if (name == QLatin1String("low"))
        return UiEnums::Low;
    return UiEnums::Normal;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plays a project through the preview engine."));
    parser.addHelpOption();
    const QCommandLineOption projectOption(QStringLiteral("project"), QStringLiteral("Project file to play."),
                                           QStringLiteral("file"));
    const QCommandLineOption mediaOption(QStringLiteral("media"), QStringLiteral("Media file to play."),
                                         QStringLiteral("file"));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long to play."),
                                           QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("Presented-frame timings."),
                                       QStringLiteral("file"), QStringLiteral("player-frames.csv"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("Window picture half-way."),
                                        QStringLiteral("file"));
    const QCommandLineOption qualityOption(QStringLiteral("quality"), QStringLiteral("lowest, low or normal."),
                                           QStringLiteral("quality"), QStringLiteral("normal"));
    parser.addOptions({projectOption, mediaOption, secondsOption, csvOption, shotOption, qualityOption});
    parser.process(app);

    // Settings of this run only, so that the tool never changes a user's preferences.
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setPreviewQuality(qualityNamed(parser.value(qualityOption)));
    app.setSettings(&settings);
    core::instance().init();
    core::instance().detectCapabilities();

    std::unique_ptr<Document> document;
    if (parser.isSet(projectOption))
        document = projectDocument(parser.value(projectOption));
    else if (parser.isSet(mediaOption))
        document = mediaDocument(parser.value(mediaOption));
    else
        document = demoDocument(scratch.path());
    if (!document) {
        std::fprintf(stderr,
                     "no document to play (a project or media file that does not load, or no ffmpeg program)\n");
        return 1;
    }

    QFile csvFile(parser.value(csvOption));
    if (!csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csvFile.fileName()));
        return 1;
    }
    QTextStream csv(&csvFile);
    csv << "frame_ms,clock_ms,wall_ms,clock_minus_frame_ms\n";

    auto player = std::make_unique<playercore>();
    player->init();
    VideoWidget widget(*player);
    widget.setWindowTitle(QStringLiteral("player"));
    widget.resize(960, 540);
    widget.show();

    player->onDocumentChanged(document.get());
    player->onAspectChanged(document->aspectRatio());
    player->setCurrentPosition(0);

    QElapsedTimer wall;
    qint64 lastFrame = mediaprocessor::DefaultFramePeriod * -1;
    int frames = 0;
    widget.afterPaint = [&] {
        if (!wall.isValid())
            return;
        const qint64 frame = player->mediaProcessor()->presentedPosition();
        if (frame == lastFrame || frame < 0)
            return;
        lastFrame = frame;
        ++frames;
        const double clockMs = double(player->position()) / TicksPerMs;
        const double frameMs = double(frame) / TicksPerMs;
        csv << QString::number(frameMs, 'f', 3) << ',' << QString::number(clockMs, 'f', 3) << ','
            << QString::number(wall.nsecsElapsed() / 1e6, 'f', 3) << ',' << QString::number(clockMs - frameMs, 'f', 3)
            << '\n';
    };

    const int runMs = int(parser.value(secondsOption).toDouble() * 1000);
    // Play once the first picture is there, as a user would press play.
    QTimer::singleShot(500, &app, [&] {
        wall.start();
        player->onPlay();
    });
    if (parser.isSet(shotOption)) {
        QTimer::singleShot(500 + runMs / 2, &app, [&] {
            if (!widget.grab().save(parser.value(shotOption)))
                std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(shotOption)));
        });
    }
    QTimer::singleShot(500 + runMs, &app, [&] {
        player->onPause();
        app.quit();
    });
    app.exec();

    widget.afterPaint = nullptr;
    widget.close();
    player.reset();
    csv.flush();
    std::printf("%d frames presented in %.1f s, written to %s\n", frames,
                wall.isValid() ? wall.elapsed() / 1000.0 : 0.0, qPrintable(csvFile.fileName()));
    return 0;
}
