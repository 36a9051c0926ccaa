#pragma once

#include "platform/base/hresult.h"

#include <QHash>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gpu {

class Buffer;
class Sampler;
class Shader;
class Texture;

enum class BlendMode { Opaque, PremultipliedOver };

// Constant-block binding points: the vertex stage's MatrixBuffer, and the pixel stage's block.
enum class UniformSlot { Vertex = 0, Pixel = 1 };

enum class DriverKind { Hardware, Software };

// One attribute of the vertex input: a float vector at a byte offset of each vertex.
struct VertexAttribute
{
    int location = 0;
    int components = 0;
    int offsetBytes = 0;
};

constexpr int MaxTextureSlots = 4;
constexpr int MaxSamplerSlots = 2;

// One OpenGL 3.3 core context and its pipeline state: the device and the immediate context of the
// engine in one object. Setters only record; clear() and drawIndexed() apply the recorded state.
// Bound objects are kept alive until they are replaced or clearState() runs.
//
// Threads: the recorded state and every GL call belong to the thread the device is current on
// (see gpu.h); only the list of names to delete later is shared, under m_graveyardMutex.
class Device : public std::enable_shared_from_this<Device>
{
    struct Private;

public:
    // A new context on the process display, sharing objects with shareWith when given. The
    // calling thread's current context is left as it was.
    static std::shared_ptr<Device> create(HRESULT *result = nullptr, const Device *shareWith = nullptr);
    ~Device();
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    bool makeCurrent();
    void doneCurrent();
    bool isCurrent() const;

    QString renderer() const { return m_renderer; }
    QString vendor() const { return m_vendor; }
    QString version() const { return m_version; }
    int majorVersion() const { return m_major; }
    int minorVersion() const { return m_minor; }
    // Software when the renderer is a CPU rasteriser (llvmpipe, softpipe, swrast).
    DriverKind driverKind() const { return m_driverKind; }
    bool hasExtension(const char *name) const;
    void *eglContext() const { return m_context; }

    void setVertexShader(Shader *shader);
    void setPixelShader(Shader *shader);
    Shader *pixelShader() const;
    void setTexture(int slot, Texture *texture);
    void setSampler(int slot, Sampler *sampler);
    void setUniformBuffer(UniformSlot slot, Buffer *buffer);
    // 16-bit indices, triangle list.
    void setVertexInput(Buffer *vertices, int strideBytes, const std::vector<VertexAttribute> &attributes,
                        Buffer *indices);
    void setBlend(BlendMode mode) { m_blend = mode; }
    BlendMode blend() const { return m_blend; }
    // Null unbinds. E_INVALIDARG for a texture that cannot be drawn into on this device.
    HRESULT setRenderTarget(Texture *target);
    Texture *renderTarget() const;
    // In pixels from the top-left of the target; see gpu.h.
    void setViewport(const QRectF &pixels) { m_viewport = pixels; }
    QRectF viewport() const { return m_viewport; }

    // Fills the whole target, whatever the viewport.
    HRESULT clear(Texture *target, float red, float green, float blue, float alpha);
    HRESULT drawIndexed(int indexCount);

    // Unbinds everything (and so releases the references the bindings hold).
    void clearState();
    void flush();
    void finish();

    // Used by the objects of this layer.
    enum class ObjectKind { Texture, Framebuffer, Buffer, Sampler, Shader };
    // Deletes a GL name now when the device is current on this thread, else when it next is.
    // serial names the shader whose linked programs go with it.
    void releaseName(ObjectKind kind, unsigned name, std::uint64_t serial = 0);
    static std::uint64_t nextSerial();

private:
    Device() = default;
    HRESULT initialise(const Device *shareWith);
    struct DeadName
    {
        ObjectKind kind;
        unsigned name;
        std::uint64_t serial;
    };
    void drainGraveyard();
    void deleteName(const DeadName &dead);
    unsigned program(HRESULT &result);
    void applyBindings(unsigned program);

    void *m_context = nullptr;
    QString m_renderer;
    QString m_vendor;
    QString m_version;
    QByteArray m_extensions;
    int m_major = 0;
    int m_minor = 0;
    DriverKind m_driverKind = DriverKind::Hardware;

    std::unique_ptr<Private> d;
    BlendMode m_blend = BlendMode::Opaque;
    QRectF m_viewport;

    std::mutex m_graveyardMutex;
    std::vector<DeadName> m_graveyard;
    std::atomic<bool> m_graveyardPending{false};
};

} // namespace gpu
