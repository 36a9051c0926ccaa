/*
 * Checks that a created sample hands out zeroed, 16-byte-aligned memory and cuts its length to the
 * capacity, and that a float format derives its sizes from the channel count and compares by its
 * fields.
 */
#include "engine/audio/audioformat.h"
#include "engine/audio/audiosample.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(AudioSample, MemoryIsAlignedAndZeroedAndTheLengthStaysWithinIt)
{
    const auto sample = audiosample::create(2130000, 213333, 1024 * 8);
    ASSERT_TRUE(sample);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sample->data()) % 16, 0u);
    for (std::size_t i = 0; i < sample->capacity(); ++i)
        ASSERT_EQ(sample->data()[i], 0) << i;
    EXPECT_EQ(sample->length(), 0u);
    sample->setLength(100000);
    // 100000 is beyond the 1024 * 8 = 8192 asked for, so the length is cut to 8192 instead of
    // being refused.
    EXPECT_EQ(sample->length(), 8192u);
    sample->setLength(4096);
    EXPECT_EQ(sample->length(), 4096u);
    sample->setSampleTime(0);
    EXPECT_EQ(sample->sampleTime(), 0);
    EXPECT_EQ(sample->sampleDuration(), 213333);
    EXPECT_TRUE(audiosample::create(0, 0, 0)->data());
}

TEST(AudioFormat, FloatFormatHasFourBytesPerChannelAndFormatsCompareAsAWhole)
{
    const audioformat surround = audioformat::floatFormat(6, 0x3F, 44100);
    // Six channels of four bytes each make 24.
    EXPECT_EQ(surround.blockAlign, 24);
    EXPECT_EQ(surround.bitsPerSample, 32);
    EXPECT_TRUE(surround.isFloat());
    audioformat other = surround;
    EXPECT_EQ(other, surround);
    other.sampleType = audioformat::IntegerSamples;
    EXPECT_NE(other, surround);
}
