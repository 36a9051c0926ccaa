#include "engine/import/mediaimporter.h"

#include "engine/import/ffmpegremuxer.h"
#include "engine/import/heapsettings.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/mediaprobe.h"
#include "engine/import/videotestdecode.h"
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
// The real end of a video is measured over its last 0.2 s, at most this many frames.
constexpr qint64 EndMeasureTicks = 2000000;
constexpr int EndMeasureFrames = 100;
constexpr int PoolWaitMs = 20000;

bool isAttachedPicture(const AVStream *stream)
{
    return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// FFmpeg opens more than media: a text file as ANSI art ("tty"), a picture of any suffix as a
// one-frame video, playlists and concatenation lists that point at other files. None of them is a
// video or a sound the user meant to add.
bool isMediaDemuxer(const AVInputFormat *format)
{
    const QByteArray name(format->name);
    return name != "tty" && name != "image2" && !name.endsWith("_pipe") && name != "concat" && name != "hls";
}

int firstStream(const AVFormatContext *context, AVMediaType type)
{
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == type && !isAttachedPicture(stream))
            return static_cast<int>(i);
    }
    return -1;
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

qint64 toTicks(int64_t value, AVRational timeBase)
{
    return av_rescale_q(value, timeBase, AVRational{1, static_cast<int>(Time::TicksPerSecond)});
}

// Times read from a file may be anything: sums and differences saturate instead of overflowing.
qint64 saturatedSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 saturatedDifference(qint64 a, qint64 b)
{
    qint64 difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

Time fileDuration(const AVFormatContext *context, const AVStream *stream)
{
    // A length that does not fit 100-ns units (FFmpeg then answers the most negative value) is as
    // good as none.
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
        const qint64 ticks = toTicks(context->duration, AV_TIME_BASE_Q);
        if (ticks > 0)
            return Time(ticks);
    }
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
        const qint64 ticks = toTicks(stream->duration, stream->time_base);
        if (ticks > 0)
            return Time(ticks);
    }
    return Time();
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

// The end of the last frame, measured over the frames of the last 0.2 s; the container's duration
// when no frame could be read there. Packets are enough: their times and durations are the frames'.
Time measuredEnd(AVFormatContext *context, int streamIndex, Time duration)
{
    const AVStream *stream = context->streams[streamIndex];
    const qint64 start = stream->start_time != AV_NOPTS_VALUE ? toTicks(stream->start_time, stream->time_base) : 0;
    const qint64 from = std::max<qint64>(0, duration.ticks() - EndMeasureTicks);
    const int64_t target = av_rescale_q(saturatedSum(from, start),
                                        AVRational{1, static_cast<int>(Time::TicksPerSecond)}, stream->time_base);
    if (av_seek_frame(context, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return duration;

    AVPacket *packet = av_packet_alloc();
    if (!packet)
        return duration;
    qint64 end = Time::InvalidTicks;
    int frames = 0;
    while (frames < EndMeasureFrames && av_read_frame(context, packet) >= 0) {
        const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == streamIndex && pts != AV_NOPTS_VALUE) {
            const qint64 time = saturatedDifference(toTicks(pts, stream->time_base), start);
            const qint64 packetEnd = saturatedSum(time, toTicks(packet->duration, stream->time_base));
            // The seek lands on the key frame before the target; frames up to the target are only
            // the way there and do not count against the limit.
            if (packetEnd >= from)
                ++frames;
            end = std::max(end, packetEnd);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return end == Time::InvalidTicks ? duration : Time(end);
}

int probePhoto(const QString &path, MediaLibraryItem &item)
{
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

int probeVideo(AVFormatContext *context, int streamIndex, MediaLibraryItem &item)
{
    const AVStream *stream = context->streams[streamIndex];
    // Before anything else reads: the test decodes from the start of the file.
    if (testDecodeVideo(context, streamIndex).outcome != VideoTestDecodeResult::Decoded)
        return mediaimporter::VideoDecoderNotFound;
    const Time duration = fileDuration(context, stream);
    item.properties.insert(PropertyKeys::Rotation, displayRotation(stream));
    item.properties.insert(PropertyKeys::ImageSize, QSize(stream->codecpar->width, stream->codecpar->height));
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(duration));
    item.properties.insert(PropertyKeys::ActualDuration,
                           QVariant::fromValue(measuredEnd(context, streamIndex, duration)));
    item.properties.insert(PropertyKeys::VideoCodec, mediaCodecNames(context, true));
    return mediaimporter::Done;
}

int probeAudio(AVFormatContext *context, MediaLibraryItem &item)
{
    int usable = -1;
    for (unsigned i = 0; i < context->nb_streams && usable < 0; ++i) {
        const AVStream *stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && decoderOpens(stream))
            usable = static_cast<int>(i);
    }
    const bool works = usable >= 0;
    if (works) {
        item.properties.insert(PropertyKeys::AudioCodec, mediaCodecNames(context, false));
        if (item.clipType == Enums::AudioClip)
            item.properties.insert(PropertyKeys::Duration,
                                   QVariant::fromValue(fileDuration(context, context->streams[usable])));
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
    const int video = firstStream(context, AVMEDIA_TYPE_VIDEO);
    const int audio = firstStream(context, AVMEDIA_TYPE_AUDIO);
    if (video >= 0) {
        item.clipType = Enums::VideoClip;
        int state = probeVideo(context, video, item);
        if (audio >= 0)
            state |= probeAudio(context, item);
        return state;
    }
    if (audio >= 0) {
        item.clipType = Enums::AudioClip;
        return probeAudio(context, item);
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
    const int video = firstStream(context, AVMEDIA_TYPE_VIDEO);
    if (video < 0)
        return tags;
    if (found)
        *found = true;
    const AVDictionaryEntry *tag = nullptr;
    while ((tag = av_dict_get(context->streams[video]->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        tags.insert(QString::fromUtf8(tag->key), QString::fromUtf8(tag->value));
    return tags;
}
