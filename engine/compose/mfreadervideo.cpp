#include "engine/compose/mfreadervideo.h"

#include "engine/compose/aheadconverter.h"
#include "engine/compose/frameconverter.h"
#include "engine/import/mediainputfile.h"
#include "engine/import/mediatimeorigin.h"
#include "engine/poolhandover.h"
#include "foundation/picturebudget.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/hwcontext.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr std::int64_t NoPosition = std::numeric_limits<std::int64_t>::min();
constexpr AVRational TickBase{1, 10000000};
constexpr int RetriesPerTarget = 5;
// Undecodable packets in a row before a read gives up.
constexpr int MaxDecodeErrors = 64;

// The failures a caller tells apart.
constexpr HRESULT ResultCodecNotFound = static_cast<HRESULT>(0xC00D5212u);
constexpr HRESULT ResultInvalidMediaType = static_cast<HRESULT>(0xC00D36B4u);
constexpr HRESULT ResultInvalidStream = static_cast<HRESULT>(0xC00D36B3u);
constexpr HRESULT ResultNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);

QString ffmpegMessage(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof(text));
    return QString::fromUtf8(text);
}

HRESULT resultOf(int ffmpegError)
{
    if (ffmpegError == AVERROR(ENOENT))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (ffmpegError == AVERROR(ENOMEM))
        return E_OUTOFMEMORY;
    return E_FAIL;
}

VideoSample wrapFrame(AVFrame *frame)
{
    return VideoSample(frame, [](AVFrame *owned) { av_frame_free(&owned); });
}

// The clockwise rotation, in whole quarter turns, that shows the picture upright.
std::uint32_t rotationOf(const AVStream *stream)
{
    const uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(counterClockwise))
        return 0;
    const long quarterTurns = std::lround(-counterClockwise / 90.0);
    return std::uint32_t(((quarterTurns % 4) + 4) % 4) * 90;
}

AVPixelFormat pickVaapi(AVCodecContext *, const AVPixelFormat *formats)
{
    for (const AVPixelFormat *format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == AV_PIX_FMT_VAAPI)
            return *format;
    }
    // The driver cannot decode this stream: the decoder's software format then.
    for (const AVPixelFormat *format = formats; *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor *descriptor = av_pix_fmt_desc_get(*format);
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

} // namespace

// What a reader and its running decode job share; freed with its last owner.
namespace {

// Decoders open in the process, for mfreadervideo::openDecoders().
std::atomic<int> openDecoderCount{0};

} // namespace

struct mfreadervideo::ReaderCore
{
    struct TimedFrame
    {
        VideoSample frame;
        std::int64_t time = NoPosition; // absolute, in ticks
    };
    enum Result { Found, EndOfStream, Failed, OpenFailed, Cancelled };
    struct Outcome
    {
        Result result = Failed;
        std::int64_t request = NoPosition; // the position the job worked for last
    };

    ~ReaderCore()
    {
        ahead.reset();
        next = TimedFrame();
        current.reset();
        currentSource.reset();
        closeDecoder();
        av_buffer_unref(&deviceManager);
    }

    // Set at construction, read anywhere.
    AVBufferRef *deviceManager = nullptr;
    int maxSize = -1;
    bool softwareDecoding = false;
    // Set before the first open: the decoder's threads, 0 for as many as FFmpeg finds useful.
    std::atomic<int> decodeThreads{0};

    // The hand-over between requesters and the job. The requested position, the job flag, the idle
    // event and the requester's event change together under requestLock, so that a job ends only
    // after answering the latest request and sets only the event of the request it answered; a job
    // that finds a newer request when it is done goes on with it. The position and the flag are
    // atomics as well, for the job's polling and for readers' questions.
    std::mutex requestLock;
    std::atomic<std::int64_t> requestedPosition{NoPosition};
    std::atomic<int> jobRunning{0};
    std::shared_ptr<WinEvent> event;
    // The size the requester draws pictures into; empty: frames go out as decoded.
    QSize drawBound;
    // Set whenever no job runs; the reader's destructor waits on it.
    std::shared_ptr<WinEvent> idle = WinEvent::create(WinEvent::Reset::Manual, true);
    // The request position the current frame answers, written with the frame under sampleLock;
    // NoPosition while the current frame is one on the way to a target.
    std::atomic<std::int64_t> deliveredPosition{NoPosition};
    std::atomic<bool> cancelled{false};

    // Guarded by lock: the demuxer, the decoder and the look-ahead frame. A decode takes the lock
    // for one frame's decoding at a time.
    std::mutex lock;
    std::unique_ptr<MediaInputFile> input;
    int decodedStream = -1;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;
    bool draining = false;
    bool readSinceSeek = false;
    // The demuxer reads from the file's start (opened, or sought to its beginning).
    bool readFromStart = true;
    // The demuxer has read nothing since the file was opened (or read afresh).
    bool atBeginning = true;
    // The stream's first frames all lie on its rate's grid: its rounded times may be put back on it.
    bool steadyRate = false;
    std::int64_t lastTime = NoPosition;
    QSize frameSize;
    int frameFormat = -1;
    TimedFrame next;
    // With a draw bound: converts a delivered frame that was not converted ahead.
    frameconverter converter;
    // Converts the look-ahead frame, the likely next answer, while the decoder goes on.
    std::unique_ptr<aheadconverter> ahead;

    // Guarded by sampleLock alone, so that the composing thread takes the current frame without
    // waiting for a decode in progress.
    mutable std::mutex sampleLock;
    VideoSample current;
    // The decoded frame current was converted from (current itself when it was not): the job walks
    // on from it, and a repeated delivery of it reuses the conversion.
    VideoSample currentSource;
    std::int64_t currentTime = NoPosition;
    // The current frame was delivered at the end of the stream: it answers every later time too.
    bool deliveredAtEnd = false;

    // Guarded by stateLock (taken after lock when both are held): the stream facts.
    mutable std::mutex stateLock;
    QString path;
    bool opened = false;
    bool streamInfoRead = false;
    QString errorText;
    std::int64_t firstFrameTime = -1;
    // Media time 0 on the file's clock (mediaTimeOrigin): requests count from it.
    std::int64_t origin = 0;
    std::uint32_t rotation = 0;
    QSize decodedSize;
    QSize nativeSize{-1, -1};
    bool hasDecoder = false;
    bool canDecode = false;
    std::int64_t duration = 0;
    double pixelAspect = 1.0;
    bool topDown = true;
    float frameRate = 0.0f;
    bool endOfStream = false;
    std::uint32_t lastReadFlags = 0;
    bool hardwareFrames = false;

    void setError(const QString &text)
    {
        std::lock_guard<std::mutex> guard(stateLock);
        errorText = text;
    }
    std::int64_t firstTime() const
    {
        std::lock_guard<std::mutex> guard(stateLock);
        return firstFrameTime;
    }
    std::int64_t originTime() const
    {
        std::lock_guard<std::mutex> guard(stateLock);
        return origin;
    }
    bool atEnd() const
    {
        std::lock_guard<std::mutex> guard(stateLock);
        return endOfStream;
    }
    // A frame on the way to a target, shown meanwhile: it answers no request.
    void setCurrent(const VideoSample &frame, std::int64_t time);
    QSize requestedBound();
    // With lock held: makes frame the answer to request, converted for the requester's drawing.
    void deliverLocked(const TimedFrame &frame, std::int64_t request, bool atEnd = false);
    // With lock held: queues the look-ahead frame's conversion behind the answer's.
    void convertAheadLocked();

    // The job: runs on the pool (or the caller's thread) and owns a share of the core.
    void runJob();
    // Under requestLock: whether the job ends with this outcome (false: a newer request waits).
    bool endJobLocked(const Outcome &outcome);
    Outcome decodeRequested();
    // A reader that has delivered nothing yet (just opened) takes the first picture it kept as the
    // candidate when the target lies within FirstPictureWalkTicks of it, and reads the next one: true
    // when it did.
    bool takeLookAheadFor(std::int64_t target, TimedFrame &candidate);

    // Everything below runs with lock held.
    void closeDecoder();
    HRESULT openLocked();
    HRESULT createReader(std::unique_ptr<MediaInputFile> &file);
    HRESULT openDecoder(const AVStream *stream, bool hardware);
    HRESULT readFirstFrameLocked();
    void readStreamInfoLocked();
    HRESULT seekLocked(std::int64_t position);
    // Reads the file again from its beginning, with the decoder kept.
    HRESULT rewindLocked();
    HRESULT readLocked(VideoSample &sample, std::int64_t &timeStamp);
    int decodeOne(AVFrame *frame);
    std::int64_t onFrameGrid(const AVStream *videoStream, std::int64_t ticks) const;
    bool isSteadyRate(const AVStream *videoStream);
    VideoSample fitToLimit(const VideoSample &frame);
    AVStream *stream() const;
};

namespace {

template<typename T>
T stateOf(const std::shared_ptr<mfreadervideo::ReaderCore> &core, T mfreadervideo::ReaderCore::*member, T fallback)
{
    if (!core)
        return fallback;
    std::lock_guard<std::mutex> guard(core->stateLock);
    return (*core).*member;
}

} // namespace

void mfreadervideo::ReaderCore::closeDecoder()
{
    if (codec)
        openDecoderCount.fetch_sub(1);
    avcodec_free_context(&codec);
    av_packet_free(&packet);
    sws_freeContext(scaler);
    scaler = nullptr;
    input.reset();
    draining = false;
    readSinceSeek = false;
    readFromStart = true;
    atBeginning = true;
    steadyRate = false;
    lastTime = NoPosition;
    decodedStream = -1;
    frameSize = QSize();
    frameFormat = -1;
}

AVStream *mfreadervideo::ReaderCore::stream() const
{
    if (!input || !input->context() || decodedStream < 0 || decodedStream >= int(input->context()->nb_streams))
        return nullptr;
    return input->context()->streams[decodedStream];
}

HRESULT mfreadervideo::ReaderCore::createReader(std::unique_ptr<MediaInputFile> &file)
{
    setError(QString());
    QString filePath;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        filePath = path;
    }
    file = std::make_unique<MediaInputFile>(filePath, MediaInputFile::Facts::Shared);
    if (file->context())
        return S_OK;
    const int error = file->error() < 0 ? file->error() : AVERROR(ENOENT);
    file.reset();
    setError(QStringLiteral("createReader(...) FAILED! Info: %1. Message: %2")
                 .arg(QStringLiteral("create reader from file"), ffmpegMessage(error)));
    return resultOf(error);
}

HRESULT mfreadervideo::ReaderCore::openDecoder(const AVStream *videoStream, bool hardware)
{
    if (codec)
        openDecoderCount.fetch_sub(1);
    avcodec_free_context(&codec);
    const AVCodec *decoder = avcodec_find_decoder(videoStream->codecpar->codec_id);
    if (!decoder)
        return ResultCodecNotFound;
    codec = avcodec_alloc_context3(decoder);
    if (!codec)
        return E_OUTOFMEMORY;
    int error = avcodec_parameters_to_context(codec, videoStream->codecpar);
    if (error >= 0) {
        codec->pkt_timebase = videoStream->time_base;
        // As many threads as FFmpeg finds useful unless the owner asked for fewer, frame and slice
        // threading alike.
        codec->thread_count = decodeThreads.load();
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        // A frame over the pixel budget inside the stream is refused before it is allocated.
        codec->max_pixels = Constants::MaxPicturePixels;
        if (hardware) {
            codec->hw_device_ctx = av_buffer_ref(deviceManager);
            codec->get_format = pickVaapi;
        }
        error = avcodec_open2(codec, decoder, nullptr);
    }
    if (error < 0) {
        avcodec_free_context(&codec);
        setError(QStringLiteral("setOutputStream(...) FAILED! Message: %1").arg(ffmpegMessage(error)));
        return ResultInvalidMediaType;
    }
    openDecoderCount.fetch_add(1);
    return S_OK;
}

HRESULT mfreadervideo::ReaderCore::openLocked()
{
    {
        std::lock_guard<std::mutex> guard(stateLock);
        opened = true;
        streamInfoRead = false;
        errorText.clear();
        hasDecoder = false;
        canDecode = false;
        firstFrameTime = -1;
        endOfStream = false;
        hardwareFrames = false;
    }
    closeDecoder();
    next = TimedFrame();

    std::unique_ptr<MediaInputFile> file;
    HRESULT hr = createReader(file);
    if (FAILED(hr))
        return hr;

    // The first video stream that is a real video, never a cover picture; every other stream is
    // left unread.
    AVFormatContext *format = file->context();
    int index = -1;
    for (unsigned int i = 0; i < format->nb_streams; ++i) {
        AVStream *candidate = format->streams[i];
        const bool isVideo = candidate->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                             !(candidate->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (isVideo && index < 0)
            index = int(i);
        else
            candidate->discard = AVDISCARD_ALL;
    }
    if (index < 0) {
        setError(QStringLiteral("open(...) FAILED! Info: %1. Message: %2")
                     .arg(QStringLiteral("stream selection"), hresultText(ResultInvalidStream)));
        return ResultInvalidStream;
    }
    AVStream *videoStream = format->streams[index];
    {
        std::lock_guard<std::mutex> guard(stateLock);
        origin = mediaTimeOrigin(format);
        rotation = rotationOf(videoStream);
        if (videoStream->codecpar->width <= 0 || videoStream->codecpar->height <= 0) {
            nativeSize = QSize(-1, -1);
            errorText = QStringLiteral("getOriginalSize(...) FAILED! Message: ") + hresultText(ResultInvalidMediaType);
            return ResultInvalidMediaType;
        }
        nativeSize = QSize(videoStream->codecpar->width, videoStream->codecpar->height);
        // A header may declare any size; frames over the pixel budget are never decoded.
        if (qint64(nativeSize.width()) * nativeSize.height() > Constants::MaxPicturePixels) {
            hasDecoder = true;
            errorText = QStringLiteral("open(...) FAILED! Info: %1. Message: %2")
                            .arg(QStringLiteral("invalid media settings"), hresultText(ResultInvalidMediaType));
            return ResultInvalidMediaType;
        }
    }

    const bool hardware = deviceManager && !softwareDecoding;
    hr = openDecoder(videoStream, hardware);
    if (hr == ResultInvalidMediaType && hardware)
        hr = openDecoder(videoStream, false); // the driver refused: decode on the CPU
    if (FAILED(hr)) {
        QString reason;
        {
            std::lock_guard<std::mutex> guard(stateLock);
            if (hr == ResultCodecNotFound) {
                hasDecoder = false;
                canDecode = false;
                errorText = QStringLiteral("no decoder");
            } else if (hr == ResultInvalidMediaType) {
                hasDecoder = true;
                canDecode = false;
                errorText = QStringLiteral("invalid media settings");
            }
            reason = errorText;
        }
        setError(QStringLiteral("open(...) FAILED! Info: %1. Message: %2").arg(reason, hresultText(hr)));
        return hr;
    }
    packet = av_packet_alloc();
    if (!packet)
        return E_OUTOFMEMORY;
    input = std::move(file);
    decodedStream = index;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        hasDecoder = true;
        canDecode = true;
    }

    steadyRate = isSteadyRate(videoStream);
    hr = readFirstFrameLocked();
    if (FAILED(hr))
        return hr;
    bool infoRead = false;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        infoRead = streamInfoRead;
    }
    if (!infoRead)
        readStreamInfoLocked();
    return S_OK;
}

HRESULT mfreadervideo::ReaderCore::readFirstFrameLocked()
{
    setError(QString());
    HRESULT hr = seekLocked(0);
    VideoSample sample;
    std::int64_t timeStamp = NoPosition;
    if (SUCCEEDED(hr))
        hr = readLocked(sample, timeStamp);
    if (SUCCEEDED(hr) && !sample)
        hr = ResultNotFound; // a video stream without a single frame
    if (FAILED(hr)) {
        setError(QStringLiteral("readFirstFrame(...) FAILED! Message: %1").arg(hresultText(hr)));
        return hr;
    }
    // The first picture is kept as the look-ahead, with the decoder right after it: the first request,
    // at the media's start as a clip's usually is, walks on from here. Dropped, it cost every opening
    // a second opening of the file and the first pictures decoded twice (as many as the decoder's
    // threads and reordering hold back).
    next = {sample, timeStamp};
    std::lock_guard<std::mutex> guard(stateLock);
    firstFrameTime = timeStamp;
    return S_OK;
}

void mfreadervideo::ReaderCore::readStreamInfoLocked()
{
    const AVStream *videoStream = stream();
    std::lock_guard<std::mutex> guard(stateLock);
    errorText.clear();
    streamInfoRead = true;
    if (!videoStream || !codec) {
        errorText = QStringLiteral("getVideoStreamInfo(...) FAILED! Info: size = %1. Message: %2")
                        .arg(QStringLiteral("current media type"), hresultText(E_UNEXPECTED));
        return;
    }
    const AVRational rate =
        videoStream->avg_frame_rate.num > 0 ? videoStream->avg_frame_rate : videoStream->r_frame_rate;
    frameRate = rate.num > 0 && rate.den > 0 ? float(av_q2d(rate)) : 0.0f;
    const AVRational aspect =
        av_guess_sample_aspect_ratio(input->context(), const_cast<AVStream *>(videoStream), nullptr);
    pixelAspect = aspect.num > 0 && aspect.den > 0 ? av_q2d(aspect) : 1.0;
    topDown = true;
    if (!decodedSize.isValid() || decodedSize.isEmpty()) {
        const QSize coded(codec->width, codec->height);
        decodedSize = maxSize > 0 && (coded.width() > maxSize || coded.height() > maxSize)
                          ? coded.scaled(maxSize, maxSize, Qt::KeepAspectRatio)
                          : coded;
    }

    // The end of the media as an absolute time: the stream's own end when it tells, else the file's.
    std::int64_t end = NoPosition;
    if (videoStream->duration != AV_NOPTS_VALUE && videoStream->duration > 0) {
        const std::int64_t start = videoStream->start_time != AV_NOPTS_VALUE ? videoStream->start_time : 0;
        end = av_rescale_q(start + videoStream->duration, videoStream->time_base, TickBase);
    } else if (input->context()->duration != AV_NOPTS_VALUE && input->context()->duration > 0) {
        const AVFormatContext *format = input->context();
        const std::int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
        end = av_rescale_q(start + format->duration, AV_TIME_BASE_Q, TickBase);
    }
    if (end == NoPosition) {
        errorText = QStringLiteral("getVideoStreamInfo(...) FAILED! Info: size = %1. Message: %2")
                        .arg(QStringLiteral("media duration"), hresultText(ResultNotFound));
        return;
    }
    duration = std::max<std::int64_t>((end - origin) / 10000 * 10000, 0);
}

HRESULT mfreadervideo::ReaderCore::seekLocked(std::int64_t position)
{
    AVStream *videoStream = stream();
    if (!videoStream || !codec)
        return E_UNEXPECTED;
    const std::int64_t streamStart = videoStream->start_time != AV_NOPTS_VALUE
                                         ? av_rescale_q(videoStream->start_time, videoStream->time_base, TickBase)
                                         : 0;
    // A seek to the stream's start (or to 0 when it starts before) reads from the file's beginning. A
    // demuxer that has moved is not asked to seek there: one without an index (a program stream)
    // searches for the time and may land a group of pictures past it, so the file is read afresh.
    readFromStart = position <= std::max<std::int64_t>(streamStart, 0);
    if (readFromStart) {
        if (!atBeginning) {
            const HRESULT rewound = rewindLocked();
            if (FAILED(rewound))
                return rewound;
        }
    } else if (readSinceSeek || position > 0) {
        const std::int64_t target = av_rescale_q(position, TickBase, videoStream->time_base);
        int error = avformat_seek_file(input->context(), videoStream->index, std::numeric_limits<std::int64_t>::min(),
                                       target, target, 0);
        if (error < 0) // some demuxers only seek in the file's own time base
            error = avformat_seek_file(input->context(), -1, std::numeric_limits<std::int64_t>::min(),
                                       av_rescale_q(position, TickBase, AV_TIME_BASE_Q),
                                       av_rescale_q(position, TickBase, AV_TIME_BASE_Q), 0);
        if (error < 0)
            return resultOf(error);
        avcodec_flush_buffers(codec);
        atBeginning = false;
    }
    draining = false;
    readSinceSeek = false;
    lastTime = NoPosition;
    std::lock_guard<std::mutex> guard(stateLock);
    endOfStream = false;
    return S_OK;
}

HRESULT mfreadervideo::ReaderCore::rewindLocked()
{
    std::unique_ptr<MediaInputFile> file;
    const HRESULT hr = createReader(file);
    if (FAILED(hr))
        return hr;
    AVFormatContext *format = file->context();
    if (decodedStream < 0 || decodedStream >= int(format->nb_streams) ||
        format->streams[decodedStream]->codecpar->codec_id != codec->codec_id)
        return E_UNEXPECTED;
    for (unsigned int i = 0; i < format->nb_streams; ++i) {
        if (int(i) != decodedStream)
            format->streams[i]->discard = AVDISCARD_ALL;
    }
    input = std::move(file);
    avcodec_flush_buffers(codec);
    atBeginning = true;
    return S_OK;
}

int mfreadervideo::ReaderCore::decodeOne(AVFrame *frame)
{
    int decodeErrors = 0;
    while (true) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0 || received == AVERROR_EOF)
            return received;
        if (received != AVERROR(EAGAIN)) {
            // A damaged picture; the following ones may decode again.
            if (++decodeErrors > MaxDecodeErrors)
                return received;
            continue;
        }
        if (draining)
            return AVERROR_EOF;
        const int read = av_read_frame(input->context(), packet);
        readSinceSeek = true;
        atBeginning = false;
        if (read == AVERROR_EOF || (read < 0 && avio_feof(input->context()->pb))) {
            draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (read < 0)
            return read;
        if (packet->stream_index == decodedStream) {
            const int sent = avcodec_send_packet(codec, packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && ++decodeErrors > MaxDecodeErrors) {
                av_packet_unref(packet);
                return sent;
            }
        }
        av_packet_unref(packet);
    }
}

// Containers that keep time in coarse units (WebM and Matroska count milliseconds) round the frame
// times of a steady rate: at 30 frames per second the third frame is stored at 67 ms, a third of a
// millisecond after it really starts, and a composition asking for 66.67 ms would get the frame
// before. A time stamp within half a unit of the stream's frame-rate grid is taken to lie on it.
// Fine time bases (MP4, transport streams) hold the grid exactly already; a variable rate keeps its
// own times wherever they do not fall on the grid.
std::int64_t mfreadervideo::ReaderCore::onFrameGrid(const AVStream *videoStream, std::int64_t ticks) const
{
    if (!steadyRate)
        return ticks;
    const AVRational rate = videoStream->r_frame_rate.num > 0 ? videoStream->r_frame_rate : videoStream->avg_frame_rate;
    const AVRational unit = videoStream->time_base;
    if (rate.num <= 0 || rate.den <= 0 || unit.num <= 0 || unit.den <= 0)
        return ticks;
    const double halfUnitTicks = 0.5 * 1e7 * unit.num / unit.den;
    const std::int64_t anchor =
        videoStream->start_time != AV_NOPTS_VALUE ? av_rescale_q(videoStream->start_time, unit, TickBase) : 0;
    const double ticksPerFrame = 1e7 * rate.den / rate.num;
    const double frames = std::round(double(ticks - anchor) / ticksPerFrame);
    const std::int64_t onGrid = anchor + std::llround(frames * ticksPerFrame);
    return std::abs(double(onGrid - ticks)) <= halfUnitTicks + 0.5 ? onGrid : ticks;
}

// A variable rate may be tagged with a steady one (a phone's 30 frames per second) while its frames
// fall anywhere; one of them landing near the grid must keep its own time. The stream counts as
// steady when its first packets, in display order, lie on consecutive points of the grid. Only a
// coarse time base needs the question, and it is asked of a file opened apart, so that the reader's
// own demuxer stays at the start of the file.
bool mfreadervideo::ReaderCore::isSteadyRate(const AVStream *videoStream)
{
    constexpr int Probed = 12;
    const AVRational unit = videoStream->time_base;
    const AVRational rate = videoStream->r_frame_rate.num > 0 ? videoStream->r_frame_rate : videoStream->avg_frame_rate;
    const double halfUnitTicks = unit.den > 0 ? 0.5 * 1e7 * unit.num / unit.den : 0.0;
    if (halfUnitTicks <= 1.0 || rate.num <= 0 || rate.den <= 0)
        return false;
    QString filePath;
    {
        std::lock_guard<std::mutex> guard(stateLock);
        filePath = path;
    }
    MediaInputFile file(filePath, MediaInputFile::Facts::Shared);
    AVPacket *probe = av_packet_alloc();
    if (!file.context() || !probe || decodedStream >= int(file.context()->nb_streams)) {
        av_packet_free(&probe);
        return false;
    }
    std::vector<std::int64_t> times;
    for (int packets = 0; packets < 4 * Probed && int(times.size()) < Probed; ++packets) {
        if (av_read_frame(file.context(), probe) < 0)
            break;
        if (probe->stream_index == decodedStream && probe->pts != AV_NOPTS_VALUE)
            times.push_back(av_rescale_q(probe->pts, unit, TickBase));
        av_packet_unref(probe);
    }
    av_packet_free(&probe);
    if (times.size() < 3)
        return false;
    std::sort(times.begin(), times.end());
    const double ticksPerFrame = 1e7 * rate.den / rate.num;
    for (size_t i = 1; i < times.size(); ++i) {
        const double frames = double(times[i] - times[0]) / ticksPerFrame;
        if (std::abs(frames - double(i)) * ticksPerFrame > halfUnitTicks + 0.5)
            return false;
    }
    return true;
}

VideoSample mfreadervideo::ReaderCore::fitToLimit(const VideoSample &frame)
{
    const QSize size(frame->width, frame->height);
    if (maxSize <= 0 || (size.width() <= maxSize && size.height() <= maxSize) || frame->hw_frames_ctx)
        return frame;
    const QSize fitted = size.scaled(maxSize, maxSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    AVPixelFormat format = AVPixelFormat(frame->format);
    if (!sws_isSupportedOutput(format))
        format = AV_PIX_FMT_YUV420P;
    scaler = sws_getCachedContext(scaler, size.width(), size.height(), AVPixelFormat(frame->format), fitted.width(),
                                  fitted.height(), format, SWS_BILINEAR, nullptr, nullptr, nullptr);
    AVFrame *raw = av_frame_alloc();
    VideoSample scaled = raw ? wrapFrame(raw) : VideoSample();
    if (!scaler || !scaled)
        return VideoSample();
    raw->format = format;
    raw->width = fitted.width();
    raw->height = fitted.height();
    if (av_frame_get_buffer(raw, 0) < 0 || av_frame_copy_props(raw, frame.get()) < 0)
        return VideoSample();
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, raw->data, raw->linesize);
    return scaled;
}

HRESULT mfreadervideo::ReaderCore::readLocked(VideoSample &sample, std::int64_t &timeStamp)
{
    sample.reset();
    timeStamp = NoPosition;
    const AVStream *videoStream = stream();
    if (!codec || !videoStream)
        return E_UNEXPECTED;
    AVFrame *raw = av_frame_alloc();
    if (!raw)
        return E_OUTOFMEMORY;
    VideoSample frame = wrapFrame(raw);
    int result = decodeOne(raw);
    // A seek into the middle of a stream may land between key frames (a program stream has no index
    // of them) and give pictures decoded without their references, or whose time nobody knows yet:
    // they are passed over until a key frame that tells its time comes. From the stream's start every
    // frame counts.
    const auto unusable = [raw] {
        return !raw->key_frame || (raw->best_effort_timestamp == AV_NOPTS_VALUE && raw->pts == AV_NOPTS_VALUE);
    };
    for (int passed = 0;
         result == 0 && lastTime == NoPosition && !readFromStart && passed < MaxDecodeErrors && unusable(); ++passed) {
        av_frame_unref(raw);
        result = decodeOne(raw);
    }
    if (result < 0 && result != AVERROR_EOF) {
        std::lock_guard<std::mutex> guard(stateLock);
        lastReadFlags = 0;
        return resultOf(result);
    }

    std::uint32_t flags = 0;
    if (result == AVERROR_EOF) {
        flags |= ReadEndOfStream;
    } else {
        std::int64_t time = raw->best_effort_timestamp;
        if (time == AV_NOPTS_VALUE)
            time = raw->pts;
        std::int64_t ticks = time != AV_NOPTS_VALUE ? av_rescale_q(time, videoStream->time_base, TickBase) : NoPosition;
        if (ticks == NoPosition) {
            // Unstamped frames follow the previous one by a frame's length.
            const AVRational rate =
                videoStream->avg_frame_rate.num > 0 ? videoStream->avg_frame_rate : AVRational{25, 1};
            const std::int64_t start = videoStream->start_time != AV_NOPTS_VALUE
                                           ? av_rescale_q(videoStream->start_time, videoStream->time_base, TickBase)
                                           : 0;
            ticks = lastTime == NoPosition ? start : lastTime + av_rescale_q(1, av_inv_q(rate), TickBase);
        } else {
            ticks = onFrameGrid(videoStream, ticks);
        }
        lastTime = ticks;
        // The shape of the pixels as players take it: the container's word before the bitstream's.
        raw->sample_aspect_ratio =
            av_guess_sample_aspect_ratio(input->context(), const_cast<AVStream *>(videoStream), raw);
        const bool fromHardware = raw->hw_frames_ctx != nullptr;
        if (fromHardware) {
            // The surface is read back here, on the decoding thread, so that the composing thread
            // only converts a frame in memory, as for frames decoded on the CPU.
            AVFrame *inMemory = av_frame_alloc();
            frame = inMemory ? wrapFrame(inMemory) : VideoSample();
            if (!frame || av_hwframe_transfer_data(inMemory, raw, 0) < 0 || av_frame_copy_props(inMemory, raw) < 0)
                return E_FAIL;
        }
        sample = fitToLimit(frame);
        if (!sample)
            return E_OUTOFMEMORY;
        timeStamp = ticks;
        const QSize size(sample->width, sample->height);
        if (size != frameSize || sample->format != frameFormat) {
            if (frameFormat >= 0)
                flags |= ReadMediaTypeChanged;
            frameSize = size;
            frameFormat = sample->format;
            std::lock_guard<std::mutex> guard(stateLock);
            decodedSize = size;
            hardwareFrames = fromHardware;
        }
    }
    {
        std::lock_guard<std::mutex> guard(stateLock);
        lastReadFlags = flags;
        endOfStream = flags & ReadEndOfStream;
    }
    if (flags & ReadMediaTypeChanged)
        readStreamInfoLocked();
    return S_OK;
}

void mfreadervideo::ReaderCore::setCurrent(const VideoSample &frame, std::int64_t time)
{
    std::lock_guard<std::mutex> guard(sampleLock);
    current = frame;
    currentSource = frame;
    currentTime = time;
    deliveredPosition.store(NoPosition);
    deliveredAtEnd = false;
}

QSize mfreadervideo::ReaderCore::requestedBound()
{
    std::lock_guard<std::mutex> guard(requestLock);
    return drawBound;
}

void mfreadervideo::ReaderCore::deliverLocked(const TimedFrame &frame, std::int64_t request, bool atEnd)
{
    const QSize bound = requestedBound();
    VideoSample shown = frame.frame;
    if (frame.frame && !bound.isEmpty() && !frame.frame->hw_frames_ctx &&
        !frameconverter::isConverted(frame.frame.get())) {
        const QSize size = frameconverter::drawnSize(
            frameconverter::displaySize(frame.frame.get(), QSize(frame.frame->width, frame.frame->height)), bound);
        VideoSample previous;
        {
            std::lock_guard<std::mutex> guard(sampleLock);
            if (currentSource == frame.frame)
                previous = current;
        }
        VideoSample converted;
        if (previous && frameconverter::isConverted(previous.get()) && QSize(previous->width, previous->height) == size)
            converted = previous;
        if (!converted && ahead)
            converted = ahead->take(frame.frame, size);
        if (!converted) {
            if (AVFrame *made = converter.convert(frame.frame.get(), size))
                converted = wrapFrame(made);
        }
        // A failed conversion hands the frame over as decoded: the bridge converts it then.
        if (converted)
            shown = converted;
    }
    std::lock_guard<std::mutex> guard(sampleLock);
    current = shown;
    currentSource = frame.frame;
    currentTime = frame.time;
    deliveredPosition.store(request);
    deliveredAtEnd = atEnd;
}

void mfreadervideo::ReaderCore::convertAheadLocked()
{
    const QSize bound = requestedBound();
    if (bound.isEmpty() || !next.frame || next.frame->hw_frames_ctx || frameconverter::isConverted(next.frame.get()))
        return;
    if (!ahead)
        ahead = std::make_unique<aheadconverter>();
    ahead->start(
        next.frame,
        frameconverter::drawnSize(
            frameconverter::displaySize(next.frame.get(), QSize(next.frame->width, next.frame->height)), bound));
}

bool mfreadervideo::ReaderCore::takeLookAheadFor(std::int64_t target, TimedFrame &candidate)
{
    const std::int64_t reach = target + FrameTimeToleranceTicks;
    std::lock_guard<std::mutex> guard(lock);
    // Only the first picture, kept at the opening, while it is still the decoder's last one, and only
    // for a target near it; any other is sought as before.
    if (!next.frame || next.time != lastTime || next.time != firstTime() || next.time > reach ||
        target - next.time >= FirstPictureWalkTicks)
        return false;
    candidate = next;
    next = TimedFrame();
    if (SUCCEEDED(readLocked(next.frame, next.time)))
        return true;
    next = TimedFrame();
    return false;
}

mfreadervideo::ReaderCore::Outcome mfreadervideo::ReaderCore::decodeRequested()
{
    if (cancelled)
        return {Cancelled, NoPosition};
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!input && (FAILED(openLocked()) || !input))
            return {OpenFailed, requestedPosition.load()};
        if (firstTime() < 0 && FAILED(readFirstFrameLocked()))
            return {Failed, requestedPosition.load()};
    }
    const std::int64_t origin = originTime();
    // Nothing lies before the first frame or media time 0: seeking back stops there.
    const std::int64_t lowest = std::min(origin, firstTime());
    std::int64_t request = requestedPosition.load();
    std::int64_t target = request + origin;
    int retries = RetriesPerTarget;
    bool sought = false;
    TimedFrame candidate;
    {
        std::lock_guard<std::mutex> guard(sampleLock);
        candidate = {currentSource, currentTime};
    }

    while (true) {
        if (cancelled)
            return {Cancelled, request};
        // The requester may move on while this job runs: the job follows it.
        const std::int64_t latest = requestedPosition.load();
        if (latest != request) {
            if (latest == NoPosition)
                return {Cancelled, request};
            request = latest;
            target = request + origin;
            retries = RetriesPerTarget;
            sought = false;
        }

        // A frame that starts within the tolerance after the target is the target's frame.
        const std::int64_t reach = target + FrameTimeToleranceTicks;
        if (!candidate.frame && takeLookAheadFor(target, candidate))
            continue;
        bool seekNeeded = !candidate.frame || candidate.time > reach;
        if (!seekNeeded) {
            std::lock_guard<std::mutex> guard(lock);
            {
                std::lock_guard<std::mutex> sampleGuard(sampleLock);
                if (current && currentSource != candidate.frame && currentTime <= candidate.time &&
                    candidate.time <= reach) {
                    // Shown meanwhile, as the answer to none of the requests.
                    current = candidate.frame;
                    currentSource = candidate.frame;
                    currentTime = candidate.time;
                    deliveredPosition.store(NoPosition);
                    deliveredAtEnd = false;
                }
            }
            if (next.frame) {
                if (reach < next.time) {
                    // Queued first, so that the converter goes on to it straight from the answer's
                    // conversion, which the delivery may still wait for.
                    convertAheadLocked();
                    deliverLocked(candidate, request);
                    return {Found, request};
                }
                if (target - next.time >= WalkLimitTicks && !sought) {
                    seekNeeded = true;
                } else {
                    candidate = next;
                    next = TimedFrame();
                    seekNeeded = FAILED(readLocked(next.frame, next.time));
                }
            } else if (atEnd()) {
                // The last frame answers every time after it.
                deliverLocked(candidate, request, true);
                return {Found, request};
            } else {
                seekNeeded = FAILED(readLocked(next.frame, next.time));
            }
        }
        if (!seekNeeded)
            continue;

        // Seek back in steps until a frame at or before the target comes out.
        std::int64_t seekPosition = target;
        bool landed = false;
        std::lock_guard<std::mutex> guard(lock);
        // Frames converted ahead belong where the decoder was.
        if (ahead)
            ahead->clear();
        while (retries > 0 && !landed) {
            --retries;
            if (FAILED(seekLocked(seekPosition)))
                return {Failed, request};
            if (candidate.frame && candidate.time >= target)
                setCurrent(candidate.frame, candidate.time); // something near the target meanwhile
            TimedFrame fresh;
            if (FAILED(readLocked(fresh.frame, fresh.time)) || !fresh.frame) {
                // Nothing that can be placed after the landing point (a program stream's seek lands
                // past its target, on frames without times): as if it had landed late.
                if (seekPosition <= lowest)
                    return {Failed, request};
                seekPosition = std::max<std::int64_t>(seekPosition - SeekStepTicks, lowest);
                continue;
            }
            candidate = fresh;
            if (candidate.time <= reach) {
                next = TimedFrame();
                sought = true;
                landed = true;
            } else if (seekPosition <= lowest) {
                // Nothing comes before the first frame: it answers every earlier time. The look-ahead
                // frame belongs to where the decoder was before this seek: the walk for the next
                // request starts afresh from the first frame.
                next = TimedFrame();
                deliverLocked(candidate, request);
                return {Found, request};
            } else {
                seekPosition = std::max<std::int64_t>(seekPosition - SeekStepTicks, lowest);
            }
        }
        if (!landed)
            return {Failed, request};
    }
}

bool mfreadervideo::ReaderCore::endJobLocked(const Outcome &outcome)
{
    if (outcome.result == Failed || outcome.result == OpenFailed) {
        // The position stays open for a new job: asking for it again must not be taken as a
        // repeat of a request that was answered.
        if (requestedPosition.load() == outcome.request)
            requestedPosition.store(NoPosition);
    }
    const std::int64_t latest = requestedPosition.load();
    const bool newerRequest = latest != NoPosition && latest != outcome.request;
    if (newerRequest && !cancelled && outcome.result != OpenFailed)
        return false;
    jobRunning.store(0);
    idle->set();
    return true;
}

void mfreadervideo::ReaderCore::runJob()
{
    while (true) {
        const Outcome outcome = decodeRequested();
        if (outcome.result == Failed)
            setError(QStringLiteral("cannot decode"));
        std::shared_ptr<WinEvent> requester;
        {
            std::lock_guard<std::mutex> guard(requestLock);
            if (!endJobLocked(outcome))
                continue; // the asker of the newer position is told when that one is answered
            requester = event;
        }
        if (requester && outcome.result != Cancelled)
            requester->set();
        return;
    }
}

// ---------------------------------------------------------------------------------------------

mfreadervideo::mfreadervideo(const QString &path, AVBufferRef *hardwareDevice, int sizeLimit, bool softwareDecoding)
    : m_core(std::make_shared<ReaderCore>())
{
    m_core->path = path;
    if (hardwareDevice)
        m_core->deviceManager = av_buffer_ref(hardwareDevice);
    m_core->softwareDecoding = softwareDecoding || !m_core->deviceManager;
    m_core->maxSize = sizeLimit > 0 ? sizeLimit : -1;
}

void mfreadervideo::setDecodeThreads(int threads)
{
    if (m_core)
        m_core->decodeThreads.store(std::max(0, threads));
}

mfreadervideo::~mfreadervideo()
{
    if (!m_core)
        return;
    m_core->cancelled = true;
    // A job that does not end in time ends on its own later: it holds the core.
    if (m_core->jobRunning.load() > 0)
        m_core->idle->wait(JobWaitMs);
    close();
}

HRESULT mfreadervideo::open()
{
    if (!m_core)
        return E_UNEXPECTED;
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->openLocked();
}

int mfreadervideo::requestFrame(std::int64_t position, const std::shared_ptr<WinEvent> &event, bool asynchronous)
{
    const std::shared_ptr<ReaderCore> core = m_core;
    if (!core)
        return 1;
    {
        std::lock_guard<std::mutex> guard(core->requestLock);
        core->event = event;
        if (core->requestedPosition.exchange(position) == position)
            return 1;
        if (core->jobRunning.load() > 0)
            return 1; // the running job follows the new position and sets this event
        core->jobRunning.store(1);
        core->idle->reset();
    }
    if (!asynchronous) {
        core->runJob();
        return 0;
    }
    const auto handOver = PoolHandOver::starting();
    QThreadPool::globalInstance()->start(QRunnable::create([core] {
        PoolHandOver::arrived();
        core->runJob();
    }));
    return 0;
}

void mfreadervideo::setDrawBound(const QSize &bound)
{
    if (!m_core)
        return;
    std::lock_guard<std::mutex> guard(m_core->requestLock);
    m_core->drawBound = bound.isValid() ? bound : QSize();
}

HRESULT mfreadervideo::currentSample(VideoSample &sample, std::int64_t *deliveredPosition, bool *deliveredAtEnd) const
{
    sample.reset();
    if (!m_core || !canDecode())
        return E_FAIL;
    std::lock_guard<std::mutex> guard(m_core->sampleLock);
    if (!m_core->current)
        return E_FAIL;
    sample = m_core->current;
    if (deliveredPosition)
        *deliveredPosition = m_core->deliveredPosition.load();
    if (deliveredAtEnd)
        *deliveredAtEnd = m_core->deliveredAtEnd;
    return S_OK;
}

std::int64_t mfreadervideo::requestedPosition() const
{
    return m_core ? m_core->requestedPosition.load() : NoPosition;
}

std::int64_t mfreadervideo::deliveredPosition() const
{
    return m_core ? m_core->deliveredPosition.load() : NoPosition;
}

bool mfreadervideo::isJobRunning() const
{
    return m_core && m_core->jobRunning.load() > 0;
}

void mfreadervideo::seek(std::int64_t position)
{
    if (!m_core)
        return;
    std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->seekLocked(position);
}

HRESULT mfreadervideo::readNextSample(VideoSample &sample)
{
    sample.reset();
    if (!m_core)
        return E_UNEXPECTED;
    if (endOfStream())
        return ResultNotFound;
    std::int64_t timeStamp = NoPosition;
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->readLocked(sample, timeStamp);
}

HRESULT mfreadervideo::readSampleLocked(VideoSample &sample, std::int64_t &timeStamp)
{
    sample.reset();
    if (!m_core)
        return E_UNEXPECTED;
    std::lock_guard<std::mutex> guard(m_core->lock);
    return m_core->readLocked(sample, timeStamp);
}

HRESULT mfreadervideo::readSample(std::uint32_t &streamIndex, std::int64_t &timeStamp, VideoSample &sample)
{
    sample.reset();
    streamIndex = 0;
    if (!m_core)
        return E_UNEXPECTED;
    std::lock_guard<std::mutex> guard(m_core->lock);
    streamIndex = std::uint32_t(std::max(m_core->decodedStream, 0));
    return m_core->readLocked(sample, timeStamp);
}

int mfreadervideo::openDecoders()
{
    return openDecoderCount.load();
}

void mfreadervideo::close()
{
    if (!m_core)
        return;
    {
        std::lock_guard<std::mutex> guard(m_core->stateLock);
        m_core->path.clear();
    }
    m_core.reset();
}

QString mfreadervideo::path() const
{
    return stateOf(m_core, &ReaderCore::path, QString());
}

std::int64_t mfreadervideo::duration() const
{
    return stateOf(m_core, &ReaderCore::duration, std::int64_t(0));
}

bool mfreadervideo::endOfStream() const
{
    return stateOf(m_core, &ReaderCore::endOfStream, true);
}

bool mfreadervideo::hasDecoder() const
{
    return stateOf(m_core, &ReaderCore::hasDecoder, false);
}

bool mfreadervideo::canDecode() const
{
    return stateOf(m_core, &ReaderCore::canDecode, false);
}

bool mfreadervideo::opened() const
{
    return stateOf(m_core, &ReaderCore::opened, false);
}

bool mfreadervideo::topDown() const
{
    return stateOf(m_core, &ReaderCore::topDown, true);
}

QSize mfreadervideo::nativeSize() const
{
    return stateOf(m_core, &ReaderCore::nativeSize, QSize(-1, -1));
}

QSize mfreadervideo::decodedSize() const
{
    return stateOf(m_core, &ReaderCore::decodedSize, QSize());
}

std::uint32_t mfreadervideo::rotation() const
{
    return stateOf(m_core, &ReaderCore::rotation, std::uint32_t(0));
}

QString mfreadervideo::errorText() const
{
    return stateOf(m_core, &ReaderCore::errorText, QString());
}

double mfreadervideo::pixelAspect() const
{
    return stateOf(m_core, &ReaderCore::pixelAspect, 1.0);
}

float mfreadervideo::frameRate() const
{
    return stateOf(m_core, &ReaderCore::frameRate, 0.0f);
}

std::int64_t mfreadervideo::firstFrameTime() const
{
    return stateOf(m_core, &ReaderCore::firstFrameTime, std::int64_t(-1));
}

std::int64_t mfreadervideo::mediaOrigin() const
{
    return stateOf(m_core, &ReaderCore::origin, std::int64_t(0));
}

std::uint32_t mfreadervideo::lastReadFlags() const
{
    return stateOf(m_core, &ReaderCore::lastReadFlags, std::uint32_t(0));
}

bool mfreadervideo::decodesInHardware() const
{
    return stateOf(m_core, &ReaderCore::hardwareFrames, false);
}

bool mfreadervideo::softwareDecoding() const
{
    return !m_core || m_core->softwareDecoding;
}
