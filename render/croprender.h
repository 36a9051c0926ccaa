#pragma once

#include "render/dxbaseengine.h"

#include <QRect>

// Constants of the crop shader (std140, 32 bytes).
struct CropRenderParams
{
    float saspect;
    float daspect;
    float scale;
    float cropx;
    float cropy;
    float offsetx;
    float offsety;
    float dummy;
};
static_assert(sizeof(CropRenderParams) == 32, "the crop constants are 32 bytes");

// Draws a decoded frame into a target with a source crop, scaled to the target and corrected for
// both aspect ratios, transparent outside the covered band.
class croprender : public dxbaseengine
{
public:
    explicit croprender(const std::shared_ptr<gpu::Device> &device);
    ~croprender() override;

    // crop in source pixels (null: the whole source); destination in target pixels (empty: the
    // whole target), and on return the rectangle the picture covers. Returns the result of the
    // shader load or of the constant upload.
    HRESULT draw(gpu::Texture *source, gpu::Texture *target, const QRect &crop, QRect &destination,
                 Qt::AspectRatioMode mode);
    // The same with the crop in fractions of the source.
    HRESULT drawRelative(gpu::Texture *source, gpu::Texture *target, const QRectF &crop, QRect &destination,
                         Qt::AspectRatioMode mode);

    const CropRenderParams &renderParams() const { return m_params; }

private:
    HRESULT drawCrop(gpu::Texture *source, gpu::Texture *target, const QRectF &crop, QRect &destination,
                     Qt::AspectRatioMode mode);

    CropRenderParams m_params{};
    std::shared_ptr<gpu::Buffer> m_paramsBuffer;
    std::shared_ptr<gpu::Shader> m_cropShader;
};
