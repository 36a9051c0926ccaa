#pragma once
// "Cross Zoom": a radial blur towards the centre over a dissolve of the two pictures (the formula
// is in the shader's comment). The dissolve weight is the same at every tap of the blur, so the two
// pictures are mixed once into a target of the pool and the blur reads that one picture: 26
// texture reads a pixel instead of 52. The blur's strength and the dissolve weight depend on the
// progress alone and are computed here once per frame rather than at every pixel. At either end of
// the dissolve the mix is one of the pictures and is skipped.

#include "render/clipproperties1.h"
#include "render/dxeffect.h"

#include <QString>

#include <memory>

class crossZoom : public dxeffect
{
public:
    struct Block
    {
        float strength = 0.0f;
        float padding[3] = {0.0f, 0.0f, 0.0f};
    };

    crossZoom();
    ~crossZoom() override;

    // The transition's progress as given, outside [0, 1] too (the formula is defined there).
    void setTransitionProgress(float progress) { m_transitionProgress = progress; }

    // Two inputs, the outgoing and the incoming picture; E_INVALIDARG otherwise.
    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // The share of the incoming picture: exponential in and out around half time.
    static float dissolveAt(float progress);
    // The blur's reach towards the centre: 0.2 (1 - cos 2 pi p), largest at half time.
    static float strengthAt(float progress);

    static QString shaderId();

private:
    Block m_block;
    clipProperties1 m_mixBlock;
    std::unique_ptr<dxeffect> m_mix;
    float m_transitionProgress = 0.0f;
};
