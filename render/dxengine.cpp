/*
 * Builds an engine whose drawing base, shader cache and target pool share one device.
 */
#include "render/dxengine.h"

#include "render/rendertargetpool.h"
#include "render/shadercache.h"

dxengine::dxengine(const std::shared_ptr<gpu::Device> &device)
    : dxbaseengine(device)
    , m_shaderCache(std::make_unique<shadercache>(device))
    , m_pool(std::make_unique<rendertargetpool>(device))
{
}

dxengine::~dxengine() = default;

std::unique_ptr<dxengine> dxengine::create(const std::shared_ptr<gpu::Device> &device, const QSize &outputSize)
{
    if (!device)
        return nullptr;
    std::unique_ptr<dxengine> engine(new dxengine(device));
    engine->m_pool->setSize(outputSize.width(), outputSize.height());
    // init() stores the vertex buffer last, so a failure leaves it null and prepareQuad() calls
    // init() again.
    engine->init();
    return engine;
}
