// Device creation on the headless machine, and the probes of what its GPU offers.

#include "platform/gpu/gpu.h"
#include "render/graphicsdevices.h"

extern "C" {
#include <libavutil/buffer.h>
}

#include <gtest/gtest.h>

TEST(GraphicsDevices, CreatesADeviceAndReportsItsDriverAndVersion)
{
    std::shared_ptr<gpu::Device> device;
    std::shared_ptr<gpu::Device> context;
    int driverType = -1;
    int featureLevel = 0;
    ASSERT_EQ(createD3D11Device(device, &context, true, &driverType, &featureLevel), S_OK);
    ASSERT_NE(device, nullptr);
    // Device and context are one shared object here, so either pointer can be used for both roles.
    EXPECT_EQ(context, device);
    EXPECT_GE(featureLevel, 0x3300);
    const QString renderer = dxgiAdapterDescription(device);
    EXPECT_EQ(renderer, device->renderer());
    // This machine renders with Mesa on the CPU.
    if (renderer.contains("llvmpipe"))
        EXPECT_EQ(driverType, DriverTypeSoftware);
    else
        EXPECT_TRUE(driverType == DriverTypeHardware || driverType == DriverTypeSoftware);
    EXPECT_TRUE(dxgiAdapterDescription(nullptr).isEmpty());
}

TEST(GraphicsDevices, HardwareDecodingIsOfferedOnlyWhenItCanReachTheGpu)
{
    std::shared_ptr<gpu::Device> device;
    ASSERT_EQ(createD3D11Device(device, nullptr, false, nullptr, nullptr), S_OK);
    // A bogus non-null value proves that the call overwrites the pointer: left untouched, it would
    // fail the null check in the failure branch. It must never be dereferenced or released.
    AVBufferRef *hardware = reinterpret_cast<AVBufferRef *>(0x1);
    const HRESULT hr = createDxgiDeviceManager(device, &hardware);
    // Either outcome passes, since it depends on the machine. On success the test owns the
    // reference and has to release it, which also sets the pointer to null.
    if (SUCCEEDED(hr)) {
        ASSERT_NE(hardware, nullptr);
        av_buffer_unref(&hardware);
    } else {
        EXPECT_EQ(hr, E_FAIL);
        EXPECT_EQ(hardware, nullptr);
    }
    // A missing device is reported as a bad argument, distinct from the E_FAIL of a device without
    // hardware decoding.
    EXPECT_EQ(createDxgiDeviceManager(nullptr, &hardware), E_INVALIDARG);
}
