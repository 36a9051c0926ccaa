#pragma once
// Loading GLSL shaders from the resources (":/" + id + ".shader", ":/Vertex.shader").

#include "platform/base/hresult.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace gpu {
class Device;
class Shader;
} // namespace gpu

// The whole resource; HRESULT_FROM_WIN32(ERROR_NOT_FOUND) when it cannot be opened.
HRESULT loadShaderBlob(const QString &path, QByteArray &blob);

// Loads and compiles a pixel (fragment) shader; the failing step's result. A source the driver
// rejects gives E_INVALIDARG and its compiler log as a warning, for whoever writes the shader.
HRESULT createPixelShaderFromResource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                      std::shared_ptr<gpu::Shader> &shader);
// The same for a source already in memory (path names it in the compiler's warning).
HRESULT createPixelShaderFromSource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                    const QByteArray &source, std::shared_ptr<gpu::Shader> &shader);
HRESULT createVertexShaderFromResource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                       std::shared_ptr<gpu::Shader> &shader);
