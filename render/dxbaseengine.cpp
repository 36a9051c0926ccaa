#include "render/dxbaseengine.h"

#include "platform/gpu/gpubuffer.h"
#include "platform/gpu/gpusampler.h"
#include "platform/gpu/gpushader.h"
#include "platform/gpu/gputexture.h"
#include "render/shaderloader.h"

#include <cstring>

namespace {

struct QuadVertex
{
    float position[3];
    float texcoord[2];
};
static_assert(sizeof(QuadVertex) == 20, "the quad's vertices are 20 bytes");

// Clip-space corners with the texture coordinates of the engine's convention: v = 0 at the top
// (y = +1), which the GPU layer puts on memory row 0.
const QuadVertex quadVertices[4] = {
    {{-1.0f, -1.0f, 0.0f}, {0.0f, 1.0f}},
    {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.0f}},
    {{1.0f, 1.0f, 0.0f}, {1.0f, 0.0f}},
    {{1.0f, -1.0f, 0.0f}, {1.0f, 1.0f}},
};
const quint16 quadIndices[6] = {0, 1, 2, 2, 3, 0};

void setIdentity(float *matrix)
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

} // namespace

dxbaseengine::dxbaseengine(const std::shared_ptr<gpu::Device> &device)
    : m_device(device)
{
    std::memset(&m_matrices, 0, sizeof m_matrices);
}

dxbaseengine::~dxbaseengine()
{
    // Bindings hold references to our buffers and samplers, which hold the device: unbind them so
    // that the device can go when its last user does.
    if (m_device)
        m_device->clearState();
}

HRESULT dxbaseengine::init()
{
    setIdentity(m_matrices.worldMatrix);
    setIdentity(m_matrices.viewMatrix);
    setIdentity(m_matrices.projMatrix);
    m_matrices.aspect = 1.0f;
    if (!m_device)
        return E_POINTER;

    HRESULT hr = S_OK;
    auto indexBuffer = gpu::Buffer::create(m_device, gpu::BufferKind::Index, quadIndices, sizeof quadIndices, &hr);
    if (FAILED(hr))
        return hr;
    auto vertexBuffer = gpu::Buffer::create(m_device, gpu::BufferKind::Vertex, quadVertices, sizeof quadVertices, &hr);
    if (FAILED(hr))
        return hr;
    auto matrixBuffer = gpu::Buffer::create(m_device, gpu::BufferKind::Uniform, &m_matrices, sizeof m_matrices, &hr);
    if (FAILED(hr))
        return hr;
    std::shared_ptr<gpu::Shader> vertexShader;
    hr = createVertexShaderFromResource(m_device, QStringLiteral(":/Vertex.shader"), vertexShader);
    if (FAILED(hr))
        return hr;
    auto mirror = gpu::Sampler::create(m_device, gpu::AddressMode::Mirror, &hr);
    if (FAILED(hr))
        return hr;
    auto border = gpu::Sampler::create(m_device, gpu::AddressMode::Border, &hr);
    if (FAILED(hr))
        return hr;

    m_indexBuffer = std::move(indexBuffer);
    m_matrixBuffer = std::move(matrixBuffer);
    m_vertexShader = std::move(vertexShader);
    m_mirrorSampler = std::move(mirror);
    m_borderSampler = std::move(border);
    // Last, because its presence is what tells draw() that init succeeded.
    m_vertexBuffer = std::move(vertexBuffer);
    return S_OK;
}

HRESULT dxbaseengine::ensureObjects()
{
    return m_vertexBuffer ? S_OK : init();
}

HRESULT dxbaseengine::prepareQuad()
{
    const HRESULT made = ensureObjects();
    if (FAILED(made))
        return made;
    m_device->setVertexInput(m_vertexBuffer.get(), sizeof(QuadVertex),
                             {{0, 3, offsetof(QuadVertex, position)}, {1, 2, offsetof(QuadVertex, texcoord)}},
                             m_indexBuffer.get());
    m_device->setVertexShader(m_nextVertexShader ? m_nextVertexShader.get() : m_vertexShader.get());
    const HRESULT hr = m_matrixBuffer->update(&m_matrices, sizeof m_matrices);
    m_device->setUniformBuffer(gpu::UniformSlot::Vertex, m_matrixBuffer.get());
    m_savedBlend = m_device->blend();
    m_device->setBlend(gpu::BlendMode::PremultipliedOver);
    return hr;
}

bool dxbaseengine::quadCoversTarget(const gpu::Texture *target) const
{
    if (m_nextQuadInset)
        return false;
    for (int i = 0; i < 16; ++i) {
        if (m_matrices.worldMatrix[i] != ((i % 5 == 0) ? 1.0f : 0.0f))
            return false;
    }
    const QRectF viewport = m_device->viewport();
    return viewport.isNull() || viewport.contains(QRectF(0, 0, target->width(), target->height()));
}

HRESULT dxbaseengine::submitQuad(gpu::Texture *target, bool clear)
{
    HRESULT hr = m_device->setRenderTarget(target);
    // Premultiplied "over" onto a cleared target leaves exactly what the quad draws. Where the quad
    // covers every pixel, drawing without blending gives the same picture and spares the rasteriser
    // filling the target first and reading it back for the blend.
    const bool replaces = SUCCEEDED(hr) && clear && target && m_device->blend() == gpu::BlendMode::PremultipliedOver &&
                          quadCoversTarget(target);
    if (replaces)
        m_device->setBlend(gpu::BlendMode::Opaque);
    else if (SUCCEEDED(hr) && clear)
        hr = m_device->clear(target, 0.0f, 0.0f, 0.0f, 0.0f);
    if (SUCCEEDED(hr))
        hr = m_device->drawIndexed(6);
    // A draw that failed still leaves the cleared target it was asked for, never a stale picture.
    if (FAILED(hr) && replaces)
        m_device->clear(target, 0.0f, 0.0f, 0.0f, 0.0f);
    m_device->setRenderTarget(nullptr);
    m_device->setTexture(0, nullptr);
    m_device->setTexture(1, nullptr);
    m_device->setBlend(m_savedBlend);
    m_nextVertexShader.reset();
    m_nextQuadInset = false;
    return hr;
}

HRESULT dxbaseengine::draw(gpu::Texture *target, bool clear, const QRectF &destination, int samplerMode)
{
    if (!m_device)
        return E_POINTER;
    HRESULT hr = prepareQuad();
    if (!m_vertexBuffer) {
        setNextVertexShader(nullptr, false);
        return hr;
    }
    setSamplers(samplerMode);
    if (!target) {
        m_device->setBlend(m_savedBlend);
        setNextVertexShader(nullptr, false);
        return E_INVALIDARG;
    }
    const double width = target->width();
    const double height = target->height();
    m_device->setViewport(destination.isNull() ? QRectF(0, 0, width, height)
                                               : QRectF(destination.x() * width, destination.y() * height,
                                                        destination.width() * width, destination.height() * height));
    const HRESULT drawn = submitQuad(target, clear);
    // The constant upload's result is the draw's, as callers expect; a draw the device could not
    // make (a shader pair that does not link, a target it cannot draw into) is reported too.
    return FAILED(hr) ? hr : drawn;
}

HRESULT dxbaseengine::drawQuad(gpu::Texture *target, bool clear)
{
    if (!m_device)
        return E_POINTER;
    HRESULT hr = prepareQuad();
    if (!m_vertexBuffer) {
        setNextVertexShader(nullptr, false);
        return hr;
    }
    const HRESULT drawn = submitQuad(target, clear);
    return FAILED(hr) ? hr : drawn;
}

void dxbaseengine::setSamplers(int mode)
{
    // Bound before the engine made them, the samplers would be null and GL would sample with its
    // default repeat addressing: the first draw of a fresh renderer would show the opposite edge of
    // the picture where transparency belongs.
    if (!m_device || FAILED(ensureObjects()))
        return;
    switch (mode) {
    case BorderSampler:
        m_device->setSampler(0, m_borderSampler.get());
        break;
    case MirrorSampler:
        m_device->setSampler(0, m_mirrorSampler.get());
        break;
    case BorderAndMirrorSamplers:
        m_device->setSampler(0, m_borderSampler.get());
        m_device->setSampler(1, m_mirrorSampler.get());
        break;
    default:
        break;
    }
}

void dxbaseengine::setViewport(const QRectF &pixels)
{
    m_device->setViewport(pixels);
}

void dxbaseengine::setNextVertexShader(gpu::Shader *shader, bool insetQuad)
{
    m_nextVertexShader = shader ? shader->shared_from_this() : nullptr;
    m_nextQuadInset = shader && insetQuad;
}

void dxbaseengine::setPixelShader(gpu::Shader *shader)
{
    m_device->setPixelShader(shader);
}

void dxbaseengine::setPixelResources(gpu::Texture *const *views, int count, int firstSlot)
{
    for (int i = 0; i < count; ++i)
        m_device->setTexture(firstSlot + i, views ? views[i] : nullptr);
}

void dxbaseengine::setPixelConstantBuffers(gpu::Buffer *const *buffers, int count, int firstSlot)
{
    // Our pixel shaders declare at most one constant block (gpu.h), so only slot 0 has anything to
    // bind to; further slots are ignored.
    if (firstSlot == 0 && count > 0)
        m_device->setUniformBuffer(gpu::UniformSlot::Pixel, buffers ? buffers[0] : nullptr);
}

HRESULT dxbaseengine::updateConstantBuffer(const void *bytes, int sizeBytes, std::shared_ptr<gpu::Buffer> &buffer)
{
    if (!m_device)
        return E_POINTER;
    if (!bytes || sizeBytes <= 0)
        return E_INVALIDARG;
    if (!buffer) {
        HRESULT hr = S_OK;
        buffer = gpu::Buffer::create(m_device, gpu::BufferKind::Uniform, bytes, sizeBytes, &hr);
        return hr;
    }
    return buffer->update(bytes, sizeBytes);
}

void dxbaseengine::flush()
{
    if (!m_device)
        return;
    m_device->clearState();
    m_device->flush();
}
