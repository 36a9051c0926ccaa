#pragma once

#include "platform/base/hresult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace gpu {

class Device;

enum class ShaderStage { Vertex, Pixel };

// One compiled GLSL 330 core stage. The device links a vertex and a pixel shader into a program
// when they are first drawn with together. A vertex shader gets this layer's prelude inserted after
// its #version line: `vec4 kvTargetPosition(vec4 clipPosition)`, which it must apply to its output
// position (see gpu.h for what it does and why).
class Shader : public std::enable_shared_from_this<Shader>
{
public:
    // Null on failure: E_INVALIDARG when the driver rejects the source (its log goes to *log),
    // E_FAIL without a context.
    static std::shared_ptr<Shader> create(const std::shared_ptr<Device> &device, ShaderStage stage,
                                          const QByteArray &source, HRESULT *result = nullptr, QString *log = nullptr);
    ~Shader();
    Shader(const Shader &) = delete;
    Shader &operator=(const Shader &) = delete;

    ShaderStage stage() const { return m_stage; }
    unsigned glName() const { return m_name; }
    // Unique per device for the device's life; names may be reused by GL, serials are not.
    std::uint64_t serial() const { return m_serial; }
    Device *device() const { return m_device.get(); }

private:
    Shader() = default;

    std::shared_ptr<Device> m_device;
    ShaderStage m_stage = ShaderStage::Pixel;
    unsigned m_name = 0;
    std::uint64_t m_serial = 0;
};

} // namespace gpu
