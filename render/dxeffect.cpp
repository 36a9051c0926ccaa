/*
 * Draws one pixel shader over the engine's quad, looking it up by id in the engine's cache and
 * binding the inputs and the subclass's constant block before the draw.
 */
#include "render/dxeffect.h"

#include "platform/gpu/gpushader.h"
#include "render/dxengine.h"
#include "render/shadercache.h"

dxeffect::dxeffect(const QString &name, const QString &id)
    : effect(name, id)
{
}

dxeffect::~dxeffect() = default;

void dxeffect::setProgress(float progress)
{
    // NaN fails both comparisons, so it too leaves the last accepted progress in place.
    if (progress >= 0.0f && progress <= 1.0f)
        m_progress = progress;
}

void dxeffect::setConstantBlock(const void *block, int sizeBytes)
{
    // Only the address is kept: the block must outlive its use here, and values changed in it
    // reach the GPU at the next apply().
    m_constants = block;
    m_constantsSize = block ? sizeBytes : 0;
}

HRESULT dxeffect::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target, bool clear,
                        const QRectF &destination)
{
    if (!engine)
        return E_POINTER;
    std::shared_ptr<gpu::Shader> shader;
    HRESULT hr = engine->shaderCache()->shader(
        id(), shader, m_bottomUp ? shadercache::Variant::BottomUp : shadercache::Variant::AsWritten);
    if (SUCCEEDED(hr)) {
        engine->setPixelShader(shader.get());
        engine->setPixelResources(inputs, inputCount, 0);
        if (m_constants && m_constantsSize > 0) {
            hr = engine->updateConstantBuffer(m_constants, m_constantsSize, m_constantBuffer);
            if (SUCCEEDED(hr)) {
                gpu::Buffer *buffers[] = {m_constantBuffer.get()};
                engine->setPixelConstantBuffers(buffers, 1, 0);
            }
        }
    }
    engine->draw(target, clear, destination, m_samplerMode);
    return hr;
}
