#pragma once
// The directional blur of old documents whose effect names the legacy shader
// "directionalblur.hlsl": the blur grows with the progress (amount = 2 * progress). No such
// shader ships, so its draws take the engine's missing-shader path; it is kept so that those
// documents still load and draw.

#include "render/dxeffect.h"

class directional : public dxeffect
{
public:
    struct parameters
    {
        float angle = 0.0f;
        float amount = 0.0f;
        float offsetx = 0.0f;
        float offsety = 0.0f;
        float progress = 0.0f;
        float padding[3] = {0, 0, 0};
    };
    static_assert(sizeof(parameters) == 32, "directional hands the engine a 32-byte block");

    explicit directional(const QString &id);

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    const parameters &params() const { return m_params; }

private:
    parameters m_params;
};
