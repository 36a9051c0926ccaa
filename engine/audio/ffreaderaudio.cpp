#include "engine/audio/ffreaderaudio.h"

#include "engine/import/mediainputfile.h"
#include "platform/base/hresult.h"

#include <algorithm>
#include <cerrno>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
}

namespace {

constexpr std::int64_t TicksPerSecond = 10000000;
// How far before the position a seek lands, so the decoder's overlap is primed when it gets there.
constexpr std::int64_t SeekPrerollTicks = TicksPerSecond / 10;
// A seek gives up after reading this many packets without reaching the position.
constexpr int SeekPacketLimit = 1000;
// Consecutive packets the decoder may refuse as damaged before the reader gives up.
constexpr int DamagedPacketLimit = 100;
constexpr AVRational TickBase{1, static_cast<int>(TicksPerSecond)};
// Front left up to top back right: the speakers a channel mask names by its lowest bits.
constexpr int FirstSpeakersWithMaskBits = 18;

// One decoded sample as a float, by the decoder's sample format: floats as they are, unsigned 8-bit
// around 128, signed integers divided by their largest positive value.
template<typename Sample> float toFloat(Sample value);
template<> float toFloat(std::uint8_t value)
{
    return (static_cast<int>(value) - 128) / 127.0f;
}
template<> float toFloat(std::int16_t value)
{
    return value / 32767.0f;
}
template<> float toFloat(std::int32_t value)
{
    return static_cast<float>(value / 2147483647.0);
}
template<> float toFloat(std::int64_t value)
{
    return static_cast<float>(static_cast<long double>(value) / std::numeric_limits<std::int64_t>::max());
}
template<> float toFloat(float value)
{
    return value;
}
template<> float toFloat(double value)
{
    return static_cast<float>(value);
}

template<typename Sample>
void convertFrames(const AVFrame *frame, bool planar, int firstSample, int count, int channels, float *out)
{
    if (planar) {
        for (int i = firstSample; i < firstSample + count; ++i)
            for (int k = 0; k < channels; ++k)
                *out++ = toFloat(reinterpret_cast<const Sample *>(frame->extended_data[k])[i]);
        return;
    }
    const Sample *in = reinterpret_cast<const Sample *>(frame->extended_data[0]) + firstSample * channels;
    for (int n = 0; n < count * channels; ++n)
        *out++ = toFloat(in[n]);
}

// Converts count sample frames from firstSample on; samples of a width without a rule read as 0.
void convertSamples(const AVFrame *frame, int firstSample, int count, int channels, float *out)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        return convertFrames<float>(frame, planar, firstSample, count, channels, out);
    case AV_SAMPLE_FMT_DBL:
        return convertFrames<double>(frame, planar, firstSample, count, channels, out);
    case AV_SAMPLE_FMT_U8:
        return convertFrames<std::uint8_t>(frame, planar, firstSample, count, channels, out);
    case AV_SAMPLE_FMT_S16:
        return convertFrames<std::int16_t>(frame, planar, firstSample, count, channels, out);
    case AV_SAMPLE_FMT_S32:
        return convertFrames<std::int32_t>(frame, planar, firstSample, count, channels, out);
    case AV_SAMPLE_FMT_S64:
        return convertFrames<std::int64_t>(frame, planar, firstSample, count, channels, out);
    default:
        std::fill(out, out + count * channels, 0.0f);
    }
}

// The speaker mask of a layout when it names exactly its channels in the low 32 bits (the width the
// format record carries); otherwise FFmpeg's default layout for the count when it fits, else the
// first speakers in mask order, as a WAVE file without a channel mask means; 0 beyond those.
std::int32_t channelMask(const AVChannelLayout &layout)
{
    const int channels = layout.nb_channels;
    if (layout.order == AV_CHANNEL_ORDER_NATIVE && layout.u.mask <= 0xFFFFFFFFu &&
        av_popcount64(layout.u.mask) == channels)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(layout.u.mask));
    AVChannelLayout fallback{};
    av_channel_layout_default(&fallback, channels);
    const bool fits = fallback.order == AV_CHANNEL_ORDER_NATIVE && fallback.u.mask <= 0xFFFFFFFFu &&
                      av_popcount64(fallback.u.mask) == channels;
    const std::uint64_t defaultMask = fits ? fallback.u.mask : 0;
    av_channel_layout_uninit(&fallback);
    if (defaultMask != 0)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(defaultMask));
    if (channels <= FirstSpeakersWithMaskBits)
        return static_cast<std::int32_t>((1u << channels) - 1u);
    return 0;
}

} // namespace

ffreaderaudio::ffreaderaudio() = default;

ffreaderaudio::~ffreaderaudio()
{
    close();
}

int ffreaderaudio::open(const QString &path)
{
    close();
    m_path = path;
    m_hasAudio = false;
    m_endOfStream = false;
    const int result = openFile();
    if (result < 0)
        releaseObjects();
    else
        m_opened = true;
    return result;
}

int ffreaderaudio::openFile()
{
    m_file = std::make_unique<MediaInputFile>(m_path);
    AVFormatContext *context = m_file->context();
    if (!context)
        return E_FAIL;
    for (unsigned i = 0; i < context->nb_streams && m_streamIndex < 0; ++i) {
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            m_streamIndex = static_cast<int>(i);
    }
    if (m_streamIndex < 0)
        return E_FAIL;
    m_hasAudio = true;

    const AVStream *stream = context->streams[m_streamIndex];
    // Media time counts from the stream's first sample, as the ffmpeg program's -ss does: an MP3
    // stream, for one, starts after the encoder's delay.
    m_streamStartTicks =
        stream->start_time == AV_NOPTS_VALUE ? 0 : av_rescale_q(stream->start_time, stream->time_base, TickBase);
    const int decoderResult = openDecoder();
    if (decoderResult < 0)
        return decoderResult;

    const int channels = m_codec->ch_layout.nb_channels;
    m_format.bitsPerSample = 32;
    m_format.channels = channels;
    m_format.blockAlign = channels * 4;
    m_format.channelLayout = channelMask(m_codec->ch_layout);
    m_format.sampleRate = m_codec->sample_rate;
    m_format.sampleType = audioformat::FloatSamples;

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return E_OUTOFMEMORY;

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_durationTicks = av_rescale_q(stream->duration, stream->time_base, TickBase);
    else if (context->duration != AV_NOPTS_VALUE)
        m_durationTicks = context->duration * 10;
    else
        m_durationTicks = 0;
    return S_OK;
}

int ffreaderaudio::openDecoder()
{
    if (m_codec)
        avcodec_free_context(&m_codec);
    const AVStream *stream = m_file->context()->streams[m_streamIndex];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return E_FAIL;
    m_codec = avcodec_alloc_context3(decoder);
    if (!m_codec)
        return E_OUTOFMEMORY;
    if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0 || avcodec_open2(m_codec, decoder, nullptr) < 0 ||
        m_codec->ch_layout.nb_channels <= 0 || m_codec->sample_rate <= 0)
        return E_FAIL;
    return S_OK;
}

void ffreaderaudio::close()
{
    releaseObjects();
    m_path.clear();
}

void ffreaderaudio::releaseObjects()
{
    if (m_frame)
        av_frame_free(&m_frame);
    if (m_packet)
        av_packet_free(&m_packet);
    if (m_codec)
        avcodec_free_context(&m_codec);
    m_file.reset();
    m_opened = false;
    m_nextSample = -1;
    m_streamIndex = -1;
    m_draining = false;
    m_damagedPackets = 0;
    m_packetsRead = false;
    m_nextFrameSample = 0;
    m_frameSample = 0;
}

int ffreaderaudio::read(int maxFrames, void *destination, std::size_t capacityBytes, int *framesRead)
{
    if (framesRead)
        *framesRead = 0;
    const int seekResult = performPendingSeek();
    if (seekResult < 0)
        return seekResult;
    if (!m_opened)
        return E_FAIL;
    if (m_nextSample < 0 && m_endOfStream)
        return S_FALSE;

    int written = 0;
    if (m_nextSample >= 0 && destination && maxFrames > 0)
        written = copyPendingSamples(maxFrames, static_cast<float *>(destination), capacityBytes);
    if (framesRead)
        *framesRead = written;
    if (m_nextSample >= 0 && m_nextSample < m_frame->nb_samples)
        return S_OK;

    // The decoded frame is used up (or there was none): have the next one ready for the next call.
    dropPendingFrame();
    if (m_endOfStream)
        return S_FALSE;
    return decodeNextFrame();
}

int ffreaderaudio::copyPendingSamples(int maxFrames, float *destination, std::size_t capacityBytes)
{
    const int channels = m_format.channels;
    const std::size_t frameBytes = static_cast<std::size_t>(m_format.blockAlign);
    const int fitting =
        static_cast<int>(std::min<std::size_t>(capacityBytes / frameBytes, static_cast<std::size_t>(maxFrames)));
    const int count = std::min(fitting, m_frame->nb_samples - m_nextSample);
    if (count <= 0)
        return 0;
    convertSamples(m_frame, m_nextSample, count, channels, destination);
    m_nextSample += count;
    return count;
}

void ffreaderaudio::dropPendingFrame()
{
    if (m_frame)
        av_frame_unref(m_frame);
    m_nextSample = -1;
}

int ffreaderaudio::decodeNextFrame()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received >= 0) {
            m_damagedPackets = 0;
            if (m_frame->nb_samples <= 0) {
                av_frame_unref(m_frame);
                continue;
            }
            placeDecodedFrame();
            m_nextSample = 0;
            return S_OK;
        }
        if (received == AVERROR_EOF) {
            m_endOfStream = true;
            return S_FALSE;
        }
        if (received == AVERROR_INVALIDDATA && ++m_damagedPackets < DamagedPacketLimit)
            continue;
        if (received != AVERROR(EAGAIN))
            return E_FAIL;

        // The decoder wants input. At the end of the file it is sent the empty packet that makes it
        // give what it still holds, so the last frames are not lost.
        const int readResult = av_read_frame(m_file->context(), m_packet);
        m_packetsRead = true;
        if (readResult == AVERROR_EOF) {
            if (m_draining) {
                m_endOfStream = true;
                return S_FALSE;
            }
            m_draining = true;
            avcodec_send_packet(m_codec, nullptr);
            continue;
        }
        if (readResult < 0)
            return E_FAIL;
        if (m_packet->stream_index != m_streamIndex) {
            av_packet_unref(m_packet);
            continue;
        }
        const int sent = avcodec_send_packet(m_codec, m_packet);
        av_packet_unref(m_packet);
        if (sent == AVERROR_INVALIDDATA && ++m_damagedPackets >= DamagedPacketLimit)
            return E_FAIL;
    }
}

std::int64_t ffreaderaudio::frameStartTicks() const
{
    return m_frameSample == AV_NOPTS_VALUE ? AV_NOPTS_VALUE
                                           : av_rescale(m_frameSample, TicksPerSecond, m_format.sampleRate);
}

std::int64_t ffreaderaudio::frameEndTicks(std::int64_t startTicks) const
{
    return startTicks + av_rescale(m_frame->nb_samples, TicksPerSecond, m_format.sampleRate);
}

void ffreaderaudio::placeDecodedFrame()
{
    // Frames follow each other without gaps, so after the first one they are placed by counting
    // samples. The first frame of the file starts at 0 whatever its timestamp says: decoders that trim
    // the encoder's delay (MP3, Opus) leave the untrimmed timestamp on it.
    if (m_nextFrameSample == AV_NOPTS_VALUE) {
        const std::int64_t pts = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            const AVStream *stream = m_file->context()->streams[m_streamIndex];
            const AVRational sampleBase{1, m_format.sampleRate};
            m_nextFrameSample = av_rescale_q(pts, stream->time_base, sampleBase) -
                                av_rescale(m_streamStartTicks, m_format.sampleRate, TicksPerSecond);
        }
    }
    m_frameSample = m_nextFrameSample;
    if (m_nextFrameSample != AV_NOPTS_VALUE)
        m_nextFrameSample += m_frame->nb_samples;
}

int ffreaderaudio::seek(std::int64_t positionTicks)
{
    if (!m_opened)
        return E_FAIL;
    // An explicit seek supersedes a request still waiting for the next read.
    m_pendingSeekTicks.store(NoPendingSeek);
    dropPendingFrame();
    m_endOfStream = false;
    m_draining = false;
    m_damagedPackets = 0;
    const std::int64_t landingTicks = std::max<std::int64_t>(0, positionTicks - SeekPrerollTicks);
    const int landed = landingTicks == 0 ? landAtStart() : landAt(landingTicks);
    if (landed < 0)
        return landed;
    avcodec_flush_buffers(m_codec);

    for (int reads = 0; reads < SeekPacketLimit; ++reads) {
        const int decoded = decodeNextFrame();
        if (decoded != S_OK)
            return decoded;
        const std::int64_t start = frameStartTicks();
        if (start == AV_NOPTS_VALUE)
            return S_OK; // nothing to place the position by: reading starts here
        if (frameEndTicks(start) > positionTicks) {
            const std::int64_t skip =
                std::max<std::int64_t>(0, av_rescale(positionTicks - start, m_format.sampleRate, TicksPerSecond));
            m_nextSample = static_cast<int>(std::min<std::int64_t>(skip, m_frame->nb_samples));
            return S_OK;
        }
        dropPendingFrame();
    }
    return E_FAIL;
}

int ffreaderaudio::landAtStart()
{
    // A demuxer that seeks to 0 may skip what precedes the first sample (the AAC priming packet of an
    // MP4 file), and the decoder would then start cold. Reading again from a freshly opened file gives
    // exactly what a first read gives.
    if (m_packetsRead) {
        m_file = std::make_unique<MediaInputFile>(m_path);
        if (!m_file->context() || static_cast<int>(m_file->context()->nb_streams) <= m_streamIndex)
            return E_FAIL;
        m_packetsRead = false;
        // A flushed decoder still remembers the last frame's window shape: a fresh one starts as on
        // the first read.
        const int decoderResult = openDecoder();
        if (decoderResult < 0)
            return decoderResult;
    }
    m_nextFrameSample = 0;
    return S_OK;
}

int ffreaderaudio::landAt(std::int64_t landingTicks)
{
    AVFormatContext *context = m_file->context();
    // In the container's microseconds, on the stream's own time line.
    const std::int64_t landingUs = (landingTicks + m_streamStartTicks) / 10;
    if (av_seek_frame(context, -1, landingUs, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
        avformat_seek_file(context, -1, std::numeric_limits<std::int64_t>::min(), landingUs, landingUs, 0) < 0)
        return E_FAIL;
    m_packetsRead = true;
    m_nextFrameSample = AV_NOPTS_VALUE; // the first frame's timestamp places it
    return S_OK;
}
