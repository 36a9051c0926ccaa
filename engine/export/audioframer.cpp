/*
 * Turns audio of arbitrary block lengths into the frame size and sample format an encoder takes.
 * After open(), push() resamples each block into a FIFO and emits the whole frames it holds;
 * flush() then drains the resampler and sends the rest. Both go through emitFrames(), which
 * numbers the frames by a running sample count. A null m_resampler marks the framer as not open.
 */
#include "engine/export/audioframer.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

audioframer::~audioframer()
{
    close();
}

int audioframer::open(const AVCodecContext *codec, int frameSamples, AVSampleFormat inputFormat, int inputChannels,
                      int inputRate)
{
    close();
    if (!codec || frameSamples <= 0 || inputChannels <= 0 || inputRate <= 0)
        return AVERROR(EINVAL);
    m_frameSamples = frameSamples;
    m_channels = codec->ch_layout.nb_channels;
    m_rate = codec->sample_rate;
    m_inputRate = inputRate;
    m_format = codec->sample_fmt;
    if (av_channel_layout_copy(&m_layout, &codec->ch_layout) < 0)
        return AVERROR(ENOMEM);
    // Decides in flush() whether a short final frame may go out as it is or must be padded.
    m_smallLastFrame = codec->codec && (codec->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);

    AVChannelLayout inputLayout;
    av_channel_layout_default(&inputLayout, inputChannels);
    int result = swr_alloc_set_opts2(&m_resampler, &m_layout, codec->sample_fmt, codec->sample_rate,
                                     &inputLayout, inputFormat, inputRate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    if (result < 0 || (result = swr_init(m_resampler)) < 0) {
        close();
        return result < 0 ? result : AVERROR(ENOMEM);
    }
    // Room for two frames is just a start: av_audio_fifo_write() grows the FIFO when needed.
    m_fifo = av_audio_fifo_alloc(m_format, m_channels, frameSamples * 2);
    m_frame = av_frame_alloc();
    if (!m_fifo || !m_frame) {
        close();
        return AVERROR(ENOMEM);
    }
    return 0;
}

int audioframer::push(const uint8_t *const *data, int samples, const FrameSink &sink)
{
    if (!m_resampler)
        return AVERROR(EINVAL);
    if (samples <= 0)
        return 0;
    // An upper bound that includes samples the resampler still holds, so the conversion below has
    // room for all its output.
    const int capacity = swr_get_out_samples(m_resampler, samples);
    if (capacity > m_convertedCapacity) {
        // The samples of all planes lie in one block that starts at the first pointer; the pointer
        // array is a separate allocation.
        if (m_converted)
            av_freep(&m_converted[0]);
        av_freep(&m_converted);
        // Zeroed first, so that a failed allocation does not leave a capacity with no buffer
        // behind it.
        m_convertedCapacity = 0;
        if (av_samples_alloc_array_and_samples(&m_converted, nullptr, m_channels, capacity, m_format, 0) < 0)
            return AVERROR(ENOMEM);
        m_convertedCapacity = capacity;
    }
    const int converted = swr_convert(m_resampler, m_converted, m_convertedCapacity,
                                      const_cast<const uint8_t **>(data), samples);
    if (converted < 0)
        return converted;
    if (av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(m_converted), converted) < converted)
        return AVERROR(ENOMEM);
    // At 1024 samples a frame and an unchanged rate, a block of 1500 emits one frame and leaves
    // 476; a second such block makes 1976, emits one more and leaves 952.
    return emitFrames(m_frameSamples, sink);
}

int audioframer::flush(const FrameSink &sink)
{
    if (!m_resampler)
        return AVERROR(EINVAL);
    // The resampler holds a few samples back when it changes the rate.
    if (m_rate != m_inputRate) {
        const int pending = swr_get_out_samples(m_resampler, 0);
        if (pending > 0) {
            uint8_t **tail = nullptr;
            if (av_samples_alloc_array_and_samples(&tail, nullptr, m_channels, pending, m_format, 0) < 0)
                return AVERROR(ENOMEM);
            // Null input tells the resampler to hand out what it has buffered.
            const int got = swr_convert(m_resampler, tail, pending, nullptr, 0);
            if (got > 0)
                av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(tail), got);
            av_freep(&tail[0]);
            av_freep(&tail);
        }
    }
    int result = emitFrames(m_frameSamples, sink);
    if (result < 0)
        return result;
    const int left = av_audio_fifo_size(m_fifo);
    if (left > 0 && !m_smallLastFrame) {
        // Whole frames only: pad the last one with silence.
        const int padding = m_frameSamples - left;
        uint8_t **silence = nullptr;
        if (av_samples_alloc_array_and_samples(&silence, nullptr, m_channels, padding, m_format, 0) < 0)
            return AVERROR(ENOMEM);
        av_samples_set_silence(silence, 0, padding, m_channels, m_format);
        av_audio_fifo_write(m_fifo, reinterpret_cast<void **>(silence), padding);
        av_freep(&silence[0]);
        av_freep(&silence);
    }
    // A minimum of one sample lets a short last frame through; after padding it is a full one, and
    // an empty FIFO sends nothing.
    return emitFrames(1, sink);
}

int audioframer::emitFrames(int minimumSamples, const FrameSink &sink)
{
    while (av_audio_fifo_size(m_fifo) >= minimumSamples && av_audio_fifo_size(m_fifo) > 0) {
        const int samples = std::min(m_frameSamples, av_audio_fifo_size(m_fifo));
        // The frame object is reused but gets a new buffer each round, so a reference the sink
        // took to the previous frame keeps its samples.
        av_frame_unref(m_frame);
        m_frame->nb_samples = samples;
        m_frame->format = m_format;
        m_frame->sample_rate = m_rate;
        int result = av_channel_layout_copy(&m_frame->ch_layout, &m_layout);
        if (result < 0)
            return result;
        result = av_frame_get_buffer(m_frame, 0);
        if (result < 0)
            return result;
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), samples) < samples)
            return AVERROR(EIO);
        // Timestamps count samples at the output rate: frames of 1024 get 0, 1024, 2048.
        m_frame->pts = m_samplesSent;
        m_samplesSent += samples;
        // A negative result from the sink ends the loop and goes back to the caller; this frame's
        // samples have already left the FIFO.
        result = sink(m_frame);
        if (result < 0)
            return result;
    }
    return 0;
}

// Works on a framer that was never opened or only partly, which open() relies on for its failure
// paths. Resetting the sample count makes the next stream start at timestamp 0.
void audioframer::close()
{
    swr_free(&m_resampler);
    if (m_fifo) {
        av_audio_fifo_free(m_fifo);
        m_fifo = nullptr;
    }
    av_frame_free(&m_frame);
    if (m_converted)
        av_freep(&m_converted[0]);
    av_freep(&m_converted);
    m_convertedCapacity = 0;
    av_channel_layout_uninit(&m_layout);
    m_frameSamples = 0;
    m_samplesSent = 0;
}
