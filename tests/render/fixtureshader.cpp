/*
 * Runs one pixel shader from the fixtures through the test context's engine. The file's contents
 * become a shader, the block is copied into a constant buffer, and the inputs and that buffer are
 * bound from slot 0 before the draw.
 */
#include "tests/render/fixtureshader.h"

#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "tests/support/glcontext.h"
#include "tests/support/testpaths.h"

#include <QFile>

QImage drawFixtureShader(kvtest::GlContext &gl, const QString &fileName, const QVector<gpu::Texture *> &inputs,
                         const void *block, int blockSize, const QSize &size)
{
    QFile file(kvtest::testFixturesDir() + QStringLiteral("/shaders/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    auto shader = gpu::Shader::create(gl.device(), gpu::ShaderStage::Pixel, file.readAll());
    auto target = gl.createTarget(size);
    if (!shader || !target)
        return QImage();
    std::shared_ptr<gpu::Buffer> buffer;
    if (FAILED(gl.engine()->updateConstantBuffer(block, blockSize, buffer)))
        return QImage();
    gl.engine()->setPixelShader(shader.get());
    gl.engine()->setPixelResources(inputs.data(), inputs.size(), 0);
    // The engine is handed raw pointers, so the shared pointers in this function must outlive the
    // draw and the read-back.
    gpu::Buffer *buffers[] = {buffer.get()};
    gl.engine()->setPixelConstantBuffers(buffers, 1, 0);
    const HRESULT hr = gl.engine()->draw(target.get(), true);
    gl.engine()->flush();
    return FAILED(hr) ? QImage() : gl.readBack(target.get());
}
