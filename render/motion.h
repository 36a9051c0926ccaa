#pragma once
// "motion effect": the ten pan and zoom presets. A zoom runs between 1 and the preset's zoom
// (1.1) about a reference point (centre, or the middle of the left or right edge, or of the top or
// bottom); a pan keeps the zoom and slides the enlarged picture from one side to the other, its
// offset running from -(Z - 1) / 2Z to +(Z - 1) / 2Z so the frame never shows past the picture.

#include "render/dxeffect.h"

#include <QString>
#include <QVariantHash>

#include <cstdint>

class motion : public dxeffect
{
public:
    struct renderParams
    {
        float m11 = 1.0f, m12 = 0.0f;
        float m21 = 0.0f, m22 = 1.0f;
        float m31 = 0.0f, m32 = 0.0f;
        float refx = 0.5f, refy = 0.5f;
    };
    static_assert(sizeof(renderParams) == 32, "renderParams must match the motion shader's block");

    enum MotionType : std::uint32_t { ZoomIn = 32, ZoomOut = 64, Pan = 128 };
    enum DirectionFlag : std::uint32_t { Top = 1, Right = 2, Center = 4, Left = 8, Bottom = 16 };

    explicit motion(const QString &id = shaderId());

    void setProperties(const QVariantHash &properties);

    HRESULT apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                  const QRectF &destination = QRectF()) override;

    // The block for the current progress, as apply computes it before drawing.
    const renderParams &computeParams();
    const renderParams &params() const;

    static QString shaderId();

private:
    renderParams m_params;
    float m_zoom = 1.0f;
    std::uint32_t m_direction = 0;
    std::uint32_t m_type = 0;
};
