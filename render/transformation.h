#pragma once
// The page-turn of old documents whose effect names the legacy shader "powerwave.hlsl": the
// picture turns about its left edge, then its right edge, with perspective, as the "Edge Simple"
// transition does, through the engine's world matrix for the one draw. No pixel shader of that
// name ships, so the draw takes the engine's missing-shader path; the block (the same matrix) is
// read by no shader and kept for the documents' sake.

#include "render/dxeffect.h"

class transformation : public dxeffect
{
public:
    explicit transformation(const QString &id);

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // The world matrix of the "Edge Simple" turn for a progress already eased (row-vector
    // convention, translation in the fourth row).
    static void edgeTurnMatrix(float easedProgress, float (&matrix)[16]);

    const float *block() const { return m_block; }

private:
    float m_block[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
