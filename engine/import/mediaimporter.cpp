#include "engine/import/mediaimporter.h"

#include "engine/import/ffmpegremuxer.h"
#include "engine/import/firstshownstream.h"
#include "engine/import/heapsettings.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/mediaplayspan.h"
#include "engine/import/mediaprobe.h"
#include "engine/import/videotestdecode.h"
#include "foundation/mediafilecheck.h"
#include "foundation/picturebudget.h"
#include "foundation/processorcount.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "uilib/capplicaiton.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QSize>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/buffer.h>
#include <libavutil/display.h>
#include <libavutil/hwcontext.h>
}

namespace {

constexpr int TestImageSide = 128;
constexpr int PoolWaitMs = 20000;

// FFmpeg opens more than media: a text file as ANSI art ("tty"), a picture of any suffix as a
// one-frame video, playlists and concatenation lists that point at other files. None of them is a
// video or a sound the user meant to add.
bool isMediaDemuxer(const AVInputFormat *format)
{
    const QByteArray name(format->name);
    return name != "tty" && name != "image2" && !name.endsWith("_pipe") && name != "concat" && name != "hls";
}

// Whether a decoder for the stream exists and accepts its parameters.
bool decoderOpens(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return false;
    AVCodecContext *decoder = avcodec_alloc_context3(codec);
    if (!decoder)
        return false;
    // One thread: only the opening is tried, and frame threads would cost more than the probe.
    decoder->thread_count = 1;
    const bool opened =
        avcodec_parameters_to_context(decoder, stream->codecpar) >= 0 && avcodec_open2(decoder, codec, nullptr) >= 0;
    avcodec_free_context(&decoder);
    return opened;
}

// Degrees clockwise the picture is turned for display (0, 90, 180 or 270), as the "rotate" tag says.
int displayRotation(const AVStream *stream)
{
    const auto *matrix =
        reinterpret_cast<const int32_t *>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(matrix);
    if (std::isnan(counterClockwise))
        return 0;
    const int quarterTurns = static_cast<int>(std::lround(-counterClockwise / 90.0));
    return ((quarterTurns % 4) + 4) % 4 * 90;
}

int probePhoto(const QString &path, MediaLibraryItem &item)
{
    // A pipe named like a picture would block the import in the reader's open.
    if (!MediaFileCheck::isRegularFile(path))
        return mediaimporter::UnsupportedMedia;
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    item.properties.insert(PropertyKeys::ActualFormat, format);
    if (format.isEmpty() || !QImageReader::supportedImageFormats().contains(format))
        return mediaimporter::MissedActualImageFmt;
    // A picture that does not tell its size before decoding, or is larger than the pixel budget, is
    // refused before anything else is asked of it: some readers make pictures to answer.
    const QSize size = decodablePictureSize(reader);
    if (!size.isValid())
        return mediaimporter::ImageDataError;

    if (reader.supportsAnimation() && reader.imageCount() > 1)
        item.properties.insert(PropertyKeys::ImageAnimationSupport, true);
    if (reader.supportsOption(QImageIOHandler::ImageTransformation)) {
        switch (reader.transformation()) {
        case QImageIOHandler::TransformationRotate180:
            item.properties.insert(PropertyKeys::Rotation, 180);
            break;
        case QImageIOHandler::TransformationRotate90:
            item.properties.insert(PropertyKeys::Rotation, 90);
            break;
        case QImageIOHandler::TransformationRotate270:
            item.properties.insert(PropertyKeys::Rotation, 270);
            break;
        default:
            break;
        }
    }

    // A small test decode tells a picture whose header is fine but whose data is broken.
    item.properties.insert(PropertyKeys::ImageSize, size);
    reader.setScaledSize(size.scaled(TestImageSide, TestImageSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read().isNull() ? mediaimporter::ImageDataError : mediaimporter::Done;
}

// The clip is as long as the file plays: to the end of its picture or of its sound, whichever is
// later, counted from the file's media time 0 (mediaplayspan.h). A file of which not one whole
// picture can be read, or of which the test decode gave no picture, is refused.
int probeVideo(AVFormatContext *context, int streamIndex, bool pictureDecodes, const MediaPlaySpan &span,
               MediaLibraryItem &item)
{
    const AVStream *stream = context->streams[streamIndex];
    if (!pictureDecodes)
        return mediaimporter::VideoDecoderNotFound;
    if (span.videoEnd <= 0)
        return mediaimporter::UnsupportedMedia;
    item.properties.insert(PropertyKeys::Rotation, displayRotation(stream));
    item.properties.insert(PropertyKeys::ImageSize, QSize(stream->codecpar->width, stream->codecpar->height));
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(span.end())));
    item.properties.insert(PropertyKeys::ActualDuration, QVariant::fromValue(Time(span.videoEnd)));
    item.properties.insert(PropertyKeys::VideoCodec, mediaCodecNames(context, true));
    return mediaimporter::Done;
}

int probeAudio(AVFormatContext *context, const MediaPlaySpan &span, MediaLibraryItem &item)
{
    int usable = -1;
    for (unsigned i = 0; i < context->nb_streams && usable < 0; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && decoderOpens(stream))
            usable = static_cast<int>(i);
    }
    const bool works = usable >= 0;
    if (works && item.clipType == Enums::AudioClip && span.audioEnd <= 0)
        return mediaimporter::UnsupportedMedia; // not one whole packet of sound
    if (works) {
        item.properties.insert(PropertyKeys::AudioCodec, mediaCodecNames(context, false));
        if (item.clipType == Enums::AudioClip)
            item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time(span.audioEnd)));
    }
    item.properties.insert(PropertyKeys::HasAudioSubtrack, works);
    return works ? mediaimporter::Done : mediaimporter::AudioDecoderNotFound;
}

} // namespace

mediaimporter::mediaimporter(QThreadPool *pool)
    : m_pool(pool)
    , m_ownPool(pool == nullptr)
{
    // Before the first probe: the decoders' memory must stay with the process (see heapsettings.h).
    settleHeapForMedia();
    if (m_ownPool) {
        m_pool = new QThreadPool(this);
        m_pool->setMaxThreadCount(std::max(1, usableProcessorCount() / 2));
    }
}

mediaimporter::~mediaimporter()
{
    if (m_ownPool) {
        m_pool->clear();
        m_pool->waitForDone(PoolWaitMs);
    }
    av_buffer_unref(&m_deviceManager);
}

void mediaimporter::setSoftwareDecoding(bool softwareDecoding)
{
    m_softwareDecoding = softwareDecoding;
}

HRESULT mediaimporter::setDeviceManager(AVBufferRef *deviceManager)
{
    QMutexLocker lock(&m_deviceMutex);
    if (deviceManager == m_deviceManager)
        return S_OK;
    if (deviceManager) {
        const auto *device = reinterpret_cast<const AVHWDeviceContext *>(deviceManager->data);
        if (device->type != AV_HWDEVICE_TYPE_VAAPI)
            return E_INVALIDARG;
    }
    AVBufferRef *held = deviceManager ? av_buffer_ref(deviceManager) : nullptr;
    if (deviceManager && !held)
        return E_OUTOFMEMORY;
    av_buffer_unref(&m_deviceManager);
    m_deviceManager = held;
    return S_OK;
}

void mediaimporter::requestStop()
{
    if (m_busy)
        m_stopRequested = true;
}

bool mediaimporter::waitUntilIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_idleLock);
    return m_idleChanged.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [this] { return !m_busy; });
}

int mediaimporter::importFile(const QString &path, MediaLibraryItem &item)
{
    const QFileInfo info(path);
    item.clipType = Enums::UndefinedClip;
    item.file = info;
    item.title = info.completeBaseName();

    if (QImageReader::supportedImageFormats().contains(info.suffix().toLower().toLatin1())) {
        item.clipType = Enums::PhotoClip;
        return probePhoto(path, item);
    }
    if (remuxesMts() && info.suffix().compare(QLatin1String("mts"), Qt::CaseInsensitive) == 0) {
        const int state = remuxMts(path, item);
        if (state != Done)
            return state;
    }

    MediaInputFile file(item.aliasFilePath.isEmpty() ? path : item.aliasFilePath);
    AVFormatContext *context = file.context();
    if (!context || !isMediaDemuxer(context->iformat))
        return UnsupportedMedia;
    const int video = firstShownStream(context, AVMEDIA_TYPE_VIDEO);
    const int audio = firstShownStream(context, AVMEDIA_TYPE_AUDIO);
    // The test decode reads from the start of the file, before the span's measure moves the demuxer
    // to its end.
    const bool pictureDecodes = video >= 0 && testDecodeVideo(context, video).outcome == VideoTestDecodeResult::Decoded;
    const MediaPlaySpan span = measurePlaySpan(context, video, audio);
    if (video >= 0) {
        item.clipType = Enums::VideoClip;
        int state = probeVideo(context, video, pictureDecodes, span, item);
        if (audio >= 0)
            state |= probeAudio(context, span, item);
        return state;
    }
    if (audio >= 0) {
        item.clipType = Enums::AudioClip;
        return probeAudio(context, span, item);
    }
    return NoAudioVideo;
}

bool mediaimporter::importMedia(const QString &path, MediaLibraryItem &item, QString &error, QString &warning)
{
    const int state = importFile(path, item);
    if (state == Done)
        return true;
    const QString absolutePath = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    if (state == AudioDecoderNotFound) {
        warning = QStringLiteral("%1 (Аудиодекодер не найден)").arg(absolutePath);
        return item.clipType == Enums::VideoClip;
    }
    // A file that is not there is told so, not taken for one of a format nobody reads (a project's
    // media that could not be unpacked, a file removed since it was chosen).
    if (MediaFileCheck::problem(path) == MediaFileCheck::Missing) {
        error = QStringLiteral("%1 (Файл не найден)").arg(absolutePath);
        return false;
    }
    // Every other refusal is told as well: a picture whose content is no image the reader knows, a
    // copy that could not be made. A file the user added must never vanish without a word.
    error = QStringLiteral("%1 (Неподдерживаемый формат)").arg(absolutePath);
    return false;
}

int mediaimporter::remuxMts(const QString &path, MediaLibraryItem &item)
{
    const QString folder = CApplicaiton::dataFolderPath(QStringLiteral("vtemp"));
    if (!QDir().mkpath(folder))
        return CantCreatePath;
    const QFileInfo source(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QFile::encodeName(source.absoluteFilePath()));
    hash.addData(QByteArray::number(source.size()) + '/' +
                 QByteArray::number(source.lastModified().toMSecsSinceEpoch()));
    const QString target =
        QDir(folder).filePath(QString::fromLatin1(hash.result().toHex().left(24)) + QStringLiteral(".mp4"));
    item.aliasFilePath = target;
    // The remuxer renames a copy into place only when it is whole, so one that exists is complete.
    if (QFileInfo(target).isFile())
        return Done;
    if (!source.isFile() || !ffmpegremuxer::remuxSync(path, target)) {
        item.aliasFilePath.clear();
        return RemuxError;
    }
    return Done;
}

QHash<QString, QString> mediaimporter::streamMetadata(const QString &path, bool *found)
{
    QHash<QString, QString> tags;
    if (found)
        *found = false;
    MediaInputFile file(path);
    const AVFormatContext *context = file.context();
    if (!context)
        return tags;
    const int video = firstShownStream(context, AVMEDIA_TYPE_VIDEO);
    if (video < 0)
        return tags;
    if (found)
        *found = true;
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = av_dict_get(context->streams[video]->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        tags.insert(QString::fromUtf8(tag->key), QString::fromUtf8(tag->value));
    return tags;
}
