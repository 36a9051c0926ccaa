#pragma once

#include "platform/base/hresult.h"

#include <memory>

namespace gpu {

class Device;

enum class BufferKind { Vertex, Index, Uniform };

// A GPU buffer: vertices, 16-bit indices, or a std140 constant block copied byte for byte.
class Buffer : public std::enable_shared_from_this<Buffer>
{
public:
    static std::shared_ptr<Buffer> create(const std::shared_ptr<Device> &device, BufferKind kind, const void *data,
                                          int sizeBytes, HRESULT *result = nullptr);
    ~Buffer();
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    // Replaces the whole content (the old storage is orphaned, as a write-discard map would).
    HRESULT update(const void *data, int sizeBytes);
    int size() const { return m_size; }
    BufferKind kind() const { return m_kind; }
    unsigned glName() const { return m_name; }
    Device *device() const { return m_device.get(); }

private:
    Buffer() = default;

    std::shared_ptr<Device> m_device;
    BufferKind m_kind = BufferKind::Uniform;
    unsigned m_name = 0;
    int m_size = 0;
};

} // namespace gpu
