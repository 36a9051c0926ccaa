// exportframes: exports the composition test document (tests/support/composedocument.h: a photo
// with a zoom, a black-and-white filter and a title, a dissolve into a video, a colour clip with a
// picture-in-picture box) through the engine's own export path, then writes, for chosen frames,
// the frame the engine composes for the document, the same frame decoded from the exported file,
// and their difference four times amplified, side by side in one PNG, so a person can see that
// the file shows what was composed:
//
//     build/tools/exportframes /tmp/exported [width height]
//
// Writes "document.mp4" and "frame_<number>.png" (left: composed, middle: from the file, right:
// difference x4) for frames 6 (title), 26 (dissolve), 37 (video) and 75 (box), at 640x360 unless
// told.

#include "engine/compose/rendercontext.h"
#include "tests/support/composedocument.h"
#include "tests/support/exportedframes.h"

#include <QApplication>
#include <QDir>
#include <QPainter>

#include <cstdio>

namespace {

QImage differenceTimesFour(const QImage &a, const QImage &b)
{
    QImage out(a.size(), QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const auto channel = [](int u, int v) { return std::min(255, 4 * std::abs(u - v)); };
            out.setPixel(x, y,
                         qRgb(channel(qRed(p), qRed(q)), channel(qGreen(p), qGreen(q)), channel(qBlue(p), qBlue(q))));
        }
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> [width height]\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("media"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QSize size = argc == 4 ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(640, 360);
    kvtest::ComposeDocument media(folder.filePath(QStringLiteral("media")));
    if (!media.isValid()) {
        std::fprintf(stderr, "cannot write the media (is the ffmpeg program installed?)\n");
        return 1;
    }
    rendercontext::registerTextFonts();
    const QString file = folder.filePath(QStringLiteral("document.mp4"));
    const QStringList errors = kvtest::exportDocument(media.document(), file, size, 3);
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "the export failed: %s\n", qPrintable(errors.join(QStringLiteral(", "))));
        return 1;
    }
    kvtest::ComposedFrames composed(media.document(), size);
    if (!composed.isValid()) {
        std::fprintf(stderr, "no render context\n");
        return 1;
    }
    for (const int index : {6, 26, 37, 75}) {
        const QImage fromDocument = composed.frame(index);
        const QImage fromFile = kvtest::decodedFrame(file, index, folder.filePath(QStringLiteral("decoded.png")));
        if (fromDocument.isNull() || fromFile.size() != fromDocument.size()) {
            std::fprintf(stderr, "frame %d could not be had\n", index);
            return 1;
        }
        QImage sheet(size.width() * 3, size.height(), QImage::Format_RGB32);
        QPainter painter(&sheet);
        painter.drawImage(0, 0, fromDocument);
        painter.drawImage(size.width(), 0, fromFile);
        painter.drawImage(2 * size.width(), 0, differenceTimesFour(fromDocument, fromFile));
        painter.end();
        const QString path = folder.filePath(QStringLiteral("frame_%1.png").arg(index));
        if (!sheet.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const kvtest::FrameDifference difference = kvtest::frameDifference(fromDocument, fromFile, 40);
        std::printf("%s: mean difference %.2f, largest %d, beyond 40: %.3f%%\n", qPrintable(path), difference.mean,
                    difference.worst, 100.0 * difference.farShare);
    }
    QFile::remove(folder.filePath(QStringLiteral("decoded.png")));
    return 0;
}
