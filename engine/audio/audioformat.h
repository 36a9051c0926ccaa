#pragma once

#include <cstdint>

// The shape of interleaved PCM that the readers deliver, the filter graphs take and give, the mixer
// produces and the output and the export consume. A plain value: six 32-bit integers compared as a
// whole.
//
// channelLayout is a speaker bit mask (FFmpeg's layout bits, the same as a WAVE channel mask for the
// first eighteen speakers; 3 = front left + front right). blockAlign is the size in bytes of one sample
// frame, all channels together.
struct audioformat
{
    enum SampleType : std::int32_t { UnknownSamples = -1, IntegerSamples = 0, FloatSamples = 1 };

    std::int32_t channels = 2;
    std::int32_t channelLayout = 3;
    std::int32_t bitsPerSample = 16;
    std::int32_t sampleRate = 48000;
    std::int32_t blockAlign = 8;
    std::int32_t sampleType = FloatSamples;

    bool isFloat() const { return sampleType == FloatSamples; }

    // channels x 4 bytes at the given rate, float: the shape the mixer computes in.
    static audioformat floatFormat(std::int32_t channels, std::int32_t channelLayout, std::int32_t sampleRate);

    bool operator==(const audioformat &other) const;
    bool operator!=(const audioformat &other) const { return !(*this == other); }
};
