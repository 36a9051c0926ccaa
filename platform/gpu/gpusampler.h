#pragma once

#include "platform/base/hresult.h"

#include <memory>

namespace gpu {

class Device;

// Border: transparent black outside [0, 1]. Mirror: the picture mirrored at each edge.
enum class AddressMode { Border, Mirror };

// Linear filtering, one address mode on all axes.
class Sampler : public std::enable_shared_from_this<Sampler>
{
public:
    static std::shared_ptr<Sampler> create(const std::shared_ptr<Device> &device, AddressMode mode,
                                           HRESULT *result = nullptr);
    ~Sampler();
    Sampler(const Sampler &) = delete;
    Sampler &operator=(const Sampler &) = delete;

    AddressMode addressMode() const { return m_mode; }
    unsigned glName() const { return m_name; }

private:
    Sampler() = default;

    std::shared_ptr<Device> m_device;
    AddressMode m_mode = AddressMode::Border;
    unsigned m_name = 0;
};

} // namespace gpu
