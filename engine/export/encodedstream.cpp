/*
 * Carries frames through one encoder into one container stream. create allocates, open starts the
 * encoder, write sends a frame and passes on the packets that are ready, and drain empties the
 * encoder at the end. The container's header must be written between open and the first write. The
 * codec context and the packet are owned here, while the container and its stream are borrowed.
 */
#include "engine/export/encodedstream.h"

#include "engine/export/audioframer.h"

QString avErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof(text)) < 0)
        return QStringLiteral("ошибка %1").arg(error);
    return QString::fromUtf8(text);
}

QString encoderFailureText(const char *codec, int width, int height, const QString &reason)
{
    if (width <= 0 && height <= 0)
        return QStringLiteral("Кодек %1: %2").arg(QLatin1String(codec), reason);
    return QStringLiteral("Кодек %1, размер кадра %2x%3: %4")
        .arg(QLatin1String(codec))
        .arg(width)
        .arg(height)
        .arg(reason);
}

encodedstream::~encodedstream()
{
    close();
}

bool encodedstream::create(AVFormatContext *format, const AVCodec *encoder)
{
    close();
    if (!format || !encoder)
        return false;
    m_format = format;
    m_stream = avformat_new_stream(format, nullptr);
    m_codec = avcodec_alloc_context3(encoder);
    m_packet = av_packet_alloc();
    // What was made before a failure stays in the members until close or the next create frees it;
    // a stream already added stays with the container.
    if (!m_stream || !m_codec || !m_packet)
        return false;
    // The count already includes the stream just added, so the first one gets id 0.
    m_stream->id = static_cast<int>(format->nb_streams) - 1;
    if (format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (encoder->capabilities & AV_CODEC_CAP_EXPERIMENTAL)
        m_codec->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    return true;
}

int encodedstream::open(AVDictionary **options)
{
    if (!m_codec || !m_stream)
        return AVERROR(EINVAL);
    int result = avcodec_open2(m_codec, m_codec->codec, options);
    if (result < 0)
        return result;
    m_open = true;
    // Only a hint to the muxer, which may choose another time base when the header is written;
    // packets are therefore rescaled as they leave.
    m_stream->time_base = m_codec->time_base;
    return avcodec_parameters_from_context(m_stream->codecpar, m_codec);
}

int encodedstream::write(const AVFrame *frame, std::mutex *writeLock)
{
    if (!m_open || m_drained)
        return AVERROR(EINVAL);
    const int sent = avcodec_send_frame(m_codec, frame);
    if (sent < 0)
        return sent;
    return writeReadyPackets(writeLock);
}

int encodedstream::drain(std::mutex *writeLock)
{
    if (!m_open)
        return AVERROR(EINVAL);
    if (m_drained)
        return 0;
    const int result = write(nullptr, writeLock);
    // Set after the write, since write refuses a drained stream and the null frame would never
    // reach the encoder.
    m_drained = true;
    return result;
}

int encodedstream::writeReadyPackets(std::mutex *writeLock)
{
    for (;;) {
        int result = avcodec_receive_packet(m_codec, m_packet);
        // Both are normal ends: the encoder wants another frame first, or a drained one has
        // nothing left.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        m_packet->stream_index = m_stream->index;
        // With a codec time base of 1/30 and a stream time base of 1/90000, a pts of 2 becomes
        // 6000.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_stream->time_base);
        if (writeLock)
            writeLock->lock();
        result = av_interleaved_write_frame(m_format, m_packet);
        // The muxer buffers its output: a write that failed on the disk shows in the I/O context.
        if (result >= 0 && m_format->pb && m_format->pb->error < 0)
            result = m_format->pb->error;
        if (writeLock)
            writeLock->unlock();
        av_packet_unref(m_packet);
        if (result < 0)
            return result;
    }
}

void encodedstream::close()
{
    avcodec_free_context(&m_codec);
    av_packet_free(&m_packet);
    m_stream = nullptr; // owned by the container
    m_format = nullptr;
    m_open = false;
    m_drained = false;
}

void closeEncodedFile(AVFormatContext *&format, encodedstream &video, encodedstream &audio, audioframer &framer)
{
    video.close();
    audio.close();
    framer.close();
    if (!format)
        return;
    if (format->pb)
        avio_closep(&format->pb);
    // Frees the streams as well, so the encodedstream objects must have let go of theirs by now.
    avformat_free_context(format);
    format = nullptr;
}
