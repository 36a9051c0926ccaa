#include "render/shadercache.h"

#include "render/shaderloader.h"

shadercache::shadercache(const std::shared_ptr<gpu::Device> &device)
    : m_device(device)
{
}

shadercache::~shadercache() = default;

QString shadercache::resourceName(const QString &id)
{
    QString bare = id;
    bare.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('-'));
    return QStringLiteral(":/") + bare + QStringLiteral(".shader");
}

HRESULT shadercache::shader(const QString &id, std::shared_ptr<gpu::Shader> &shader)
{
    const auto cached = m_shaders.constFind(id);
    if (cached != m_shaders.constEnd()) {
        shader = cached.value();
        return S_OK;
    }
    std::shared_ptr<gpu::Shader> loaded;
    const HRESULT hr = createPixelShaderFromResource(m_device, resourceName(id), loaded);
    if (FAILED(hr))
        return hr;
    m_shaders.insert(id, loaded);
    shader = std::move(loaded);
    return S_OK;
}
