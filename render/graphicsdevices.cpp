/*
 * Opens the GL device and, for hardware decoding, a VA-API device, reporting failure as an
 * HRESULT. The GL device comes first, since the decoding check reads its extensions and the
 * description its renderer string.
 */
#include "render/graphicsdevices.h"

#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gpudisplay.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/hwcontext.h>
}

HRESULT createD3D11Device(std::shared_ptr<gpu::Device> &device, std::shared_ptr<gpu::Device> *context,
                          bool videoSupport, int *driverType, int *featureLevel)
{
    Q_UNUSED(videoSupport)
    if (driverType)
        *driverType = DriverTypeUnknown;
    HRESULT hr = E_FAIL;
    auto created = gpu::Device::create(&hr);
    // On failure only driverType has been written; device, context and featureLevel keep what the
    // caller had.
    if (FAILED(hr))
        return hr;
    if (driverType)
        *driverType = created->driverKind() == gpu::DriverKind::Software ? DriverTypeSoftware : DriverTypeHardware;
    if (featureLevel)
        *featureLevel = (created->majorVersion() << 12) | (created->minorVersion() << 8);
    // Copied before the move below, which leaves created empty.
    if (context)
        *context = created;
    device = std::move(created);
    return S_OK;
}

HRESULT createDxgiDeviceManager(const std::shared_ptr<gpu::Device> &device, AVBufferRef **hardwareDevice)
{
    if (!device || !hardwareDevice)
        return E_INVALIDARG;
    *hardwareDevice = nullptr;
    gpu::Display *display = gpu::Display::instance();
    // Both extensions are checked before VA-API is opened, so the early return has nothing to
    // release and hardwareDevice stays null.
    if (!display || !display->hasExtension("EGL_EXT_image_dma_buf_import") || !device->hasExtension("GL_OES_EGL_image"))
        return E_FAIL;
    AVBufferRef *vaapi = nullptr;
    if (av_hwdevice_ctx_create(&vaapi, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0)
        return E_FAIL;
    *hardwareDevice = vaapi;
    return S_OK;
}

QString dxgiAdapterDescription(const std::shared_ptr<gpu::Device> &device)
{
    return device ? device->renderer() : QString();
}
