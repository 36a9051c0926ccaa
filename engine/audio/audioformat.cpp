/*
 * Builds the 32-bit float format and compares formats field by field, so two with equal channel
 * counts but different speaker masks are unequal.
 */
#include "engine/audio/audioformat.h"

audioformat audioformat::floatFormat(std::int32_t channels, std::int32_t channelLayout, std::int32_t sampleRate)
{
    audioformat format;
    format.channels = channels;
    format.channelLayout = channelLayout;
    format.bitsPerSample = 32;
    format.sampleRate = sampleRate;
    // Four bytes per float sample, so stereo gives 8.
    format.blockAlign = channels * 4;
    format.sampleType = FloatSamples;
    return format;
}

bool audioformat::operator==(const audioformat &other) const
{
    return channels == other.channels && channelLayout == other.channelLayout && bitsPerSample == other.bitsPerSample &&
           sampleRate == other.sampleRate && blockAlign == other.blockAlign && sampleType == other.sampleType;
}
