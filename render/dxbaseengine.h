#pragma once

#include "platform/base/hresult.h"
#include "platform/gpu/gpudevice.h"

#include <QRectF>

#include <memory>

namespace gpu {
class Buffer;
class Sampler;
class Shader;
class Texture;
} // namespace gpu

// The vertex stage's constant block, copied byte for byte before every draw (std140, row_major).
struct MatrixBuffer
{
    float worldMatrix[16];
    float viewMatrix[16];
    float projMatrix[16];
    float aspect;
    float dummy;
    float dummy1;
    float dummy2;
};
static_assert(sizeof(MatrixBuffer) == 208, "MatrixBuffer must keep the 208-byte GPU layout");

// Draws one full-screen quad at a time with the fixed vertex shader (or, for one draw, the one an
// effect names: setNextVertexShader) and whatever pixel shader, resources and pixel constant block
// the caller bound, blending premultiplied "over".
// Used on the thread its device is current on (see platform/gpu/gpu.h).
class dxbaseengine
{
public:
    enum SamplerMode { BorderSampler = 0, MirrorSampler = 1, BorderAndMirrorSamplers = 2 };

    explicit dxbaseengine(const std::shared_ptr<gpu::Device> &device);
    virtual ~dxbaseengine();
    dxbaseengine(const dxbaseengine &) = delete;
    dxbaseengine &operator=(const dxbaseengine &) = delete;

    // Creates the quad, the vertex shader, the constant buffer and the samplers; resets the
    // matrices to identity and the aspect to 1. Returns the first failure.
    virtual HRESULT init();

    // destination: fractions of the target; null means the whole target.
    HRESULT draw(gpu::Texture *target, bool clear, const QRectF &destination = QRectF(),
                 int samplerMode = BorderAndMirrorSamplers);
    // The same draw with the samplers and the viewport the caller set.
    HRESULT drawQuad(gpu::Texture *target, bool clear);

    void setSamplers(int mode);
    // In pixels of the target.
    void setViewport(const QRectF &pixels);
    void setPixelShader(gpu::Shader *shader);
    // The vertex stage of the next draw only, instead of the engine's own (null: the engine's own).
    // insetQuad: the stage may draw less than the quad (margins), so the draw cannot stand in for
    // the clear it was asked for.
    void setNextVertexShader(gpu::Shader *shader, bool insetQuad);
    void setPixelResources(gpu::Texture *const *views, int count, int firstSlot = 0);
    void setPixelConstantBuffers(gpu::Buffer *const *buffers, int count, int firstSlot = 0);
    // Creates the buffer when null, then replaces its content with sizeBytes of bytes.
    HRESULT updateConstantBuffer(const void *bytes, int sizeBytes, std::shared_ptr<gpu::Buffer> &buffer);
    // Unbinds everything and submits the queued work.
    void flush();

    std::shared_ptr<gpu::Device> deviceContext() const { return m_device; }
    std::shared_ptr<gpu::Device> device() const { return m_device; }
    MatrixBuffer &matrices() { return m_matrices; }

protected:
    // Makes the engine's objects on first use (init() when they are missing).
    HRESULT ensureObjects();
    HRESULT prepareQuad();
    HRESULT submitQuad(gpu::Texture *target, bool clear);
    // True when the quad, as the vertex stage will place it, reaches every pixel of the target.
    bool quadCoversTarget(const gpu::Texture *target) const;

    MatrixBuffer m_matrices;
    std::shared_ptr<gpu::Device> m_device;
    std::shared_ptr<gpu::Buffer> m_indexBuffer;
    std::shared_ptr<gpu::Buffer> m_vertexBuffer;
    std::shared_ptr<gpu::Buffer> m_matrixBuffer;
    std::shared_ptr<gpu::Shader> m_vertexShader;
    std::shared_ptr<gpu::Shader> m_nextVertexShader;
    bool m_nextQuadInset = false;
    std::shared_ptr<gpu::Sampler> m_mirrorSampler;
    std::shared_ptr<gpu::Sampler> m_borderSampler;
    gpu::BlendMode m_savedBlend = gpu::BlendMode::Opaque;
};
