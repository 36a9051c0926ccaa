/*
 * Encodes pictures and sound with FFmpeg into a temporary file that gets its final name only on
 * commit(). open() makes the target, the container, the streams and the codecs and writes the
 * header; pictures then pass through the converter, sound through the framer, and both streams are
 * given the same write lock. finish() drains the encoders and writes the trailer, and commit()
 * refuses unless that went without an error. Encoder and container failures are kept as text, file
 * failures as an errno in the target.
 */
#include "engine/export/ffmpegencoder.h"

#include "foundation/processorcount.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int AudioBitRate = 320000;
// Encoders that take any frame length get this many samples per frame.
constexpr int VariableAudioFrameSize = 1536;
constexpr int Vp8Threads = 1;

AVPixelFormat pixelFormatOf(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return AV_PIX_FMT_MONOWHITE;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // Qt keeps these pixels as 0xAARRGGBB words, which lie in memory as B, G, R, A on a
        // little-endian machine.
        return AV_PIX_FMT_BGRA;
    case QImage::Format_RGB16:
        return AV_PIX_FMT_RGB565LE;
    case QImage::Format_RGB888:
        return AV_PIX_FMT_RGB24;
    default:
        return AV_PIX_FMT_NONE;
    }
}

int vp8BitRateFactor(int quality)
{
    switch (quality) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        // The highest level doubles again, as the MP4 route does.
        return 8;
    }
}

struct QuantiserRange
{
    int qmin;
    int qmax;
};

// A lower quantiser keeps more detail and costs more bits, so both bounds fall as the level rises.
// Levels from 2 up share the last range.
QuantiserRange vp8Quantisers(int quality)
{
    switch (quality) {
    case 0:
        return {10, 63};
    case 1:
        return {4, 60};
    default:
        return {0, 40};
    }
}

// The list ends with a layout of zero channels, and the comparison gives 0 for equal layouts. The
// encoder must have a list: the caller checks for null first.
bool listsStereo(const AVCodec *encoder)
{
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    for (const AVChannelLayout *layout = encoder->ch_layouts; layout->nb_channels; ++layout) {
        if (!av_channel_layout_compare(layout, &stereo))
            return true;
    }
    return false;
}

} // namespace

// For 1280x720 at 30 frames a second and quality 1 this gives 30 * 2 * 720 * 1280 * 0.05 = 2764800
// bits a second. Rates from 31 up all count as 43, so 60 frames a second get 3962880.
int vp8BitRate(const QSize &size, int frameRate, int quality)
{
    // Being 64-bit, m keeps the whole product from overflowing an int: 3840x2160 above 30 frames a
    // second at the highest level reaches 2853273600.
    const qint64 m = frameRate < 31 ? frameRate : 43;
    const float product = static_cast<float>(m * vp8BitRateFactor(quality) * size.height() * size.width());
    return static_cast<int>(product * 0.05);
}

ffmpegencoder::ffmpegencoder() = default;

// An encoder dropped while open still drains and writes its trailer, but nothing is committed, so
// the target removes the temporary when it goes.
ffmpegencoder::~ffmpegencoder()
{
    if (m_format)
        finish();
    close();
}

bool ffmpegencoder::open()
{
    close();
    m_failed = false;
    m_finished = false;
    m_failure.clear();
    const QByteArray path = m_path.toUtf8();
    // The container is chosen by the final name, since the temporary's ".part" ending says nothing
    // about it; the result is passed on explicitly below.
    m_outputFormat = av_guess_format(nullptr, path.constData(), nullptr);
    m_target = std::make_unique<exporttarget>(m_path);
    // Whatever was made goes; the temporary too, since no trailer will ever make it a whole file.
    auto failed = [this] {
        // Has to come before close(): the error is read from the container's I/O context. The
        // target itself stays, so its errno can still be read after the failure.
        noteFileError();
        close();
        m_target->discard();
        return false;
    };
    if (!m_outputFormat) {
        m_failure = QStringLiteral("FFmpeg не знает контейнера для файла «%1»").arg(m_path);
        return failed();
    }
    if (!m_target->create())
        return failed();
    const QByteArray temporary = QFile::encodeName(m_target->temporaryPath());
    const int allocated = avformat_alloc_output_context2(&m_format, m_outputFormat, nullptr, temporary.constData());
    if (allocated < 0) {
        m_failure = QStringLiteral("Контейнер %1: %2").arg(QLatin1String(m_outputFormat->name), avErrorText(allocated));
        return failed();
    }
    const bool withVideo = m_mode == VideoOnly || m_mode == VideoAndAudio;
    const bool withAudio = m_mode == AudioOnly || m_mode == VideoAndAudio;
    if ((withVideo && (!addVideoStream() || !openVideoCodec())) || (withAudio && !addAudioStream()))
        return failed();
    const int opened = avio_open(&m_format->pb, temporary.constData(), AVIO_FLAG_WRITE);
    if (opened < 0) {
        // AVUNERROR turns FFmpeg's negative code back into an errno, so -28 is kept as 28 (ENOSPC
        // on Linux).
        m_target->noteError(AVUNERROR(opened));
        return failed();
    }
    const int header = avformat_write_header(m_format, nullptr);
    // A failed write may show only in pb->error while the call itself succeeds. No text is set
    // then; failed() hands the errno to the target.
    if (header < 0 || m_format->pb->error < 0) {
        if (header < 0)
            m_failure =
                QStringLiteral("Контейнер %1: %2").arg(QLatin1String(m_outputFormat->name), avErrorText(header));
        return failed();
    }
    av_dump_format(m_format, 0, path.constData(), 1);
    return true;
}

bool ffmpegencoder::addVideoStream()
{
    AVCodecID codecId =
        av_guess_codec(m_outputFormat, nullptr, m_path.toUtf8().constData(), nullptr, AVMEDIA_TYPE_VIDEO);
    const AVCodec *encoder = nullptr;
    if (codecId == AV_CODEC_ID_VP9 || codecId == AV_CODEC_ID_VP8) {
        // VP8 encodes several times faster than VP9 at the same settings and every browser plays it.
        codecId = AV_CODEC_ID_VP8;
        encoder = avcodec_find_encoder_by_name("libvpx");
    }
    // Reached for the other codecs, and for VP8 when this FFmpeg has no libvpx encoder.
    if (!encoder)
        encoder = avcodec_find_encoder(codecId);
    if (!encoder) {
        noteFailure(nullptr, false, QStringLiteral("кодировщик %1 не найден в FFmpeg").arg(avcodec_get_name(codecId)));
        return false;
    }
    // The setters keep the sides even (the 4:2:0 colour planes halve them); none may be empty.
    if (m_width <= 0 || m_height <= 0) {
        noteFailure(encoder, false, QStringLiteral("ширина и высота кадра должны быть больше нуля"));
        return false;
    }
    if (m_frameRate <= 0) {
        noteFailure(encoder, false, QStringLiteral("частота кадров %1").arg(m_frameRate));
        return false;
    }
    if (!m_video.create(m_format, encoder)) {
        noteFailure(encoder, false, avErrorText(AVERROR(ENOMEM)));
        return false;
    }
    AVCodecContext *codec = m_video.codec();
    codec->codec_id = codecId;
    codec->width = m_width;
    codec->height = m_height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    // These four only label the stream for players. The samples come from the converter, so a
    // change here needs the same change there.
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    AVRational rate = av_d2q(m_frameRate, 1001000);
    if (encoder->supported_framerates)
        rate = encoder->supported_framerates[av_find_nearest_q_idx(rate, encoder->supported_framerates)];
    // One timestamp step is one frame: 30 frames a second give a time base of 1/30. For an encoder
    // with a fixed list of rates it follows the nearest listed one.
    codec->time_base = av_inv_q(rate);
    codec->framerate = rate;
    // Only a request: avformat_write_header() may put another time base in the stream, while
    // frames are stamped in the codec's.
    m_video.stream()->time_base = codec->time_base;
    m_video.stream()->avg_frame_rate = rate;
    return true;
}

bool ffmpegencoder::openVideoCodec()
{
    AVCodecContext *codec = m_video.codec();
    codec->bit_rate = vp8BitRate(QSize(m_width, m_height), m_frameRate, m_quality);
    codec->bit_rate_tolerance = 0;
    AVDictionary *options = nullptr;
    if (codec->codec_id == AV_CODEC_ID_VP8) {
        // libvpx's VP8 encoder waits for the row above by spinning; beside the composer and the
        // mixer it ran 2 to 15 times slower with 2 to 8 threads than with one (bench/README.md).
        codec->thread_count = Vp8Threads;
        av_dict_set_int(&options, "threads", Vp8Threads, 0);
        // A lower speed spends more time on each frame for a better picture; only the highest
        // level gets 5.
        av_dict_set(&options, "speed", m_quality == 3 ? "5" : "6", 0);
        codec->bit_rate_tolerance = static_cast<int>(codec->bit_rate);
        const QuantiserRange range = vp8Quantisers(m_quality);
        codec->qmin = range.qmin;
        codec->qmax = range.qmax;
        av_dict_set(&options, "qcomp", "1", 0);
        // At most 20 frames lie between key frames, about 0.67 seconds at 30 frames a second,
        // which keeps seeking steps short.
        av_dict_set(&options, "g", "20", 0);
    }
    const int opened = m_video.open(&options);
    // Freed before the result is looked at, so the early return below does not leak it.
    av_dict_free(&options);
    if (opened < 0) {
        noteFailure(codec->codec, false, avErrorText(opened));
        return false;
    }
    if (!m_converter.setOutput(m_width, m_height, codec->pix_fmt, usableProcessorCount())) {
        noteFailure(codec->codec, false, QStringLiteral("кадры не удалось перевести в формат кодировщика"));
        return false;
    }
    return true;
}

bool ffmpegencoder::addAudioStream()
{
    const AVCodecID codecId =
        av_guess_codec(m_outputFormat, nullptr, m_path.toUtf8().constData(), nullptr, AVMEDIA_TYPE_AUDIO);
    const AVCodec *encoder = avcodec_find_encoder(codecId);
    if (!encoder) {
        noteFailure(nullptr, true, QStringLiteral("кодировщик %1 не найден в FFmpeg").arg(avcodec_get_name(codecId)));
        return false;
    }
    if (m_sampleRate <= 0 || !m_audio.create(m_format, encoder)) {
        noteFailure(encoder, true, QStringLiteral("частота дискретизации %1").arg(m_sampleRate));
        return false;
    }
    AVCodecContext *codec = m_audio.codec();
    // The encoder's first listed format is taken; the framer, opened below with both formats,
    // bridges the gap to the input's.
    codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    codec->bit_rate = AudioBitRate;
    codec->sample_rate = m_sampleRate;
    if (encoder->supported_samplerates) {
        bool listed = false;
        for (const int *rate = encoder->supported_samplerates; *rate; ++rate)
            listed = listed || *rate == m_sampleRate;
        // If the mix runs at 44100 and the list starts with 48000 without holding 44100, the
        // encoder runs at 48000.
        if (!listed)
            codec->sample_rate = encoder->supported_samplerates[0];
    }
    if (encoder->ch_layouts && !listsStereo(encoder))
        av_channel_layout_copy(&codec->ch_layout, &encoder->ch_layouts[0]);
    else
        av_channel_layout_default(&codec->ch_layout, 2);
    codec->time_base = AVRational{1, codec->sample_rate};
    m_audio.stream()->time_base = codec->time_base;
    const int opened = m_audio.open(nullptr);
    if (opened < 0) {
        noteFailure(encoder, true, avErrorText(opened));
        return false;
    }
    // Has to follow the open, which sets frame_size itself for encoders with a fixed frame length.
    // The framer below cuts the sound by the value left here.
    if (encoder->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
        codec->frame_size = VariableAudioFrameSize;
    m_audioFrameSize = codec->frame_size;
    // The samples come in at the rate the export mixes at; should the encoder insist on another
    // rate, they are resampled rather than played at the wrong speed.
    if (m_framer.open(codec, m_audioFrameSize, static_cast<AVSampleFormat>(m_inputSampleFormat), 2, m_sampleRate) < 0)
        return false;
    // Matroska keeps the encoder's priming as a codec delay that players subtract from every audio
    // timestamp: stamped from the priming on, the first packet lands at 0 and the first sample a
    // player keeps plays with the first frame. (MP3 and MP4 carry the priming their own way.)
    if (QByteArray(m_outputFormat->name).contains("matroska") || QByteArray(m_outputFormat->name).contains("webm"))
        m_framer.setFirstPts(codec->initial_padding);
    return true;
}

bool ffmpegencoder::writeVideoFrame(const QImage &image, qint64 milliseconds)
{
    if (m_mode == AudioOnly || !m_video.isOpen())
        return false;
    const AVPixelFormat sourceFormat = pixelFormatOf(image.format());
    // The row length is passed separately because Qt pads rows to 4 bytes: 5 pixels of RGB888 fill
    // 15 bytes but take 16.
    AVFrame *frame =
        m_converter.convert(image.constBits(), image.width(), image.height(), image.bytesPerLine(), sourceFormat);
    return encodeVideoFrame(frame, milliseconds);
}

// Composed and decoded pictures meet here. A null frame means the conversion failed; like a failed
// write, it sets m_failed, and finish() then reports failure however well the later frames go.
bool ffmpegencoder::encodeVideoFrame(AVFrame *frame, qint64 milliseconds)
{
    if (!frame) {
        m_failed = true;
        return false;
    }
    // The caller's milliseconds are truncated ticks: rounding recovers the frame index, and a
    // repeated position still gets a timestamp of its own.
    const qint64 pts =
        av_rescale_q_rnd(milliseconds, AVRational{1, 1000}, m_video.codec()->time_base, AV_ROUND_NEAR_INF);
    // At 30 frames a second, 66 ms is 1.98 steps and rounds to 2; a second frame at 66 ms gets 3.
    // As m_lastVideoPts starts at -1, the first frame can have 0.
    frame->pts = qMax(pts, m_lastVideoPts + 1);
    m_lastVideoPts = frame->pts;
    if (m_video.write(frame, &m_writeLock) < 0) {
        m_failed = true;
        noteFileError();
        return false;
    }
    return true;
}

bool ffmpegencoder::writeAudioFrame(const uint8_t **data, int samples)
{
    // A call refused here leaves m_failed alone, so it does not spoil the export by itself.
    if (!m_audio.isOpen() || !data || !*data || samples < 0)
        return false;
    const int result =
        m_framer.push(data, samples, [this](AVFrame *frame) { return m_audio.write(frame, &m_writeLock); });
    if (result < 0) {
        m_failed = true;
        noteFileError();
        return false;
    }
    return true;
}

bool ffmpegencoder::writeVideo(const QImage &frame, qint64 positionTicks)
{
    // There are 10000 ticks in a millisecond: position 666666 becomes 66.
    return writeVideoFrame(frame, positionTicks / 10000);
}

bool ffmpegencoder::writeDecodedVideo(const DecodedFrame &frame, qint64 positionTicks)
{
    if (m_mode == AudioOnly || !m_video.isOpen())
        return false;
    return encodeVideoFrame(m_converter.convertDecoded(frame), positionTicks / 10000);
}

bool ffmpegencoder::writeAudio(const std::uint8_t *samples, int sampleFrames)
{
    // The address of the one pointer serves as an array of a single plane, which fits interleaved
    // samples; planar sound would need a pointer for each channel.
    return writeAudioFrame(&samples, sampleFrames);
}

// Ends the file even after an earlier failure: each step stands to the left of "&& ok", so it runs
// whatever came before, and one bad result makes the whole false.
bool ffmpegencoder::finish()
{
    if (!m_format) {
        resetDefaults();
        return false;
    }
    bool ok = !m_failed;
    if (m_video.isOpen())
        ok = m_video.drain(&m_writeLock) >= 0 && ok;
    if (m_audio.isOpen()) {
        // The samples left in the framer have to reach the encoder before it is drained, since a
        // drained encoder takes no more frames.
        ok = m_framer.flush([this](AVFrame *frame) { return m_audio.write(frame, &m_writeLock); }) >= 0 && ok;
        ok = m_audio.drain(&m_writeLock) >= 0 && ok;
    }
    {
        // The trailer and the closing of the file must not overlap a packet write that holds this
        // lock.
        std::lock_guard<std::mutex> locker(m_writeLock);
        if (m_format->pb) {
            ok = av_write_trailer(m_format) >= 0 && ok;
            ok = m_format->pb->error >= 0 && ok;
            // The error has to be noted now, because avio_closep() frees the context and clears
            // the pointer.
            noteFileError();
            // Closing writes out what is still buffered, so a full disk may show only here.
            const int closed = avio_closep(&m_format->pb);
            if (closed < 0 && m_target)
                m_target->noteError(AVUNERROR(closed));
            ok = closed >= 0 && ok;
        }
    }
    close();
    resetDefaults();
    m_finished = ok;
    return ok;
}

// Needs a finish() that returned true and no errno in the target. Calling it again after a success
// gives true once more.
bool ffmpegencoder::commit()
{
    return m_finished && m_target && m_target->error() == 0 && m_target->commit();
}

// The first reason is kept, so a later failure that merely follows from it cannot hide it. Sound
// has no picture size and passes zeros.
void ffmpegencoder::noteFailure(const AVCodec *encoder, bool sound, const QString &reason)
{
    if (!m_failure.isEmpty())
        return;
    const char *name = encoder ? encoder->name : (sound ? "звука" : "видео");
    m_failure = encoderFailureText(name, sound ? 0 : m_width, sound ? 0 : m_height, reason);
}

void ffmpegencoder::noteFileError()
{
    if (m_target && m_format && m_format->pb && m_format->pb->error < 0)
        m_target->noteError(AVUNERROR(m_format->pb->error));
}

// Leaves m_target, m_failure and m_finished alone: finish() closes before commit() needs the
// target, and the failure text must outlive the container.
void ffmpegencoder::close()
{
    closeEncodedFile(m_format, m_video, m_audio, m_framer);
    m_outputFormat = nullptr;
    m_audioFrameSize = 0;
    m_lastVideoPts = -1;
}

// Size and quality do not carry over from one export to the next; set them again before the next
// open(). The path, mode and rates are not touched here.
void ffmpegencoder::resetDefaults()
{
    m_width = 640;
    m_height = 480;
    m_quality = 1;
}
