/*
 * Draws a crop of one texture into another with a quad and a pixel shader, whose constants are
 * worked out here. Both public methods end in drawCrop: draw passes its pixel crop on, and
 * drawRelative first multiplies its fractions by the source size. drawCrop reads both sizes,
 * derives the scale, the empty bands and the crop's centre, loads the shader on first use, uploads
 * the constants and draws. Last, it replaces the caller's destination with the covered rectangle.
 */
#include "render/croprender.h"

#include "platform/gpu/gputexture.h"
#include "render/shaderloader.h"
#include "render/texturehelpers.h"

#include <QSizeF>

#include <cmath>

croprender::croprender(const std::shared_ptr<gpu::Device> &device)
    : dxbaseengine(device)
{
}

croprender::~croprender() = default;

HRESULT croprender::draw(gpu::Texture *source, gpu::Texture *target, const QRect &crop, QRect &destination,
                         Qt::AspectRatioMode mode)
{
    return drawCrop(source, target, crop.isNull() ? QRectF() : QRectF(crop), destination, mode);
}

HRESULT croprender::drawRelative(gpu::Texture *source, gpu::Texture *target, const QRectF &crop, QRect &destination,
                                 Qt::AspectRatioMode mode)
{
    if (crop.isNull())
        return drawCrop(source, target, QRectF(), destination, mode);
    TextureDesc desc;
    const HRESULT hr = viewTextureDesc(source, desc);
    if (FAILED(hr))
        return hr;
    // A crop of (0.25, 0, 0.5, 1) on a 1920 x 1080 source becomes (480, 0, 960, 1080).
    return drawCrop(
        source, target,
        QRectF(crop.x() * desc.width, crop.y() * desc.height, crop.width() * desc.width, crop.height() * desc.height),
        destination, mode);
}

HRESULT croprender::drawCrop(gpu::Texture *source, gpu::Texture *target, const QRectF &cropRect, QRect &destination,
                             Qt::AspectRatioMode mode)
{
    TextureDesc targetDesc;
    HRESULT hr = viewTextureDesc(target, targetDesc);
    if (FAILED(hr))
        return hr;
    TextureDesc sourceDesc;
    hr = viewTextureDesc(source, sourceDesc);
    if (FAILED(hr))
        return hr;
    const double wt = targetDesc.width;
    const double ht = targetDesc.height;
    const double ws = sourceDesc.width;
    const double hs = sourceDesc.height;
    if (destination.isEmpty())
        destination = QRect(0, 0, targetDesc.width, targetDesc.height);
    const QRectF crop = cropRect.isNull() ? QRectF(0, 0, ws, hs) : cropRect;
    // A null crop is the whole source by now, so this stops a crop with a single zero side or a
    // negative one before it reaches the divisions below.
    if (crop.width() <= 0 || crop.height() <= 0)
        return E_INVALIDARG;

    // How much of the target one source pixel of the crop takes, limited by the tighter direction.
    const QSizeF fitted = QSizeF(ws, hs).scaled(QSizeF(wt, ht), Qt::KeepAspectRatio);
    // For a 960 x 1080 crop of a 1920 x 1080 source on a 1280 x 720 target, rh is 1 and rw is 2,
    // so height is the tighter direction and r is 1.
    const double rh = ht / (crop.height() * fitted.height() / hs);
    const double rw = wt / (crop.width() * fitted.width() / ws);
    double r = rw < rh ? rw : rh;
    if (wt / ht > ws / hs)
        r = r * (ws / hs) / (wt / ht);
    // In the same example, keeping the aspect ratio covers 640 x 720, so cropx is 0.25 and cropy
    // 0. When expanding, the covered size can exceed the target and a fraction turns negative.
    const QSizeF covered = crop.size().scaled(QSizeF(wt, ht), mode);
    if (mode == Qt::KeepAspectRatioByExpanding)
        r = r * crop.width() / crop.height();

    m_params.saspect = float(ws / hs);
    m_params.daspect = float(wt / ht);
    m_params.scale = float(1.0 / r);
    m_params.cropx = float((1.0 - covered.width() / wt) * 0.5);
    m_params.cropy = float((1.0 - covered.height() / ht) * 0.5);
    m_params.offsetx = float(crop.center().x() / ws);
    m_params.offsety = float(crop.center().y() / hs);
    m_params.dummy = 0.0f;

    // The shader is kept for later draws; when it is already loaded, hr still holds the success of
    // the size query.
    if (!m_cropShader)
        hr = createPixelShaderFromResource(m_device, QStringLiteral(":/86C27B3D63A94764B6D26B18E412C84B.shader"),
                                           m_cropShader);
    if (SUCCEEDED(hr)) {
        setPixelShader(m_cropShader.get());
        gpu::Texture *views[] = {source};
        setPixelResources(views, 1, 0);
        hr = updateConstantBuffer(&m_params, sizeof m_params, m_paramsBuffer);
        if (SUCCEEDED(hr)) {
            gpu::Buffer *buffers[] = {m_paramsBuffer.get()};
            setPixelConstantBuffers(buffers, 1, 0);
        }
    }
    setSamplers(BorderSampler);
    setViewport(QRectF(destination));
    drawQuad(target, true);

    // Rounds the band up to whole pixels: 0.25 of 1280 gives 320.5 and so 321, while a zero or
    // negative fraction gives 0.
    const auto inset = [](float fraction, double size) {
        const double edge = double(fraction) * size + 0.5;
        return edge <= 0.5 ? 0 : int(std::ceil(edge));
    };
    const int x = inset(m_params.cropx, wt);
    const int y = inset(m_params.cropy, ht);
    destination = QRect(x, y, targetDesc.width - 2 * x, targetDesc.height - 2 * y);
    return hr;
}
