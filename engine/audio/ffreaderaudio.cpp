#include "engine/audio/ffreaderaudio.h"

#include "engine/import/mediainputfile.h"
#include "engine/import/mediatimeorigin.h"
#include "platform/base/hresult.h"

#include <algorithm>
#include <cerrno>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr std::int64_t TicksPerSecond = 10000000;
// How far before the position a seek lands, so the decoder's overlap is primed when it gets there.
constexpr std::int64_t SeekPrerollTicks = TicksPerSecond / 10;
// A seek gives up after reading this many packets without reaching the position.
constexpr int SeekPacketLimit = 1000;
// Consecutive packets the decoder may refuse as damaged before the reader gives up.
constexpr int DamagedPacketLimit = 100;
// A frame found after a seek may start after the position (a gap in the stream): silence fills up to
// it, but never more than this, whatever a damaged timestamp claims.
constexpr std::int64_t MaxGapTicks = TicksPerSecond;
// The most sample frames one decoded frame may become; a frame that would be larger (a rate absurdly
// below the stream's) is skipped rather than allocated for.
constexpr std::int64_t MaxBlockFrames = 1 << 20;
// libswresample remixes at most this many channels.
constexpr int MaxRemixChannels = 64;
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

// count sample frames of `channels` channels: the frame's own count, so planes and samples are only
// read where the decoder put them.
template<typename Sample> void convertFrames(const AVFrame *frame, bool planar, int count, int channels, float *out)
{
    if (planar) {
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < channels; ++k)
                *out++ = toFloat(reinterpret_cast<const Sample *>(frame->extended_data[k])[i]);
        return;
    }
    const Sample *in = reinterpret_cast<const Sample *>(frame->extended_data[0]);
    const std::size_t values = static_cast<std::size_t>(count) * static_cast<std::size_t>(channels);
    for (std::size_t n = 0; n < values; ++n)
        *out++ = toFloat(in[n]);
}

// Converts the whole frame; samples of a width without a rule read as 0.
void convertSamples(const AVFrame *frame, int channels, float *out)
{
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const int count = frame->nb_samples;
    switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT:
        return convertFrames<float>(frame, planar, count, channels, out);
    case AV_SAMPLE_FMT_DBL:
        return convertFrames<double>(frame, planar, count, channels, out);
    case AV_SAMPLE_FMT_U8:
        return convertFrames<std::uint8_t>(frame, planar, count, channels, out);
    case AV_SAMPLE_FMT_S16:
        return convertFrames<std::int16_t>(frame, planar, count, channels, out);
    case AV_SAMPLE_FMT_S32:
        return convertFrames<std::int32_t>(frame, planar, count, channels, out);
    case AV_SAMPLE_FMT_S64:
        return convertFrames<std::int64_t>(frame, planar, count, channels, out);
    default:
        std::fill(out, out + static_cast<std::size_t>(count) * static_cast<std::size_t>(channels), 0.0f);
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

// A layout libswresample can remix from or to: the given one when it names its speakers, else
// FFmpeg's default for the count.
void remixableLayout(const AVChannelLayout &layout, AVChannelLayout *out)
{
    av_channel_layout_uninit(out);
    if (layout.order == AV_CHANNEL_ORDER_NATIVE && av_channel_layout_copy(out, &layout) == 0)
        return;
    av_channel_layout_default(out, layout.nb_channels);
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
    m_file = std::make_unique<MediaInputFile>(m_path, MediaInputFile::Facts::Shared);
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
    remixableLayout(m_codec->ch_layout, &m_outputLayout);

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return E_OUTOFMEMORY;

    // The stream's first sample heard sits where it sits in the container: a sound that starts after
    // the picture starts after it here too. It cannot start after the end of the file. A sound that
    // starts before media time 0 begins with its encoder's delay, which is not played.
    const AVStream *stream = context->streams[m_streamIndex];
    m_originTicks = mediaTimeOrigin(context);
    const std::int64_t containerTicks =
        context->duration != AV_NOPTS_VALUE && context->duration > 0 ? context->duration * 10 : 0;
    m_leadTicks = 0;
    const std::int64_t heard = streamPlayStart(context, stream);
    if (heard != std::numeric_limits<std::int64_t>::min()) {
        m_leadTicks = saturatedDifference(heard, m_originTicks);
        if (containerTicks > 0)
            m_leadTicks = std::min(m_leadTicks, containerTicks);
    }

    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_durationTicks = m_leadTicks + av_rescale_q(stream->duration, stream->time_base, TickBase);
    else
        m_durationTicks = containerTicks;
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
    // Told the packets' time base, the decoder moves a frame's time past the samples it drops (Opus's
    // pre-skip, also after a seek), so that the frame is placed by its first sample heard.
    m_codec->pkt_timebase = stream->time_base;
    if (avcodec_parameters_to_context(m_codec, stream->codecpar) < 0 || avcodec_open2(m_codec, decoder, nullptr) < 0 ||
        m_codec->ch_layout.nb_channels <= 0 || m_codec->sample_rate <= 0)
        return E_FAIL;
    // A decoder reopened at the start must keep the shape the reader delivers.
    if (m_format.channels > 0 && m_opened && m_codec->ch_layout.nb_channels != m_format.channels)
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
    swr_free(&m_resampler);
    av_channel_layout_uninit(&m_resamplerLayout);
    av_channel_layout_uninit(&m_outputLayout);
    m_resamplerFormat = -1;
    m_resamplerRate = 0;
    m_file.reset();
    m_opened = false;
    m_streamIndex = -1;
    m_originTicks = 0;
    m_leadTicks = 0;
    m_draining = false;
    m_damagedPackets = 0;
    m_packetsRead = false;
    m_block.clear();
    m_blockFrames = 0;
    m_blockRead = -1;
    m_blockSample = 0;
    m_nextBlockSample = 0;
    m_readSample = 0;
    m_silenceFrames = 0;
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
    if (m_blockRead < 0 && m_silenceFrames == 0 && m_endOfStream)
        return S_FALSE;

    int written = 0;
    if (destination && maxFrames > 0)
        written = copyPending(maxFrames, static_cast<float *>(destination), capacityBytes);
    if (framesRead)
        *framesRead = written;
    if (m_silenceFrames > 0 || (m_blockRead >= 0 && m_blockRead < m_blockFrames))
        return S_OK;

    // The block is used up (or there was none): have the next one ready for the next call.
    dropPendingBlock();
    if (m_endOfStream)
        return S_FALSE;
    return decodeNextBlock();
}

int ffreaderaudio::copyPending(int maxFrames, float *destination, std::size_t capacityBytes)
{
    const std::size_t channels = static_cast<std::size_t>(m_format.channels);
    const std::size_t frameBytes = static_cast<std::size_t>(m_format.blockAlign);
    int room = static_cast<int>(std::min<std::size_t>(capacityBytes / frameBytes, static_cast<std::size_t>(maxFrames)));
    int written = 0;
    if (m_silenceFrames > 0 && room > 0) {
        const int count = static_cast<int>(std::min<std::int64_t>(m_silenceFrames, room));
        std::fill(destination, destination + static_cast<std::size_t>(count) * channels, 0.0f);
        m_silenceFrames -= count;
        written += count;
        room -= count;
    }
    if (m_silenceFrames == 0 && m_blockRead >= 0 && room > 0) {
        const int count = std::min(room, m_blockFrames - m_blockRead);
        if (count > 0) {
            const float *from = m_block.data() + static_cast<std::size_t>(m_blockRead) * channels;
            std::copy(from, from + static_cast<std::size_t>(count) * channels,
                      destination + static_cast<std::size_t>(written) * channels);
            m_blockRead += count;
            written += count;
        }
    }
    if (m_readSample != AV_NOPTS_VALUE)
        m_readSample += written;
    return written;
}

void ffreaderaudio::dropPendingBlock()
{
    m_blockRead = -1;
    m_blockFrames = 0;
}

int ffreaderaudio::decodeNextBlock()
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_frame);
        if (received >= 0) {
            m_damagedPackets = 0;
            dropPendingBlock();
            const bool converted = convertFrame();
            if (converted)
                placeBlock();
            av_frame_unref(m_frame);
            if (!converted)
                continue;
            alignBlockToReadPosition();
            if (m_blockRead >= 0 || m_silenceFrames > 0)
                return S_OK;
            continue; // the whole block lies before the position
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

bool ffreaderaudio::convertFrame()
{
    const AVFrame *frame = m_frame;
    const int channels = frame->ch_layout.nb_channels;
    const int samples = frame->nb_samples;
    if (samples <= 0 || channels <= 0 || av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format)) <= 0)
        return false;
    const bool sameRate = frame->sample_rate <= 0 || frame->sample_rate == m_format.sampleRate;
    const bool sameLayout =
        channels == m_format.channels &&
        (frame->ch_layout.order != AV_CHANNEL_ORDER_NATIVE || m_outputLayout.order != AV_CHANNEL_ORDER_NATIVE ||
         av_channel_layout_compare(&frame->ch_layout, &m_outputLayout) == 0);
    if (!sameRate || !sameLayout)
        return convertWithResampler();
    m_block.resize(static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels));
    convertSamples(frame, channels, m_block.data());
    m_blockFrames = samples;
    m_blockRead = 0;
    return true;
}

bool ffreaderaudio::convertWithResampler()
{
    const AVFrame *frame = m_frame;
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : m_format.sampleRate;
    const std::int64_t expected = av_rescale(frame->nb_samples, m_format.sampleRate, rate);
    if (expected <= 0 || expected > MaxBlockFrames)
        return false;
    const bool remixable = frame->ch_layout.nb_channels <= MaxRemixChannels && m_format.channels <= MaxRemixChannels;
    AVChannelLayout layout{};
    remixableLayout(frame->ch_layout, &layout);
    if (remixable && (!m_resampler || m_resamplerFormat != frame->format || m_resamplerRate != rate ||
                      av_channel_layout_compare(&m_resamplerLayout, &layout) != 0)) {
        // A new shape: what the old converter still held belongs to the old one.
        swr_free(&m_resampler);
        av_channel_layout_uninit(&m_resamplerLayout);
        if (swr_alloc_set_opts2(&m_resampler, &m_outputLayout, AV_SAMPLE_FMT_FLT, m_format.sampleRate, &layout,
                                static_cast<AVSampleFormat>(frame->format), rate, 0, nullptr) < 0 ||
            swr_init(m_resampler) < 0)
            swr_free(&m_resampler);
        av_channel_layout_copy(&m_resamplerLayout, &layout);
        m_resamplerFormat = frame->format;
        m_resamplerRate = rate;
    }
    av_channel_layout_uninit(&layout);

    const std::size_t channels = static_cast<std::size_t>(m_format.channels);
    int converted = -1;
    if (remixable && m_resampler) {
        const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
        if (capacity > 0 && capacity <= MaxBlockFrames) {
            m_block.resize(static_cast<std::size_t>(capacity) * channels);
            auto *out = reinterpret_cast<std::uint8_t *>(m_block.data());
            converted = swr_convert(m_resampler, &out, capacity,
                                    const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
        }
    }
    if (converted < 0) {
        // A shape nothing converts: the frame's time passes as silence.
        m_block.assign(static_cast<std::size_t>(expected) * channels, 0.0f);
        converted = static_cast<int>(expected);
    }
    if (converted == 0)
        return false; // the converter keeps the samples for the next frame
    m_blockFrames = converted;
    m_blockRead = 0;
    return true;
}

void ffreaderaudio::placeBlock()
{
    // Blocks follow each other without gaps, so after the first one they are placed by counting
    // samples. The first block after a seek inside the file is placed by its timestamp.
    if (m_nextBlockSample == AV_NOPTS_VALUE) {
        const std::int64_t pts = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            const AVStream *stream = m_file->context()->streams[m_streamIndex];
            const std::int64_t ticks = av_rescale_q(pts, stream->time_base, TickBase) - m_originTicks;
            m_nextBlockSample = av_rescale(ticks, m_format.sampleRate, TicksPerSecond);
        }
    }
    m_blockSample = m_nextBlockSample;
    if (m_nextBlockSample != AV_NOPTS_VALUE)
        m_nextBlockSample += m_blockFrames;
}

void ffreaderaudio::alignBlockToReadPosition()
{
    m_silenceFrames = 0;
    if (m_blockSample == AV_NOPTS_VALUE || m_readSample == AV_NOPTS_VALUE) {
        // Nothing to place the block by: reading goes on from here.
        m_readSample = m_blockSample;
        return;
    }
    if (m_blockSample > m_readSample) {
        const std::int64_t leadSamples = av_rescale(m_leadTicks, m_format.sampleRate, TicksPerSecond);
        const std::int64_t gapLimit =
            std::max(leadSamples, av_rescale(MaxGapTicks, m_format.sampleRate, TicksPerSecond));
        const std::int64_t gap = m_blockSample - m_readSample;
        if (gap <= gapLimit)
            m_silenceFrames = gap;
        else
            m_readSample = m_blockSample;
        return;
    }
    const std::int64_t skip = m_readSample - m_blockSample;
    if (skip >= m_blockFrames)
        dropPendingBlock();
    else
        m_blockRead = static_cast<int>(skip);
}

int ffreaderaudio::seek(std::int64_t positionTicks)
{
    if (!m_opened)
        return E_FAIL;
    // An explicit seek supersedes a request still waiting for the next read.
    m_pendingSeekTicks.store(NoPendingSeek);
    dropPendingBlock();
    m_silenceFrames = 0;
    m_endOfStream = false;
    m_draining = false;
    m_damagedPackets = 0;
    const std::int64_t position = std::max<std::int64_t>(0, positionTicks);
    m_readSample = av_rescale(position, m_format.sampleRate, TicksPerSecond);
    // Below the preroll, and anywhere before the stream's first sample, reading starts at the start.
    const std::int64_t landingTicks = position - SeekPrerollTicks;
    const int landed = landingTicks <= std::max<std::int64_t>(m_leadTicks, 0) ? landAtStart() : landAt(landingTicks);
    if (landed < 0)
        return landed;
    avcodec_flush_buffers(m_codec);
    if (m_resampler)
        swr_init(m_resampler); // drops what it held from before the seek

    for (int reads = 0; reads < SeekPacketLimit; ++reads) {
        const int decoded = decodeNextBlock();
        if (decoded != S_OK)
            return decoded;
        if (m_blockRead >= 0 || m_silenceFrames > 0)
            return S_OK;
    }
    return E_FAIL;
}

int ffreaderaudio::landAtStart()
{
    // A demuxer that seeks to 0 may skip what precedes the first sample (the AAC priming packet of an
    // MP4 file), and the decoder would then start cold. Reading again from a freshly opened file gives
    // exactly what a first read gives.
    if (m_packetsRead) {
        m_file = std::make_unique<MediaInputFile>(m_path, MediaInputFile::Facts::Shared);
        if (!m_file->context() || static_cast<int>(m_file->context()->nb_streams) <= m_streamIndex)
            return E_FAIL;
        m_packetsRead = false;
        // A flushed decoder still remembers the last frame's window shape: a fresh one starts as on
        // the first read.
        const int decoderResult = openDecoder();
        if (decoderResult < 0)
            return decoderResult;
    }
    m_nextBlockSample = av_rescale(m_leadTicks, m_format.sampleRate, TicksPerSecond);
    return S_OK;
}

int ffreaderaudio::landAt(std::int64_t landingTicks)
{
    AVFormatContext *context = m_file->context();
    // In the container's microseconds, on its own time line.
    const std::int64_t landingUs = (landingTicks + m_originTicks) / 10;
    if (av_seek_frame(context, -1, landingUs, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0 &&
        avformat_seek_file(context, -1, std::numeric_limits<std::int64_t>::min(), landingUs, landingUs, 0) < 0)
        return E_FAIL;
    m_packetsRead = true;
    m_nextBlockSample = AV_NOPTS_VALUE; // the first block's timestamp places it
    return S_OK;
}
