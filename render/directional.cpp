/*
 * Refills its block from the stored progress before each draw, then leaves the shader lookup,
 * upload and drawing to the base class; a progress of 0.25 gives an amount of 0.5.
 */
#include "render/directional.h"

directional::directional(const QString &id)
    : dxeffect(QStringLiteral("motion effect"), id)
{
    setConstantBlock(&m_params, sizeof(m_params));
}

HRESULT directional::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                           bool clear, const QRectF &destination)
{
    m_params.angle = 0.0f;
    m_params.amount = 2.0f * m_progress;
    m_params.offsetx = 0.0f;
    m_params.offsety = 0.0f;
    m_params.progress = m_progress;
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}
