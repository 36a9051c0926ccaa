#pragma once
// The dissolve of two pictures in the encoder's planes: a + w (b - a) on every sample of every
// plane. The mix is affine, so mixing the YUV planes of two pictures gives the YUV of their RGB
// mix, up to rounding. The weight is a whole number of 256ths (finer than an 8-bit sample can
// show), so the arithmetic stays in 16 bits and the row loop vectorises to 16-bit lanes.
//
// Threads: any; holds nothing.

#include <cstdint>

struct AVFrame;

class PlaneBlend
{
public:
    static constexpr int FullWeight = 256;

    // The progress (0 to 1) as a weight, to the nearest 256th.
    static int weightOf(float progress);
    // into = into + weight / 256 * (other - into), rounded to the nearest, over the bytes of one row.
    static void mixRow(std::uint8_t *into, const std::uint8_t *other, int bytes, int weight);
    // The same over every plane of two frames of one size and 8-bit planar format. False (into
    // untouched) when they are not such frames.
    static bool mix(AVFrame &into, const AVFrame &other, int weight);
};
