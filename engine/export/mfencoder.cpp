/*
 * Encodes composed or already decoded pictures and PCM sound into an MP4 with H.264 video and AAC
 * audio, using FFmpeg and returning HRESULT codes. beginWriting validates the settings, creates
 * the temporary, opens a VAAPI encoder or else libx264, then AAC, and writes the header; only then
 * does m_begun let data in. Both picture paths convert their input and meet in encodeVideo, which
 * stamps frames from one shared counter, while sound passes through the framer into the AAC
 * encoder. finalize drains both streams and closes the file, after which commit may move it to its
 * path. The first encoder reason and any file system error are kept apart, in m_failure and
 * m_target.
 */
#include "engine/export/mfencoder.h"

#include "engine/audio/audiosample.h"
#include "foundation/processorcount.h"

#include <QFile>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int AudioBitRate = 192000;
constexpr int AudioSampleRate = 48000;
constexpr std::uint32_t ERROR_DISK_FULL = 112;

qint64 steadyNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// Any non-negative FFmpeg result counts as success. A full disk, a file size limit and an
// exhausted quota all become the one disk-full code; an error not listed here becomes E_FAIL.
HRESULT hresultFromAv(int error)
{
    if (error >= 0)
        return S_OK;
    if (error == AVERROR(ENOSPC) || error == AVERROR(EFBIG) || error == AVERROR(EDQUOT))
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    if (error == AVERROR(ENOMEM))
        return E_OUTOFMEMORY;
    if (error == AVERROR(EACCES))
        return E_ACCESSDENIED;
    return E_FAIL;
}

// Yields interleaved formats only, which is why writeSampleFrames can pass a single plane. isFloat
// matters just for 32 bits; other depths, 24 bits for instance, give AV_SAMPLE_FMT_NONE, which
// openAudio rejects.
AVSampleFormat sampleFormatOf(const audioformat &format)
{
    switch (format.bitsPerSample) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 32:
        return format.isFloat() ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// These tags only label the stream and convert no pixels, so changing them means changing what the
// converter produces as well. They are set before the encoder opens so that it can write them into
// its own headers.
void setVideoTags(AVCodecContext *codec)
{
    codec->color_range = AVCOL_RANGE_MPEG;
    codec->colorspace = AVCOL_SPC_BT709;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_BT709;
    codec->sample_aspect_ratio = AVRational{1, 1};
}

} // namespace

// Every rate above 30 counts as 43, so 50 and 60 frames per second get the same bit rate.
// 1920x1080 at 30 with factor 1 gives 62,208,000 x 0.07, about 4.35 Mbit/s; at 60 it gives about
// 6.24 Mbit/s. Heights above 1200 use the smaller 0.06.
int h264BitRate(const QSize &size, int frameRate, int factor)
{
    const qint64 m = frameRate <= 30 ? frameRate : 43;
    const float k = size.height() <= 1200 ? 0.07f : 0.06f;
    // The product is widened before multiplying: 3840 x 2160 x 43 x 8 is 2,853,273,600, more than
    // a 32-bit int holds.
    const qint64 product = qint64(size.width()) * size.height() * m * factor;
    const float bitRate = static_cast<float>(product) * k;
    return static_cast<int>(bitRate);
}

mfencoder::mfencoder(const QString &outputPath)
    : m_outputPath(outputPath)
    , m_target(outputPath)
{
}

// Closes without finalizing, so an encoder destroyed midway gets no trailer.
mfencoder::~mfencoder()
{
    close();
}

// Stores the size as given; beginWriting refuses odd or non-positive sides instead of rounding
// them. It must not change while writing, because the picture calls take the row length from it.
void mfencoder::setFrameSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void mfencoder::setAudioFormat(const audioformat &format)
{
    m_audioFormat = format;
}

// The order matters: the header is built from the streams, so both encoders must be open before it
// is written. A failure returns with m_begun still false, so the write calls refuse data; what was
// opened by then is released by the next beginWriting or the destructor.
HRESULT mfencoder::beginWriting(bool withAudio)
{
    close();
    m_failure.clear();
    // H.264 in 4:2:0 halves both sides for the colour planes: an odd side cannot be encoded.
    if (m_width <= 0 || m_height <= 0 || (m_width | m_height) & 1) {
        noteFailure("H.264", QStringLiteral("ширина и высота кадра должны быть чётными и больше нуля"));
        return E_INVALIDARG;
    }
    if (m_frameRate <= 0 || m_videoBitRate <= 0) {
        noteFailure("H.264", QStringLiteral("частота кадров %1, битрейт %2").arg(m_frameRate).arg(m_videoBitRate));
        return E_INVALIDARG;
    }
    if (!m_target.create())
        return E_FAIL;
    // The container names the temporary: the index is moved to the front by reopening it by name.
    const QByteArray path = QFile::encodeName(m_target.temporaryPath());
    // The format is named explicitly, so the temporary's file name need not end in mp4.
    int result = avformat_alloc_output_context2(&m_format, nullptr, "mp4", path.constData());
    if (result < 0) {
        m_failure = QStringLiteral("Контейнер mp4: %1").arg(avErrorText(result));
        return hresultFromAv(result);
    }

    // A failed hardware attempt leaves a fresh container behind, so the software encoder starts as
    // if it had been tried first.
    if (!m_useHardware || !openHardwareVideo()) {
        if (!openSoftwareVideo())
            return E_FAIL;
    }
    m_withAudio = withAudio;
    if (withAudio) {
        const HRESULT hr = openAudio();
        if (FAILED(hr))
            return hr;
    }
    // Opened only after the encoders: openHardwareVideo may free and remake the container, and
    // avformat_free_context would not close an I/O context attached to it.
    result = avio_open(&m_format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (result < 0) {
        m_target.noteError(AVUNERROR(result));
        return hresultFromAv(result);
    }
    AVDictionary *options = nullptr;
    // The index goes in front of the media once everything is written: playback and upload previews
    // can start from the first bytes.
    av_dict_set(&options, "movflags", "+faststart", 0);
    result = avformat_write_header(m_format, &options);
    av_dict_free(&options);
    // Writes are buffered, so an I/O error may show only in pb->error while the header call itself
    // reports success.
    if (result < 0 || m_format->pb->error < 0) {
        noteFileError();
        if (result < 0 && m_failure.isEmpty())
            m_failure = QStringLiteral("Контейнер mp4: %1").arg(avErrorText(result));
        return hresultFromAv(result < 0 ? result : m_format->pb->error);
    }
    m_begun = true;
    return S_OK;
}

// Each step runs only if the one before succeeded, and a single failure path undoes them all. No
// failure text is noted here, so a missing hardware encoder cannot hide the reason libx264 gives
// later.
bool mfencoder::openHardwareVideo()
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("h264_vaapi");
    bool opened = false;
    if (encoder && av_hwdevice_ctx_create(&m_hardwareDevice, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) >= 0) {
        m_hardwareFrames = av_hwframe_ctx_alloc(m_hardwareDevice);
        if (m_hardwareFrames) {
            auto *frames = reinterpret_cast<AVHWFramesContext *>(m_hardwareFrames->data);
            // Frames live in VAAPI surfaces, while sw_format is the layout uploaded into them; it
            // must stay the same as the converter's output format below.
            frames->format = AV_PIX_FMT_VAAPI;
            frames->sw_format = AV_PIX_FMT_NV12;
            frames->width = m_width;
            frames->height = m_height;
            frames->initial_pool_size = 20;
            opened = av_hwframe_ctx_init(m_hardwareFrames) >= 0 && m_video.create(m_format, encoder);
        }
        if (opened) {
            AVCodecContext *codec = m_video.codec();
            codec->width = m_width;
            codec->height = m_height;
            codec->pix_fmt = AV_PIX_FMT_VAAPI;
            // The codec gets a reference of its own; the member's reference stays for encodeVideo
            // to take surfaces from.
            codec->hw_frames_ctx = av_buffer_ref(m_hardwareFrames);
            // One time base unit is one frame, which is what lets encodeVideo use a plain frame
            // index as the timestamp.
            codec->time_base = AVRational{1, m_frameRate};
            codec->framerate = AVRational{m_frameRate, 1};
            codec->bit_rate = m_videoBitRate;
            codec->rc_max_rate = m_videoBitRate;
            // The rate control buffer holds two seconds at the maximum rate: 8 Mbit for a 4 Mbit/s
            // stream.
            codec->rc_buffer_size = m_videoBitRate * 2;
            codec->profile = FF_PROFILE_H264_HIGH;
            setVideoTags(codec);
            opened = m_video.open(nullptr) >= 0 &&
                     m_converter.setOutput(m_width, m_height, AV_PIX_FMT_NV12, usableProcessorCount()) &&
                     (m_hardwareFrame = av_frame_alloc()) != nullptr;
        }
    }
    if (opened) {
        m_video.stream()->avg_frame_rate = AVRational{m_frameRate, 1};
        return true;
    }
    // No render node, no driver or no H.264 entry point: software encoding from here on.
    m_hardwareFailed = true;
    m_video.close();
    if (m_format) {
        // The stream added for the hardware encoder would stay in the container: start afresh.
        avformat_free_context(m_format);
        m_format = nullptr;
        // The result is not checked here: on failure m_format stays null, and openSoftwareVideo
        // reports that as out of memory.
        avformat_alloc_output_context2(&m_format, nullptr, "mp4", QFile::encodeName(m_target.temporaryPath()));
    }
    // encodeVideo uploads to a surface whenever m_hardwareFrames is set, so it has to be null
    // again before libx264 takes over.
    av_frame_free(&m_hardwareFrame);
    av_buffer_unref(&m_hardwareFrames);
    av_buffer_unref(&m_hardwareDevice);
    return false;
}

bool mfencoder::openSoftwareVideo()
{
    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) {
        noteFailure("libx264", QStringLiteral("кодировщик не найден в FFmpeg"));
        return false;
    }
    if (!m_format || !m_video.create(m_format, encoder)) {
        noteFailure("libx264", avErrorText(AVERROR(ENOMEM)));
        return false;
    }
    AVCodecContext *codec = m_video.codec();
    codec->width = m_width;
    codec->height = m_height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, m_frameRate};
    codec->framerate = AVRational{m_frameRate, 1};
    codec->bit_rate = m_videoBitRate;
    codec->rc_max_rate = m_videoBitRate;
    codec->rc_buffer_size = m_videoBitRate * 2;
    setVideoTags(codec);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "profile", "high", 0);
    const int result = m_video.open(&options);
    av_dict_free(&options);
    if (result < 0) {
        noteFailure("libx264", avErrorText(result));
        return false;
    }
    m_video.stream()->avg_frame_rate = codec->framerate;
    if (!m_converter.setOutput(m_width, m_height, AV_PIX_FMT_YUV420P, usableProcessorCount())) {
        noteFailure("libx264", QStringLiteral("кадры не удалось перевести в YUV 4:2:0"));
        return false;
    }
    return true;
}

// The encoder always runs in stereo at 48 kHz, whatever the input; the framer is given both
// formats to bridge them. An unusable input format fails with E_INVALIDARG and leaves no failure
// text.
HRESULT mfencoder::openAudio()
{
    const AVSampleFormat inputFormat = sampleFormatOf(m_audioFormat);
    if (inputFormat == AV_SAMPLE_FMT_NONE || m_audioFormat.channels <= 0 || m_audioFormat.sampleRate <= 0)
        return E_INVALIDARG;
    const AVCodec *encoder = avcodec_find_encoder_by_name("aac");
    if (!encoder || !m_audio.create(m_format, encoder)) {
        noteFailure("aac", encoder ? avErrorText(AVERROR(ENOMEM)) : QStringLiteral("кодировщик не найден в FFmpeg"));
        return E_FAIL;
    }
    AVCodecContext *codec = m_audio.codec();
    // FFmpeg's own AAC encoder accepts only planar float samples.
    codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    codec->sample_rate = AudioSampleRate;
    codec->bit_rate = AudioBitRate;
    codec->profile = FF_PROFILE_AAC_LOW;
    av_channel_layout_default(&codec->ch_layout, 2);
    codec->time_base = AVRational{1, AudioSampleRate};
    int result = m_audio.open(nullptr);
    if (result < 0) {
        noteFailure("aac", avErrorText(result));
        return hresultFromAv(result);
    }
    // The encoder sets frame_size while opening, so the framer can only be opened afterwards; 1024
    // samples, the usual AAC frame, stands in when it reports none.
    result = m_framer.open(codec, codec->frame_size > 0 ? codec->frame_size : 1024, inputFormat, m_audioFormat.channels,
                           m_audioFormat.sampleRate);
    return hresultFromAv(result);
}

// Both times are ignored: a picture's place follows from its order alone. At 25 frames per second
// the tenth picture gets index 9 and shows at 360 ms, so a picture left out by the caller would
// move all later ones forward against the sound.
HRESULT mfencoder::writeVideoFrame(qint64 timeTicks, qint64 durationTicks, const uchar *pixels)
{
    Q_UNUSED(timeTicks)
    Q_UNUSED(durationTicks)
    if (!m_begun)
        return E_UNEXPECTED;
    if (!pixels)
        return E_POINTER;
    const qint64 startNs = steadyNs();
    // BGRA is the byte order in memory of 32-bit ARGB pixels on a little-endian machine. Rows are
    // taken as tightly packed, 4 bytes per pixel.
    AVFrame *picture = m_converter.convert(pixels, m_width, m_height, m_width * 4, AV_PIX_FMT_BGRA);
    const qint64 convertedNs = steadyNs();
    m_conversionNs += convertedNs - startNs;
    if (!picture)
        return E_FAIL;
    const HRESULT hr = encodeVideo(picture);
    m_encodeNs += steadyNs() - convertedNs;
    return hr;
}

// Shared by composed and decoded pictures, so the two kinds can alternate within one unbroken run
// of timestamps. With hardware encoding the converted picture is first copied into a surface from
// the pool.
HRESULT mfencoder::encodeVideo(AVFrame *picture)
{
    AVFrame *frame = picture;
    if (m_hardwareFrames) {
        // av_hwframe_get_buffer needs a blank frame, so the previous surface is let go first.
        av_frame_unref(m_hardwareFrame);
        int result = av_hwframe_get_buffer(m_hardwareFrames, m_hardwareFrame, 0);
        if (result >= 0)
            result = av_hwframe_transfer_data(m_hardwareFrame, picture, 0);
        if (result < 0)
            return hresultFromAv(result);
        // The transfer moves pixel data only, so the other properties are copied separately. This
        // has to come before the timestamp is set, which the copy would overwrite.
        av_frame_copy_props(m_hardwareFrame, picture);
        frame = m_hardwareFrame;
    }
    frame->pts = m_framesWritten++;
    const int result = m_video.write(frame);
    if (result < 0)
        noteFileError();
    return hresultFromAv(result);
}

// Only whole sample frames are accepted. With 16-bit stereo a frame is 4 bytes: 4096 bytes make
// 1024 frames, while 4098 are refused.
HRESULT mfencoder::writeAudioSample(const audiosample &sample)
{
    if (!m_begun || !m_withAudio)
        return E_UNEXPECTED;
    const int frameBytes = m_audioFormat.channels * (m_audioFormat.bitsPerSample / 8);
    if (!sample.data() || frameBytes <= 0 || sample.length() % std::size_t(frameBytes) != 0)
        return E_INVALIDARG;
    return writeSampleFrames(sample.data(), static_cast<int>(sample.length() / std::size_t(frameBytes)));
}

HRESULT mfencoder::writeSampleFrames(const uint8_t *samples, int sampleFrames)
{
    const uint8_t *planes[1] = {samples};
    const int result = m_framer.push(planes, sampleFrames, [this](AVFrame *frame) { return m_audio.write(frame); });
    if (result < 0)
        noteFileError();
    return hresultFromAv(result);
}

// Sound is always requested here, so an audio format that openAudio rejects fails the whole start.
bool mfencoder::begin()
{
    return SUCCEEDED(beginWriting(true));
}

bool mfencoder::writeVideo(const QImage &frame, qint64 positionTicks)
{
    // The rows must be exactly 4 x width bytes, as the pixel call takes them.
    if (frame.width() != m_width || frame.height() != m_height || frame.depth() != 32 ||
        frame.bytesPerLine() != m_width * 4)
        return false;
    return SUCCEEDED(writeVideoFrame(positionTicks, 0, frame.constBits()));
}

bool mfencoder::writeDecodedVideo(const DecodedFrame &decoded, qint64 positionTicks)
{
    Q_UNUSED(positionTicks)
    if (!m_begun)
        return false;
    const qint64 startNs = steadyNs();
    AVFrame *frame = m_converter.convertDecoded(decoded);
    const qint64 convertedNs = steadyNs();
    m_conversionNs += convertedNs - startNs;
    if (!frame)
        return false;
    const HRESULT hr = encodeVideo(frame);
    m_encodeNs += steadyNs() - convertedNs;
    return SUCCEEDED(hr);
}

// The buffer carries no format of its own: it is read in the one given to setAudioFormat.
bool mfencoder::writeAudio(const std::uint8_t *samples, int sampleFrames)
{
    if (!m_begun || !m_withAudio || !samples || sampleFrames < 0)
        return false;
    return SUCCEEDED(writeSampleFrames(samples, sampleFrames));
}

bool mfencoder::finish()
{
    return SUCCEEDED(finalize());
}

// Drains the video, then the framer's remainder, then the audio encoder; a failure skips the
// remaining draining but not the trailer or the closing. The trailer's code is noted as a file
// error only if it lies in the errno range, 1 to 4095 apart from EINVAL, since FFmpeg's own tagged
// codes are far larger.
HRESULT mfencoder::finalize()
{
    if (!m_begun)
        return S_FALSE;
    // Cleared first, so that later writes are refused and a second call returns S_FALSE without
    // touching the file.
    m_begun = false;
    const qint64 drainStartNs = steadyNs();
    int result = m_video.drain();
    m_encodeNs += steadyNs() - drainStartNs;
    if (result >= 0 && m_withAudio) {
        // The flush feeds the last samples to the encoder, so it must come before the encoder is
        // drained.
        result = m_framer.flush([this](AVFrame *frame) { return m_audio.write(frame); });
        if (result >= 0)
            result = m_audio.drain();
    }
    // The trailer is written even after a failure, so what reached the disk stays playable where
    // the space allows; the first failure is what the caller hears of.
    const int trailer = av_write_trailer(m_format);
    // Moving the index to the front reopens the file by name: its errors come back from the trailer.
    if (trailer < 0 && AVUNERROR(trailer) > 0 && AVUNERROR(trailer) < 4096 && trailer != AVERROR(EINVAL))
        m_target.noteError(AVUNERROR(trailer));
    if (result >= 0)
        result = trailer;
    if (result >= 0 && m_format->pb->error < 0)
        result = m_format->pb->error;
    // Has to precede avio_closep, which frees the I/O context and its error with it. Closing
    // flushes the remaining buffer, so it can fail in its own right and is checked too.
    noteFileError();
    const int closed = avio_closep(&m_format->pb);
    if (closed < 0)
        m_target.noteError(AVUNERROR(closed));
    if (result >= 0)
        result = closed;
    close();
    return hresultFromAv(result);
}

// A null m_format shows that the file has been closed. Only file system errors are checked here,
// not encoder failures, so the caller must have seen finish succeed.
bool mfencoder::commit()
{
    return !m_begun && m_format == nullptr && m_target.error() == 0 && m_target.commit();
}

// The first reason is kept, since later ones tend to be its consequences. Sound passes a size of 0
// x 0, as the frame size has no bearing on it.
void mfencoder::noteFailure(const char *codec, const QString &reason)
{
    if (!m_failure.isEmpty())
        return;
    const bool sound = qstrcmp(codec, "aac") == 0;
    m_failure = encoderFailureText(codec, sound ? 0 : m_width, sound ? 0 : m_height, reason);
}

void mfencoder::noteFileError()
{
    if (m_format && m_format->pb && m_format->pb->error < 0)
        m_target.noteError(AVUNERROR(m_format->pb->error));
}

// Serves the destructor, a restart and the end of finalize alike, so it must cope with a partly
// opened encoder. m_target is left alone: its recorded error and the temporary are still needed by
// commit. Resetting the counter makes the next file start at timestamp 0.
void mfencoder::close()
{
    closeEncodedFile(m_format, m_video, m_audio, m_framer);
    av_frame_free(&m_hardwareFrame);
    av_buffer_unref(&m_hardwareFrames);
    av_buffer_unref(&m_hardwareDevice);
    m_begun = false;
    m_framesWritten = 0;
}
