/*
 * Draws the effect in two passes: m_blur first renders the input into a target borrowed from the
 * engine's pool, then the effect's own shader combines that picture with the untouched input. The
 * band set by setRange goes to both passes, to the blur as its range and to the shader through
 * m_params.
 */
#include "render/tiltshift.h"

#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"

tiltshift::tiltshift()
    : dxeffect(QStringLiteral("tilt shift"), shaderId())
{
    setConstantBlock(&m_params, sizeof(m_params));
}

QString tiltshift::shaderId()
{
    return QStringLiteral("{1BC1F04F-8494-4804-AF65-C76978BACD40}");
}

void tiltshift::setRange(int from, int to)
{
    m_params.from = float(from) / 255.0f;
    m_params.to = float(to) / 255.0f;
}

HRESULT tiltshift::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                         bool clear, const QRectF &destination)
{
    if (!engine || !target || !inputs || !inputs[0] || inputCount != 1)
        return E_INVALIDARG;

    rendertarget *blurred = nullptr;
    HRESULT hr = engine->targetPool()->acquire(&blurred, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr blurredHolder(blurred);

    m_blur.setStrength(2.0f);
    m_blur.setPasses(2);
    m_blur.setRange(m_params.from, m_params.to, true);
    // The intermediate picture is drawn with clearing on and an empty rectangle; the caller's
    // clear flag and destination count only for the second draw.
    hr = m_blur.apply(engine, inputs, 1, blurred->renderTargetView(), true, QRectF());
    if (FAILED(hr))
        return hr;

    gpu::Texture *both[] = {blurred->shaderResourceView(), inputs[0]};
    return dxeffect::apply(engine, both, 2, target, clear, destination);
}
