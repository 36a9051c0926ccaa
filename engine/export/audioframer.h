#pragma once
// Cuts interleaved PCM, handed in buffers of any length, into the frames an audio encoder takes:
// converted to the encoder's sample format, layout and rate, exactly its frame size each, stamped
// with the number of samples already sent (the first frame at 0) so the audio timeline has neither
// gaps nor overlaps. What is left at the end goes out as a shorter last frame, or padded with
// silence for encoders that need whole frames.
//
// Threads: owned by the writer's thread.

#include <cstdint>
#include <functional>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

struct AVCodecContext;
struct SwrContext;

class audioframer
{
public:
    // Receives each finished frame; a negative result stops the push and is returned from it.
    using FrameSink = std::function<int(AVFrame *)>;

    audioframer() = default;
    ~audioframer();
    audioframer(const audioframer &) = delete;
    audioframer &operator=(const audioframer &) = delete;

    // Input: samples of this format (interleaved or planar), channel count and rate. frameSamples:
    // the encoder's frame size. A negative FFmpeg error when the converter cannot be made.
    int open(const AVCodecContext *codec, int frameSamples, AVSampleFormat inputFormat, int inputChannels,
             int inputRate);
    bool isOpen() const { return m_resampler != nullptr; }
    int frameSamples() const { return m_frameSamples; }
    // Samples handed to the sink so far: the pts of the next frame.
    int64_t samplesSent() const { return m_samplesSent; }

    // Converts samples (one pointer per plane; interleaved input has one) and hands every whole
    // frame to the sink.
    int push(const uint8_t *const *data, int samples, const FrameSink &sink);
    // Hands what is left (the converter's delay included) to the sink as the last frame.
    int flush(const FrameSink &sink);

    void close();

private:
    int emitFrames(int minimumSamples, const FrameSink &sink);

    SwrContext *m_resampler = nullptr;
    AVAudioFifo *m_fifo = nullptr;
    AVFrame *m_frame = nullptr;
    uint8_t **m_converted = nullptr;
    int m_convertedCapacity = 0;
    int m_frameSamples = 0;
    int m_channels = 0;
    int m_rate = 0;
    int m_inputRate = 0;
    AVSampleFormat m_format = AV_SAMPLE_FMT_NONE;
    AVChannelLayout m_layout{};
    bool m_smallLastFrame = false;
    int64_t m_samplesSent = 0;
};
