#include "engine/import/videotestdecode.h"

#include "foundation/picturebudget.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

struct DecoderDeleter
{
    void operator()(AVCodecContext *decoder) const { avcodec_free_context(&decoder); }
};
struct PacketDeleter
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
struct FrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

using Decoder = std::unique_ptr<AVCodecContext, DecoderDeleter>;

bool declaresTooLarge(const AVCodecParameters *parameters)
{
    return qint64(parameters->width) * parameters->height > Constants::MaxPicturePixels;
}

Decoder openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return Decoder();
    Decoder decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return Decoder();
    decoder->pkt_timebase = stream->time_base;
    // One thread: frame threads would hold back as many pictures as they are, and the test wants
    // the first one.
    decoder->thread_count = 1;
    // A frame over the budget inside the stream (a size change after the header) is refused by
    // the decoder before it allocates it.
    decoder->max_pixels = Constants::MaxPicturePixels;
    // Whether a picture comes out is the test, not how it looks: the pixels are not smoothed.
    decoder->skip_loop_filter = AVDISCARD_ALL;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return Decoder();
    return decoder;
}

// Damaged pictures in a row after which the decoder is asked for no more of what it holds.
constexpr int MaxDecodeErrors = 16;

// Takes what the decoder has ready; true once a picture came out.
bool receivedPicture(AVCodecContext *decoder, AVFrame *frame)
{
    for (int errors = 0; errors <= MaxDecodeErrors;) {
        const int received = avcodec_receive_frame(decoder, frame);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return false;
        if (received < 0) {
            ++errors; // a damaged picture; a later one may still decode
            continue;
        }
        const bool picture = frame->width > 0 && frame->height > 0;
        av_frame_unref(frame);
        if (picture)
            return true;
    }
    return false;
}

} // namespace

VideoTestDecodeResult testDecodeVideo(AVFormatContext *context, int streamIndex, const VideoTestDecodeLimits &limits)
{
    VideoTestDecodeResult result;
    if (!context || streamIndex < 0 || streamIndex >= int(context->nb_streams)) {
        result.outcome = VideoTestDecodeResult::NoDecoder;
        return result;
    }
    const AVStream *stream = context->streams[streamIndex];
    if (declaresTooLarge(stream->codecpar)) {
        result.outcome = VideoTestDecodeResult::TooLarge;
        return result;
    }
    const Decoder decoder = openDecoder(stream);
    if (!decoder) {
        result.outcome = VideoTestDecodeResult::NoDecoder;
        return result;
    }
    const std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    const std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    if (!packet || !frame)
        return result;

    int videoPackets = 0;
    bool decoded = false;
    while (!decoded && videoPackets < limits.videoPackets && result.packetsRead < limits.packets &&
           !limits.deadline.hasExpired()) {
        if (av_read_frame(context, packet.get()) < 0)
            break;
        ++result.packetsRead;
        if (packet->stream_index == streamIndex) {
            ++videoPackets;
            // A packet the decoder refuses is skipped: a later one may still decode.
            const bool taken = avcodec_send_packet(decoder.get(), packet.get()) >= 0;
            if (taken)
                decoded = receivedPicture(decoder.get(), frame.get());
            if (taken && limits.firstPacketAlone) {
                av_packet_unref(packet.get());
                break;
            }
        }
        av_packet_unref(packet.get());
    }
    // The end of the file, or of what the test reads: pictures the decoder still holds back (its
    // reordering delay) come out now.
    if (!decoded && !limits.deadline.hasExpired() && avcodec_send_packet(decoder.get(), nullptr) >= 0)
        decoded = receivedPicture(decoder.get(), frame.get());
    result.outcome = decoded ? VideoTestDecodeResult::Decoded : VideoTestDecodeResult::NoPicture;
    return result;
}
