// libFuzzer target for the picture readers the photo cache, the export and the text renderer load
// photos with: any bytes under any suffix must give a null image or a picture of the asked size,
// without a crash, a hang or an allocation beyond the pixel budget. Built by build.sh; its corpus is
// replayed in CI.
//
// Pictures that declare a size within the budget but above a megapixel are left out: decoding
// them is the readers' job and only slow, and it would bury the fuzzer's allocation limit, which is
// what finds a format that allocates more than it declared (or allocates when merely asked its
// size, as Qt's WebP reader does for an animation's canvas).
#include "foundation/picturebudget.h"
#include "storage/imageloading.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qint64 LargestDecodedPixels = 1000 * 1000;

QString scratchFolder()
{
    // Every input is written to disk because the readers open a path; tmpfs keeps that cheap.
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = QStringLiteral("%1/kv-imageloading-fuzz-%2").arg(base).arg(getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

// The size the readers will decode, with the format decided by the file's content alone or by its
// suffix first; invalid when they must not decode it.
QSize decodableSize(const QString &path, bool contentAlone)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(contentAlone);
    return decodablePictureSize(reader);
}

bool large(const QSize &size)
{
    return size.isValid() && qint64(size.width()) * size.height() > LargestDecodedPixels;
}

// The canvas an animated WebP declares, which Qt's reader makes as soon as it is asked its size.
QSize webpCanvas(const uint8_t *data, size_t size)
{
    if (size < 30 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WEBPVP8X", 8) != 0)
        return QSize();
    auto side = [data](int at) { return 1 + (data[at] | data[at + 1] << 8 | data[at + 2] << 16); };
    return QSize(side(24), side(27));
}

bool fitsWithin(const QImage &image, const QSize &box)
{
    return image.isNull() || (image.width() <= box.width() && image.height() <= box.height());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "imageloading_fuzz";
    static char *argv[] = {name, nullptr};
    // The picture plugins are found through the application's library paths.
    static auto *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    // The decoders' complaints about every damaged input would be most of the run's time.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the suffix: the readers decide some formats by it and others by content.
    static const char *const suffixes[] = {"jpg", "png", "gif", "webp", "bmp", "tiff", "svg", "ico", "tga", "pnm"};
    if (size < 1)
        return 0;
    const QString path = scratchFolder() + "/input." + suffixes[data[0] % (sizeof(suffixes) / sizeof(*suffixes))];
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data + 1), static_cast<qint64>(size - 1));
    }

    const QSize canvas = webpCanvas(data + 1, size - 1);
    if (fitsPictureBudget(canvas) && large(canvas)) {
        QFile::remove(path);
        return 0;
    }
    const QSize byContent = decodableSize(path, true);
    const QSize bySuffix = decodableSize(path, false);
    if (large(byContent) || large(bySuffix)) {
        QFile::remove(path);
        return 0;
    }
    const bool undecodable = !byContent.isValid() && !bySuffix.isValid();

    int rotation = -1;
    const QImage fitted = readImage(path, QSize(900, 900), &rotation);
    if (!fitsWithin(fitted, QSize(900, 900)) || (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270))
        abort();
    QSize fullSize;
    const QImage thumbnail =
        readImageScaled(path, QSize(160, 90), QRectF(0.25, 0.25, 0.5, 0.5), Qt::KeepAspectRatio, &fullSize);
    // Turned a quarter, the picture's box is turned too.
    if (!fitsWithin(thumbnail, QSize(160, 160)))
        abort();
    const QImage part = readImageRect(path, QRectF(0.5, 0.5, 0.5, 0.5));
    photoRotation(path);
    // A picture over the budget, or one that does not tell its size, is never decoded.
    if (undecodable && (!fitted.isNull() || !thumbnail.isNull() || !part.isNull()))
        abort();
    QFile::remove(path);
    return 0;
}
