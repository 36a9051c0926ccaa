#pragma once

#include "platform/base/hresult.h"

#include <memory>

namespace gpu {

class Device;

// A point in the device's command stream; signalled once the GPU has done everything before it.
// Used where the CPU must not go on before the GPU finished (copies that another reader waits for).
class Fence
{
public:
    explicit Fence(const std::shared_ptr<Device> &device);
    ~Fence();
    Fence(const Fence &) = delete;
    Fence &operator=(const Fence &) = delete;

    bool isValid() const { return m_sync != nullptr; }
    // S_OK when signalled, S_FALSE while pending, E_FAIL without a fence or on a device error.
    HRESULT poll();
    // Waits up to timeoutMs (negative: for ever); S_FALSE on time-out.
    HRESULT wait(int timeoutMs = -1);

private:
    std::shared_ptr<Device> m_device;
    void *m_sync = nullptr;
};

} // namespace gpu
