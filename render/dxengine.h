#pragma once

#include "render/dxbaseengine.h"

#include <QSize>

#include <memory>

class rendertargetpool;
class shadercache;

// The compositor's engine: the drawing base plus the pixel shaders it has loaded and a pool of
// targets of the output size. One per render context, used on that context's thread.
class dxengine : public dxbaseengine
{
public:
    // Null without a device. A failed init is not reported here: the first draw tries again.
    static std::unique_ptr<dxengine> create(const std::shared_ptr<gpu::Device> &device, const QSize &outputSize);
    ~dxengine() override;

    rendertargetpool *targetPool() const { return m_pool.get(); }
    shadercache *shaderCache() const { return m_shaderCache.get(); }

private:
    explicit dxengine(const std::shared_ptr<gpu::Device> &device);

    std::unique_ptr<shadercache> m_shaderCache;
    std::unique_ptr<rendertargetpool> m_pool;
};
