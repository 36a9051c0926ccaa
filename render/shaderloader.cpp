/*
 * Reads shader sources and compiles them for the pixel or vertex stage. The public create
 * functions only choose the stage and where the source comes from; they meet in createShader(),
 * which reports compile errors. Failures travel back as HRESULTs, and the caller's shader pointer
 * is written only on success.
 */
#include "render/shaderloader.h"

#include "platform/gpu/gpushader.h"

#include <QDebug>
#include <QFile>

namespace {
HRESULT createShader(const std::shared_ptr<gpu::Device> &device, const QString &path, const QByteArray &source,
                     gpu::ShaderStage stage, std::shared_ptr<gpu::Shader> &shader)
{
    HRESULT hr = S_OK;
    QString log;
    auto created = gpu::Shader::create(device, stage, source, &hr, &log);
    if (FAILED(hr)) {
        // The log can be empty on failure; then the returned code is the only sign of it.
        if (!log.isEmpty())
            qWarning().noquote() << "shader" << path << "does not compile:" << log;
        return hr;
    }
    shader = std::move(created);
    return S_OK;
}

HRESULT createShaderFromResource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                 gpu::ShaderStage stage, std::shared_ptr<gpu::Shader> &shader)
{
    QByteArray source;
    const HRESULT hr = loadShaderBlob(path, source);
    // An unreadable file ends here, so the compiler is not run on an empty source.
    if (FAILED(hr))
        return hr;
    return createShader(device, path, source, stage, shader);
}
} // namespace

HRESULT loadShaderBlob(const QString &path, QByteArray &blob)
{
    // QFile also opens Qt resource paths, those starting with ":/".
    QFile file(path);
    // Whatever kept the file from opening, the caller gets the same "not found" code.
    if (!file.open(QIODevice::ReadOnly))
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    blob = file.readAll();
    return S_OK;
}

HRESULT createPixelShaderFromResource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                      std::shared_ptr<gpu::Shader> &shader)
{
    return createShaderFromResource(device, path, gpu::ShaderStage::Pixel, shader);
}

HRESULT createPixelShaderFromSource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                    const QByteArray &source, std::shared_ptr<gpu::Shader> &shader)
{
    // The path only names the shader in the warning; the text compiled is the source passed in.
    return createShader(device, path, source, gpu::ShaderStage::Pixel, shader);
}

HRESULT createVertexShaderFromResource(const std::shared_ptr<gpu::Device> &device, const QString &path,
                                       std::shared_ptr<gpu::Shader> &shader)
{
    return createShaderFromResource(device, path, gpu::ShaderStage::Vertex, shader);
}
