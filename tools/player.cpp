// player: plays a project in a window through the preview's engine (playercore), with sound, and
// writes one line per presented frame to a CSV file, so that playback can be watched and measured
// before the editor's pages exist:
//
//     build/tools/player [--project document.json | --media file.mp4 [--timecode]] [--seconds 10]
//                        [--csv frames.csv] [--screenshot shot.png] [--quality lowest|low|normal]
//                        [--repaint-ms 33] [--seek 5] [--play-after-ms 500]
//
// --media plays a document of one clip of that file (probed as the library does). Without either
// it plays a demo: a 10 s test pattern video with a 440 Hz tone, made with the ffmpeg program in a
// temporary folder, whose frames carry their own number in a strip of sixteen black and white
// boxes along the bottom (--timecode says a --media file carries the same strip; `timecodeFilter`
// below is the ffmpeg filter that draws it). The CSV holds, per frame presented at the playback
// clock: the position the engine gave the frame, the frame's own media time read from its picture
// (empty without a strip), the clock, the wall time since play (all in milliseconds), and the gap
// between clock and picture. The window repaints as the player page will: on each new picture and
// on the page's play timer (33 ms at the "Normal" quality, 66 ms below it; --repaint-ms changes it).
// Play is pressed half a second after the first picture shows (--play-after-ms changes the wait);
// the tool prints how long after it the first frame was presented, the first new picture painted
// and the clock first seen moving (it follows the sound heard, so it stands while the sound device
// plays out what it held before the start: with KV_PLAY_START_LOG the engine writes that latency). With --seek the tool
// first seeks, paused, to that many seconds, prints how long the picture of that position took to come (read from the
// strip of a numbered file), and plays from there. Playback stops half a second after the document's end, as the player
// page stops at the end (a little later, so that frames presented past the end would show). The screenshot is the
// window half-way through the run. Needs a display (xvfb-run works) and a sound server for sound; without one the clock
// runs silent. With KV_PLAY_START_LOG set in the environment the engine writes its steps from the play request to the
// first frame presented on stderr, each with its milliseconds since the request (engine/playstartlog.h).

#include "app/application.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "engine/framecache.h"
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

#include <cmath>
#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

constexpr qint64 TicksPerMs = 10000;
constexpr int DemoSeconds = 10;
constexpr int DemoFps = 30;
constexpr int CodeBits = 16;
constexpr int AfterEndMs = 500;

// The frame's number in binary along the bottom twelfth of the picture, bit 0 leftmost: a white box
// for a one, black for a zero.
QString timecodeFilter()
{
    QStringList boxes{QStringLiteral("drawbox=x=0:y=ih-ih/12:w=iw:h=ih/12:color=black:t=fill")};
    for (int bit = 0; bit < CodeBits; ++bit)
        boxes << QStringLiteral("drawbox=x=%1*iw/%2:y=ih-ih/12:w=iw/%2:h=ih/12:color=white:t=fill:"
                                "enable='eq(mod(floor(n/%3),2),1)'")
                     .arg(bit)
                     .arg(CodeBits)
                     .arg(1 << bit);
    return boxes.join(QLatin1Char(','));
}

// The frame number the strip of a picture shows (the picture fills the frame); -1 when a box is
// neither clearly black nor clearly white, as in a picture without the strip.
int frameNumberOf(const QImage &picture)
{
    if (picture.isNull())
        return -1;
    const int y = picture.height() - picture.height() / 24 - 1;
    int number = 0;
    for (int bit = 0; bit < CodeBits; ++bit) {
        const int x = (2 * bit + 1) * picture.width() / (2 * CodeBits);
        const int grey = qGray(picture.pixel(x, y));
        if (grey > 64 && grey < 192)
            return -1;
        if (grey >= 192)
            number |= 1 << bit;
    }
    return number;
}

// The player page's video widget, reduced to what the engine needs: paint the frame due now, and
// repaint when a frame arrives or the page's play timer fires.
class VideoWidget : public QWidget
{
public:
    VideoWidget(playercore &player, int repaintMs)
        : m_player(player)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        connect(&player, &playercore::hasNewFrame, this, qOverload<>(&QWidget::update));
        m_refresh.setTimerType(Qt::PreciseTimer);
        connect(&m_refresh, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        m_refresh.start(repaintMs);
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
                  QStringLiteral("testsrc2=s=640x360:r=%1:d=%2").arg(DemoFps).arg(DemoSeconds),
                  QStringLiteral("-f"),
                  QStringLiteral("lavfi"),
                  QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:sample_rate=48000:d=%1").arg(DemoSeconds),
                  QStringLiteral("-vf"),
                  timecodeFilter(),
                  QStringLiteral("-c:v"),
                  QStringLiteral("libx264"),
                  QStringLiteral("-preset"),
                  QStringLiteral("veryfast"),
                  QStringLiteral("-g"),
                  QString::number(DemoFps),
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

QString ms(double value)
{
    return QString::number(value, 'f', 3);
}

// Processor time of the whole process so far (every thread, user and system), in seconds.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Minor page faults of the whole process so far: first writes to fresh memory, every thread.
long processMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The steady state of playing: the faults between these presented frames (the first fill of the
// queue and the start lie before the first). The start: from play to the first of them.
constexpr int FaultsFromFrame = 60;
constexpr int FaultsToFrame = 360;
constexpr int StartFaultsToFrame = 30;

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
    const QCommandLineOption timecodeOption(QStringLiteral("timecode"),
                                            QStringLiteral("The media's frames carry their number in a strip."));
    const QCommandLineOption fpsOption(QStringLiteral("fps"), QStringLiteral("Frame rate of the numbered media."),
                                       QStringLiteral("rate"), QString::number(DemoFps));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("How long to play at most."),
                                           QStringLiteral("seconds"), QStringLiteral("10"));
    const QCommandLineOption csvOption(QStringLiteral("csv"), QStringLiteral("Presented-frame timings."),
                                       QStringLiteral("file"), QStringLiteral("player-frames.csv"));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("Window picture half-way."),
                                        QStringLiteral("file"));
    const QCommandLineOption qualityOption(QStringLiteral("quality"), QStringLiteral("lowest, low or normal."),
                                           QStringLiteral("quality"), QStringLiteral("normal"));
    const QCommandLineOption repaintOption(
        QStringLiteral("repaint-ms"),
        QStringLiteral("Repaint interval; the player page's play timer by default (33 ms, 66 below normal)."),
        QStringLiteral("ms"));
    const QCommandLineOption seekOption(QStringLiteral("seek"),
                                        QStringLiteral("Seek, paused, to this position before playing from it."),
                                        QStringLiteral("seconds"));
    const QCommandLineOption playAfterOption(QStringLiteral("play-after-ms"),
                                             QStringLiteral("How long after the first picture play is pressed."),
                                             QStringLiteral("ms"), QStringLiteral("500"));
    parser.addOptions({projectOption, mediaOption, timecodeOption, fpsOption, secondsOption, csvOption, shotOption,
                       qualityOption, repaintOption, seekOption, playAfterOption});
    parser.process(app);

    // Settings of this run only, so that the tool never changes a user's preferences.
    QTemporaryDir scratch;
    SettingsProvider settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    settings.setPreviewQuality(qualityNamed(parser.value(qualityOption)));
    app.setSettings(&settings);
    core::instance().init();
    core::instance().detectCapabilities();

    std::unique_ptr<Document> document;
    bool numbered = parser.isSet(timecodeOption);
    if (parser.isSet(projectOption)) {
        document = projectDocument(parser.value(projectOption));
    } else if (parser.isSet(mediaOption)) {
        document = mediaDocument(parser.value(mediaOption));
    } else {
        document = demoDocument(scratch.path());
        numbered = true;
    }
    if (!document) {
        std::fprintf(stderr,
                     "no document to play (a project or media file that does not load, or no ffmpeg program)\n");
        return 1;
    }
    const double fps = parser.value(fpsOption).toDouble();
    const qint64 documentEnd = document->graphicalDuration().isValid() ? document->graphicalDuration().ticks() : 0;

    QFile csvFile(parser.value(csvOption));
    if (!csvFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(csvFile.fileName()));
        return 1;
    }
    QTextStream csv(&csvFile);
    csv << "presented_ms,media_ms,clock_ms,wall_ms,clock_minus_frame_ms\n";

    auto player = std::make_unique<playercore>();
    player->init();
    const UiEnums::PreviewQuality quality = qualityNamed(parser.value(qualityOption));
    const int repaintMs = parser.isSet(repaintOption)  ? parser.value(repaintOption).toInt()
                          : quality == UiEnums::Normal ? 33
                                                       : 66;
    VideoWidget widget(*player, std::max(1, repaintMs));
    widget.setWindowTitle(QStringLiteral("player"));
    widget.resize(960, 540);
    widget.show();

    player->onDocumentChanged(document.get());
    player->onAspectChanged(document->aspectRatio());
    player->setCurrentPosition(0);

    QElapsedTimer wall;
    mediaprocessor *processor = player->mediaProcessor();
    qint64 lastPresented = framecache::NoPosition;
    qint64 latestPresented = framecache::NoPosition;
    int frames = 0;
    int beyondEnd = 0;
    int pictureAtPlay = -1; // the number of the picture on screen when play was pressed
    double cpuAtPlay = 0;
    double cpuAtStop = 0;
    double firstPresentedMs = -1;
    double firstNewPictureMs = -1;
    // When the clock first showed a time past the one it started from: it follows the sound heard.
    qint64 positionAtPlay = 0;
    double clockMovedMs = -1;
    long faultsAtPlay = -1;
    long faultsAtStartEnd = -1;
    long faultsAtFrom = -1;
    long faultsAtTo = -1;
    widget.afterPaint = [&] {
        // The picture that was painted: its number tells the media time it shows, whatever the
        // engine says of it.
        const std::shared_ptr<QImage> front = processor->frontFrame();
        const int number = numbered && front ? frameNumberOf(*front) : -1;
        processor->releaseFrontFrame();
        if (!wall.isValid())
            return;
        const double wallMs = wall.nsecsElapsed() / 1e6;
        if (number >= 0 && pictureAtPlay >= 0 && number != pictureAtPlay && firstNewPictureMs < 0)
            firstNewPictureMs = wallMs;
        if (clockMovedMs < 0 && player->position() > positionAtPlay)
            clockMovedMs = wallMs;
        const qint64 presented = processor->presentedPosition();
        if (presented == lastPresented || presented == framecache::NoPosition)
            return;
        lastPresented = presented;
        latestPresented = std::max(latestPresented, presented);
        ++frames;
        if (frames == StartFaultsToFrame)
            faultsAtStartEnd = processMinorFaults();
        if (frames == FaultsFromFrame)
            faultsAtFrom = processMinorFaults();
        if (frames == FaultsToFrame)
            faultsAtTo = processMinorFaults();
        if (presented >= documentEnd)
            ++beyondEnd;
        if (firstPresentedMs < 0)
            firstPresentedMs = wallMs;
        const double clockMs = double(player->position()) / TicksPerMs;
        const double frameMs = number >= 0 ? number * 1000.0 / fps : double(presented) / TicksPerMs;
        csv << ms(double(presented) / TicksPerMs) << ',' << (number >= 0 ? ms(number * 1000.0 / fps) : QString()) << ','
            << ms(clockMs) << ',' << ms(wallMs) << ',' << ms(clockMs - frameMs) << '\n';
    };

    const int runMs = int(parser.value(secondsOption).toDouble() * 1000);
    // A seek while paused, timed from the call to the announcement of a picture showing its frame.
    const bool seeking = parser.isSet(seekOption) && numbered;
    const int seekFrame = seeking ? int(std::lround(parser.value(seekOption).toDouble() * fps)) : -1;
    QElapsedTimer seekTimer;
    double seekMs = -1;
    bool sought = !seeking;
    QObject::connect(player.get(), &playercore::hasNewFrame, &app, [&] {
        if (sought || !seekTimer.isValid())
            return;
        const std::shared_ptr<QImage> front = processor->frontFrame();
        const bool arrived = front && frameNumberOf(*front) == seekFrame;
        processor->releaseFrontFrame();
        if (arrived) {
            seekMs = seekTimer.nsecsElapsed() / 1e6;
            sought = true;
        }
    });
    // Play half a second after the first picture is there (of the seek's position when asked), as a
    // user would press play; sooner or later when asked.
    const int playAfterMs = std::max(0, parser.value(playAfterOption).toInt());
    QTimer firstPicture;
    QObject::connect(&firstPicture, &QTimer::timeout, &app, [&] {
        const std::shared_ptr<QImage> front = processor->frontFrame();
        const bool shown = front && front->size() == player->frameSize();
        pictureAtPlay = numbered && shown ? frameNumberOf(*front) : -1;
        processor->releaseFrontFrame();
        if (!shown)
            return;
        if (seeking && !seekTimer.isValid()) {
            seekTimer.start();
            player->setCurrentPosition(qint64(std::llround(seekFrame * 1e7 / fps)));
            return;
        }
        if (!sought)
            return;
        firstPicture.stop();
        QTimer::singleShot(playAfterMs, &app, [&] {
            cpuAtPlay = processCpuSeconds();
            faultsAtPlay = processMinorFaults();
            positionAtPlay = player->position();
            wall.start();
            player->onPlay();
            if (parser.isSet(shotOption)) {
                QTimer::singleShot(runMs / 2, &app, [&] {
                    if (!widget.grab().save(parser.value(shotOption)))
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(shotOption)));
                });
            }
        });
    });
    firstPicture.start(10);
    // The player page's play timer: it stops at the end of the document.
    QTimer playTimer;
    QObject::connect(&playTimer, &QTimer::timeout, &app, [&] {
        if (wall.isValid() &&
            (player->position() >= documentEnd + AfterEndMs * TicksPerMs || wall.elapsed() >= runMs)) {
            player->onPause();
            cpuAtStop = processCpuSeconds();
            app.quit();
        }
    });
    playTimer.start(33);
    app.exec();

    const double playedMs = wall.isValid() ? wall.nsecsElapsed() / 1e6 : 0.0;
    widget.afterPaint = nullptr;
    widget.close();
    player.reset();
    const double cpuAtEnd = processCpuSeconds();
    csv.flush();
    std::printf("%d frames presented in %.1f s, written to %s\n", frames, playedMs / 1000.0,
                qPrintable(csvFile.fileName()));
    std::printf("processor time while playing: %.2f s, %.2f s per second\n", cpuAtStop - cpuAtPlay,
                playedMs > 0 ? (cpuAtStop - cpuAtPlay) * 1000.0 / playedMs : 0.0);
    std::printf("processor time before play (start-up, first picture, paused): %.2f s; from stop to the end: %.2f s\n",
                cpuAtPlay, cpuAtEnd - cpuAtStop);
    if (faultsAtStartEnd >= 0) {
        std::printf("minor page faults from play to presented frame %d: %ld\n", StartFaultsToFrame,
                    faultsAtStartEnd - faultsAtPlay);
    }
    if (faultsAtTo >= 0) {
        std::printf("minor page faults from presented frame %d to %d: %ld, %.1f per frame\n", FaultsFromFrame,
                    FaultsToFrame, faultsAtTo - faultsAtFrom,
                    double(faultsAtTo - faultsAtFrom) / (FaultsToFrame - FaultsFromFrame));
    }
    std::printf("first frame presented %.0f ms after play, first new picture %.0f ms after play\n", firstPresentedMs,
                firstNewPictureMs);
    std::printf("clock first moved %.0f ms after play (seen at a paint)\n", clockMovedMs);
    if (seeking)
        std::printf("picture of the seek to frame %d came %.0f ms after the seek\n", seekFrame, seekMs);
    std::printf("document ends at %.3f s; latest presented position %.3f s; %d presented at or after the end\n",
                double(documentEnd) / 1e7, latestPresented == framecache::NoPosition ? -1.0 : latestPresented / 1e7,
                beyondEnd);
    return 0;
}
