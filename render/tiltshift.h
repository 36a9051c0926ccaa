#pragma once
// "tilt shift": the miniature look. A horizontal band stays sharp, the picture outside it is
// blurred (more the further from the band) and the colours are made twice as saturated.

#include "render/dxeffect.h"
#include "render/gaussianblur.h"

class tiltshift : public dxeffect
{
public:
    struct parameters
    {
        float from = 0.0f;
        float to = 0.0f;
        float padding[6] = {0, 0, 0, 0, 0, 0};
    };
    static_assert(sizeof(parameters) == 32, "tiltshift hands the engine a 32-byte block");

    tiltshift();

    // The band's top and bottom in 1/255ths of the height (the preset's 102 and 153: 0.4 to 0.6).
    void setRange(int from, int to);

    // One input only; E_INVALIDARG otherwise.
    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    const parameters &params() const { return m_params; }

    static QString shaderId();

private:
    parameters m_params;
    gaussianBlur m_blur;
};
