#pragma once
// Creating the GPU devices the engine draws on, and what the machine's GPU offers for decoding.
// Stateless; safe on any thread (a created device is not left current anywhere).

#include "platform/base/hresult.h"

#include <QString>

#include <memory>

struct AVBufferRef;

namespace gpu {
class Device;
}

// Driver types, numbered as the rest of the engine expects: a GPU, or a CPU rasteriser
// (llvmpipe and friends, which is what headless servers and CI have).
enum DriverType { DriverTypeUnknown = 0, DriverTypeHardware = 1, DriverTypeSoftware = 5 };

// A new OpenGL 3.3 core device. context, when given, receives the same device (the device is its
// own immediate context). driverType gets 0 first and the kind that succeeded. featureLevel gets
// the GL version as 0xMm00 (4.5 gives 0x4500). videoSupport asks nothing more of the context:
// whether decoded frames can go to the GPU is createDxgiDeviceManager's question.
HRESULT createD3D11Device(std::shared_ptr<gpu::Device> &device, std::shared_ptr<gpu::Device> *context,
                          bool videoSupport, int *driverType, int *featureLevel);

// The hardware decoding device for decoder engine "11": an FFmpeg VA-API device (one reference for
// the caller, av_buffer_unref) on a render node whose frames the GL device can import (EGL
// dma-buf import and GL_OES_EGL_image). E_FAIL when either is missing, the normal case without a
// GPU; the caller then decodes on the CPU.
HRESULT createDxgiDeviceManager(const std::shared_ptr<gpu::Device> &device, AVBufferRef **hardwareDevice);

// The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)", ...); empty without a device.
QString dxgiAdapterDescription(const std::shared_ptr<gpu::Device> &device);
