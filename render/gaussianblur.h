#pragma once
// "gaussian blur": the blur preset and the building block of tilt-shift.
//
// A separable 9-tap Gaussian run at half the target's size: passes x (horizontal, vertical) draws
// ping-pong between two half-size targets, then the embedded render scales the result back up.
// Half size makes every tap reach twice as far for the same cost and the final bilinear upscale
// smooths what the taps leave; the strength is the tap distance in half-size pixels.
// The two half-size targets are made at the first use and kept for the blur's life. A blur of the
// whole frame skips the band test and the clears (every pass replaces every pixel) and, where the
// sum stays the same (strength 1 or less, see pairedTapsAreExact), reads the half-size passes in
// five bilinear fetches instead of nine.

#include "render/dxeffect.h"
#include "render/render.h"

#include <cstdint>

class rendertarget;
class rendertargetpool;

class gaussianBlur : public dxeffect
{
public:
    struct parameters
    {
        float hstep = 0.0f;
        float vstep = 0.0f;
        float fromY = 0.0f;
        float toY = 1.0f;
        std::uint32_t flags = 0; // bit 0: blur outside [fromY, toY) instead of inside
        std::uint32_t padding[3] = {0, 0, 0};
    };
    static_assert(sizeof(parameters) == 32, "parameters must match the blur shader's block");

    gaussianBlur();
    ~gaussianBlur() override;

    void setStrength(float strength);
    void setPasses(int passes);
    void setRange(float fromY, float toY, bool outsideOnly);

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    const parameters &params() const { return m_params; }
    // The size of the half-size targets, once made.
    QSize halfSize() const;

    // The preset's shader id, which also draws passes limited to a band of rows.
    static QString shaderId();
    // The passes drawn when the whole frame is blurred: nine taps, and five bilinear fetches where
    // pairedTapsAreExact.
    static QString wholeFrameShaderId();
    static QString pairedTapsShaderId();
    // True when the five-fetch pass reads the same sum as the nine taps at this strength (taps this
    // many texels apart, read from texel centres): each merged pair lies between the same two texels.
    static bool pairedTapsAreExact(float strength);

private:
    void releaseTargets();

    render m_render;
    rendertargetpool *m_pool = nullptr;
    rendertarget *m_half[2] = {nullptr, nullptr};
    parameters m_params;
    int m_passes = 2;
    float m_strength = 1.0f;
};
