// thumbgallery: makes the thumbnails the media library and the tiles show, from media it generates
// with the ffmpeg program, and writes them as PNG files into the folder given on the command line,
// so a person can look at them:
//
//     build/tools/thumbgallery /tmp/thumbs
//
// "video.png" (a 1280x720 clip at 1 s), "video_rotated.png" (the same clip tagged as turned by 90
// degrees), "photo.png", "cover.png" (an mp3's cover at 160x160), and "strip.png": the frame strip
// of a 12 s clip, one row per segment, twelve frames each, shrunk to 80 pixels high.

#include "engine/thumbs/thumbgenerator.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QThreadPool>

#include <cstdio>

namespace {

bool ffmpeg(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

bool save(const QImage &image, const QString &path)
{
    const bool saved = !image.isNull() && image.save(path);
    std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(path), image.width(), image.height());
    return saved;
}

QImage stripSheet(ThumbGenerator &generator)
{
    constexpr int Height = 80;
    const QImage sample = generator.nextStripFrame();
    if (sample.isNull())
        return QImage();
    const int width = sample.width() * Height / sample.height();
    QImage sheet(width * ThumbGenerator::FramesPerSegment, Height * ThumbGenerator::StripSegments,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    // Hand out from the start: the first frame was taken above.
    QImage frame = sample;
    for (int k = 0; k < ThumbGenerator::StripSegments; ++k) {
        const int frames = generator.stripPositions(k).size();
        for (int i = 0; i < frames; ++i) {
            if (k != 0 || i != 0)
                frame = generator.nextStripFrame();
            painter.drawImage(QRect(i * width, k * Height, width, Height), frame);
        }
        if (frames == 0)
            generator.nextStripFrame();
    }
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: thumbgallery <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return 1;
    const QString video = out.filePath("source.mp4");
    const QString rotated = out.filePath("source_rotated.mp4");
    const QString strip = out.filePath("source_strip.mp4");
    const QString picture = out.filePath("source.jpg");
    const QString song = out.filePath("source.mp3");
    QImage photo(1200, 800, QImage::Format_RGB32);
    photo.fill(Qt::white);
    {
        QPainter painter(&photo);
        painter.setBrush(QColor(40, 120, 220));
        painter.drawEllipse(QRect(200, 100, 800, 600));
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 120));
        painter.drawText(photo.rect(), Qt::AlignCenter, QStringLiteral("Фото"));
    }
    if (!photo.save(picture, "JPG", 90) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25:duration=2", "-c:v", "libx264", "-preset",
                 "ultrafast", "-pix_fmt", "yuv420p", video}) ||
        !ffmpeg({"-i", video, "-c", "copy", "-metadata:s:v:0", "rotate=90", rotated}) ||
        !ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=12", "-c:v", "libx264", "-preset",
                 "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", strip}) ||
        !ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-i", picture, "-map", "0", "-map", "1", "-c:v",
                 "copy", "-disposition:v", "attached_pic", "-id3v2_version", "3", "-c:a", "libmp3lame", song})) {
        std::fprintf(stderr, "thumbgallery: the ffmpeg program could not make the sources\n");
        return 1;
    }

    QThreadPool pool;
    ThumbGenerator generator(nullptr, &pool);
    generator.requestVideoThumbnail(video, 10000000, "video", QSize(), Qt::KeepAspectRatio);
    generator.requestVideoThumbnail(rotated, 10000000, "video_rotated", QSize(), Qt::KeepAspectRatio);
    generator.requestPhotoThumbnail(picture, "photo", QSize(320, 320), Qt::KeepAspectRatio);
    generator.requestAudioThumbnail(song, "cover", QSize(160, 160), Qt::KeepAspectRatio);
    generator.loadFrameStrip(strip);
    if (!generator.waitUntilIdle(600000))
        return 1;
    bool ok = true;
    for (const char *name : {"video", "video_rotated", "photo", "cover"})
        ok = save(generator.image(QString::fromLatin1(name)), out.filePath(QString::fromLatin1(name) + ".png")) && ok;
    ok = save(stripSheet(generator), out.filePath("strip.png")) && ok;
    return ok ? 0 : 1;
}
