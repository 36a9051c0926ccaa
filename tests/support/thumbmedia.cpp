/*
 * Makes a test clip and reference pictures by running ffmpeg, and measures how far two pictures
 * differ. quadrantVideo writes the clip, ffmpegFrame decodes one moment of a video, and
 * meanChannelDifference turns a comparison into one number. A failed run comes back as a null
 * string or image, and a null image compares as 255.
 */
#include "tests/support/thumbmedia.h"

#include "tests/support/mediafiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>

namespace kvtest {

const QColor kQuadrantColors[4] = {QColor(0xD0, 0x20, 0x20), QColor(0x20, 0xC0, 0x20), QColor(0x20, 0x40, 0xD0),
                                   QColor(0xE0, 0xE0, 0x20)};

QString quadrantVideo(const QString &path, double seconds)
{
    // The length is not checked, so clips of different lengths need different paths.
    if (QFile::exists(path))
        return path;
    // QColor::name() gives "#rrggbb"; mid(1) drops the # because the filter is given 0xrrggbb.
    const auto box = [](int x, int y, const QColor &color) {
        return QStringLiteral("drawbox=x=%1:y=%2:w=160:h=90:t=fill:color=0x%3").arg(x).arg(y).arg(color.name().mid(1));
    };
    const QString filter =
        QStringLiteral("color=c=0x%1:s=320x180:r=25:d=%2,").arg(kQuadrantColors[0].name().mid(1)).arg(seconds) +
        box(160, 0, kQuadrantColors[1]) + QLatin1Char(',') + box(0, 90, kQuadrantColors[2]) + QLatin1Char(',') +
        box(160, 90, kQuadrantColors[3]) + QStringLiteral(",drawbox=x='t*60':y=10:w=12:h=20:t=fill:color=white");
    // With 25 frames a second, `-g 25` puts a keyframe at least once a second.
    if (!runFfmpeg({"-f", "lavfi", "-i", filter, "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt",
                    "yuv420p", path}))
        return QString();
    return path;
}

QImage ffmpegFrame(const QString &video, double seconds, const QString &filters)
{
    // The folder goes away on return, so the PNG has to be loaded into memory before that.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frame.png"));
    QStringList arguments{"-ss", QString::number(seconds, 'f', 3), "-i", video, "-frames:v", "1"};
    if (!filters.isEmpty())
        arguments << "-vf" << filters;
    arguments << out;
    if (!runFfmpeg(arguments))
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_ARGB32);
}

double meanChannelDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    // One known format lets each row be read as QRgb values.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            sum += std::abs(qRed(p[column]) - qRed(q[column])) + std::abs(qGreen(p[column]) - qGreen(q[column])) +
                   std::abs(qBlue(p[column]) - qBlue(q[column]));
        }
    }
    // Alpha is left out: pictures that differ by 30 in red alone give 10.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace kvtest
