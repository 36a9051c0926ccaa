#include "engine/import/mediaplayspan.h"

#include "engine/import/mediatimeorigin.h"

#include <algorithm>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace {

constexpr AVRational TickBase{1, 10000000};
// How far before the claimed end the reading starts: enough for the last key frame's group and the
// interleaving of the streams.
constexpr std::int64_t TailTicks = 20000000;
// A cut file is searched for the last place that still holds packets to within this.
constexpr std::int64_t SearchResolutionTicks = 5000000;
// Packets read after a seek to tell whether the file holds anything there.
constexpr int ProbePackets = 16;

class PacketReader
{
public:
    PacketReader(AVFormatContext *context, int videoStream, int audioStream)
        : m_context(context)
        , m_video(videoStream)
        , m_audio(audioStream)
        , m_origin(mediaTimeOrigin(context))
        , m_packet(av_packet_alloc())
    {
    }
    ~PacketReader() { av_packet_free(&m_packet); }
    PacketReader(const PacketReader &) = delete;
    PacketReader &operator=(const PacketReader &) = delete;

    // Positions the demuxer at or before a media time; false when it cannot seek.
    bool seekTo(std::int64_t mediaTime)
    {
        m_unstampedEnd = MediaPlaySpan::None;
        const std::int64_t target =
            av_rescale_q(saturatedSum(std::max<std::int64_t>(mediaTime, 0), m_origin), TickBase, AV_TIME_BASE_Q);
        if (av_seek_frame(m_context, -1, target, AVSEEK_FLAG_BACKWARD) >= 0)
            return true;
        return avformat_seek_file(m_context, -1, INT64_MIN, target, target, 0) >= 0;
    }

    // Reads up to `limit` packets (0: to the end of the file), taking the end of every whole packet
    // of the two streams into the span; how many such packets there were.
    int read(MediaPlaySpan &span, int limit)
    {
        if (!m_packet)
            return 0;
        int counted = 0;
        for (int packets = 0; (limit == 0 || packets < limit) && av_read_frame(m_context, m_packet) >= 0; ++packets) {
            const int index = m_packet->stream_index;
            if ((index == m_video || index == m_audio) && !(m_packet->flags & AV_PKT_FLAG_CORRUPT)) {
                const AVStream *stream = m_context->streams[index];
                std::int64_t &streamEnd = index == m_video ? span.videoEnd : span.audioEnd;
                const bool reordered = index == m_video && stream->codecpar->video_delay > 0;
                if (reordered && m_packet->pts == AV_NOPTS_VALUE)
                    settleUnstamped(streamEnd); // the frame before it shows before it
                const std::int64_t end = packetEnd(stream, streamEnd);
                if (end != MediaPlaySpan::None) {
                    if (reordered && m_packet->pts == AV_NOPTS_VALUE) {
                        m_unstampedEnd = end;
                        m_unstampedLength = packetLength(stream);
                    } else {
                        if (reordered && m_packet->dts != AV_NOPTS_VALUE && m_packet->pts > m_packet->dts)
                            settleUnstamped(streamEnd); // a reference picture: it shows after the one waiting
                        else if (reordered)
                            passUnstamped(end, packetLength(stream));
                        streamEnd = std::max(streamEnd, end);
                    }
                    ++counted;
                }
            }
            av_packet_unref(m_packet);
        }
        settleUnstamped(span.videoEnd);
        return counted;
    }

private:
    // A reference picture whose packet lacks its display time (a program stream's I and P pictures
    // often do) is decoded before the B-pictures that show before it: it shows after each B-picture
    // (shown as it is decoded) that follows it in the file, and before the next reference picture.
    void passUnstamped(std::int64_t end, std::int64_t length)
    {
        if (m_unstampedEnd != MediaPlaySpan::None && end - length >= m_unstampedEnd - m_unstampedLength)
            m_unstampedEnd = std::max(m_unstampedEnd, saturatedSum(end, m_unstampedLength));
    }
    void settleUnstamped(std::int64_t &streamEnd)
    {
        if (m_unstampedEnd != MediaPlaySpan::None)
            streamEnd = std::max(streamEnd, m_unstampedEnd);
        m_unstampedEnd = MediaPlaySpan::None;
        m_unstampedLength = 0;
    }

    // How long the packet's frame shows or sounds, as its container tells.
    std::int64_t packetLength(const AVStream *stream) const
    {
        std::int64_t length = av_rescale_q(m_packet->duration, stream->time_base, TickBase);
        if (length <= 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Some containers leave picture packets without a length: a frame of the stream's rate.
            const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                length = av_rescale_q(1, av_inv_q(rate), TickBase);
        }
        return std::max<std::int64_t>(length, 0);
    }

    // The media time at which the packet's frame stops showing or sounding. A packet without its
    // display time (a program stream leaves it off some frames, its last ones among them) shows after
    // the frames before it: not before the latest end so far, nor before its decoding time.
    std::int64_t packetEnd(const AVStream *stream, std::int64_t latestEnd) const
    {
        if (m_packet->pts == AV_NOPTS_VALUE && m_packet->dts == AV_NOPTS_VALUE && latestEnd == MediaPlaySpan::None)
            return MediaPlaySpan::None;
        const std::int64_t length = packetLength(stream);
        std::int64_t start = latestEnd;
        if (m_packet->pts != AV_NOPTS_VALUE) {
            start = streamTicksToMediaTime(stream, m_packet->pts, m_origin);
        } else if (m_packet->dts != AV_NOPTS_VALUE) {
            const std::int64_t decoded = streamTicksToMediaTime(stream, m_packet->dts, m_origin);
            start = latestEnd == MediaPlaySpan::None ? decoded : std::max(decoded, latestEnd);
        }
        std::int64_t end = saturatedSum(start, length);
        // The encoder's padding after the last sound is not played.
        size_t size = 0;
        const uint8_t *skip = av_packet_get_side_data(m_packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
        if (skip && size >= 8 && stream->codecpar->sample_rate > 0) {
            const std::int64_t padding = AV_RL32(skip + 4);
            end = saturatedDifference(end, av_rescale(padding, 10000000, stream->codecpar->sample_rate));
        }
        return end;
    }

    AVFormatContext *m_context;
    int m_video;
    int m_audio;
    std::int64_t m_origin;
    // The end and length of a reference picture read without its display time, not yet placed.
    std::int64_t m_unstampedEnd = MediaPlaySpan::None;
    std::int64_t m_unstampedLength = 0;
    AVPacket *m_packet;
};

} // namespace

MediaPlaySpan measurePlaySpan(AVFormatContext *context, int videoStream, int audioStream)
{
    MediaPlaySpan span;
    if (!context || (videoStream < 0 && audioStream < 0))
        return span;
    PacketReader reader(context, videoStream, audioStream);
    const std::int64_t origin = mediaTimeOrigin(context);
    const bool claimed = context->duration != AV_NOPTS_VALUE && context->duration > 0;
    if (!claimed) {
        // Nothing to start from but the beginning: every packet of the file is read.
        reader.seekTo(0);
        reader.read(span, 0);
        return span;
    }
    // The claimed length counts from the container's start (0 when it tells none).
    const std::int64_t containerStart =
        context->start_time != AV_NOPTS_VALUE ? av_rescale_q(context->start_time, AV_TIME_BASE_Q, TickBase) : 0;
    const std::int64_t claimedEnd = saturatedDifference(
        saturatedSum(containerStart, av_rescale_q(context->duration, AV_TIME_BASE_Q, TickBase)), origin);
    std::int64_t from = std::max<std::int64_t>(saturatedDifference(claimedEnd, TailTicks), 0);
    if (!reader.seekTo(from)) {
        reader.seekTo(0);
        reader.read(span, 0);
        return span;
    }
    if (reader.read(span, ProbePackets) == 0 && from > 0) {
        // Nothing where the header says the end lies: the file was cut. The last place that still
        // holds packets is searched for; what lies after it was never written.
        std::int64_t holds = 0;
        std::int64_t empty = from;
        while (empty - holds > SearchResolutionTicks) {
            const std::int64_t middle = holds + (empty - holds) / 2;
            MediaPlaySpan probe;
            if (reader.seekTo(middle) && reader.read(probe, ProbePackets) > 0)
                holds = middle;
            else
                empty = middle;
        }
        from = holds;
        span = MediaPlaySpan();
        if (!reader.seekTo(from))
            return span;
    }
    reader.read(span, 0);
    return span;
}
