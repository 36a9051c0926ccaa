#pragma once
// "Old Movie": film jitter, a flickering vignette, vertical scratches, round blotches and grain
// (the formula is in the shader's comment). Every random number but the grain's depends on the
// progress alone, so the hashes, the number of scratches and blotches and their shapes are worked
// out once per frame here and handed to the shader, which keeps only the per-pixel work.
//
// The hash is N(k) = fract(sin(12.9898 (progress + k) + 78.233) * 43758.5469), evaluated in single
// precision as the shader did; the product amplifies the last bits of the sine, so the CPU's
// values (and with them which scratches and blotches a frame shows) differ from a GPU's, with the
// same distribution. The grain's hash stays per pixel on the GPU.

#include "render/dxeffect.h"

#include <QString>

#include <cstdint>

class oldMovie : public dxeffect
{
public:
    static constexpr int MaxScratches = 7;
    static constexpr int MaxBlotches = 5;

    struct Block
    {
        float jitter[2] = {0.0f, 0.0f}; // the read offset, texture units
        float flicker = 1.0f;           // 1 + 0.4 N(8)
        float vignetteGain = 0.7f;      // 0.7 + 0.3 N(0.5)
        float progress = 0.0f;          // for the grain's per-pixel hash
        std::uint32_t scratchCount = 0;
        std::uint32_t blotchCount = 0;
        std::uint32_t padding = 0;
        // Per scratch: slope N(b+1), tilt 0.01 N(b), offset N(b+2) - 0.5, and +1 for a dark one
        // (factor 0.5 + 0.5 e) or -1 for a light one (0.5 + 0.5 (2 - e)).
        float scratches[MaxScratches][4] = {};
        // Per blotch: centre x, centre y, size squared, darkness m.
        float blotches[MaxBlotches][4] = {};
    };
    static_assert(sizeof(Block) == 32 + MaxScratches * 16 + MaxBlotches * 16, "Block must match the shader");

    oldMovie();
    ~oldMovie() override;

    // Works out the frame's random values for the progress (0..1 through the clip).
    void setFrameProgress(float progress);
    const Block &block() const { return m_block; }

    // The hash of the formula at the current progress.
    float hash(float k) const;

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    static QString shaderId();

private:
    Block m_block;
};
