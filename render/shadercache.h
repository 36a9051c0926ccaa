#pragma once

#include "platform/base/hresult.h"

#include <QHash>
#include <QString>

#include <memory>

namespace gpu {
class Device;
class Shader;
} // namespace gpu

// The pixel shaders one engine has loaded, by id exactly as asked ("{4DA720E8-...}" and
// "4DA720E8..." are two entries of one resource). Only successful loads are kept, so a missing
// shader is looked for again on every request. Used on its engine's thread only.
class shadercache
{
public:
    explicit shadercache(const std::shared_ptr<gpu::Device> &device);
    ~shadercache();
    shadercache(const shadercache &) = delete;
    shadercache &operator=(const shadercache &) = delete;

    HRESULT shader(const QString &id, std::shared_ptr<gpu::Shader> &shader);
    // ":/" + the id without "{", "}" and "-" + ".shader"; letter case is kept.
    static QString resourceName(const QString &id);
    int size() const { return int(m_shaders.size()); }

private:
    std::shared_ptr<gpu::Device> m_device;
    QHash<QString, std::shared_ptr<gpu::Shader>> m_shaders;
};
