// libFuzzer target for the media importer's probe: any file a user adds (a download, a damaged card,
// a file made to hurt) must be judged without a crash, a hang or an allocation beyond the pixel
// budget, and whatever it accepts must carry facts the editor can use. The bytes are written to a
// file whose suffix is the picture format its content has, if any, as a user's file would carry
// it: pictures go through the photo probe, everything else through FFmpeg (a sound file's cover
// picture included: reading the streams' facts decodes it). Built by build.sh; its corpus is
// replayed in CI.
#include "engine/import/mediaimporter.h"
#include "engine/import/mediaprobe.h"
#include "foundation/picturebudget.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

namespace {

QString scratchFolder()
{
    // Every input is written to disk because the importer opens a path; tmpfs keeps that cheap.
    static const QString folder = [] {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString f = QStringLiteral("%1/kv-importer-fuzz-%2").arg(base).arg(getpid());
        QDir().mkpath(f);
        return f;
    }();
    return folder;
}

QString suffixFor(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer);
    return format.isEmpty() ? QStringLiteral("media") : QString::fromLatin1(format);
}

mediaimporter *importer()
{
    static auto *made = new mediaimporter;
    return made;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "mediaimporter_fuzz";
    static char *argv[] = {name, nullptr};
    // The picture plugins are found through the application's library paths.
    static auto *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    // The decoders' complaints about every damaged input would be most of the run's time.
    av_log_set_level(AV_LOG_QUIET);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    importer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QString path = scratchFolder() + "/input." + suffixFor(bytes);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(bytes);
    }

    MediaLibraryItem item = newLibraryItem();
    const int state = importer()->importFile(path, item);
    if (state < 0 || (state > 127 && state != mediaimporter::UnknownError))
        abort();
    // What is accepted as a picture or a video has a size the editor can decode.
    if (state == mediaimporter::Done || state == mediaimporter::AudioDecoderNotFound) {
        if (item.clipType == Enums::PhotoClip || item.clipType == Enums::VideoClip) {
            if (!fitsPictureBudget(item.properties.value(PropertyKeys::ImageSize).toSize()))
                abort();
        }
    }

    std::uint32_t streams = 0;
    bool audio = false;
    bool video = false;
    std::int64_t duration = 0;
    probeMediaStreams(path, &streams, &audio, &video, &duration);
    QFile::remove(path);
    return 0;
}
