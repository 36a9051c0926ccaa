/*
 * Reads GPU pictures back in three steps: a draw into a render target, a copy of the used corner
 * into a staging texture, and a copy from there into a QImage. textureToImage() scales and crops
 * through the viewport and keeps its own pair of textures between calls, while renderToImage()
 * borrows both from a pool. Both load the copy shader on first use and share it.
 */
#include "render/dximagerender.h"

#include "platform/gpu/gputexture.h"
#include "render/rendertargetpool.h"
#include "render/shaderloader.h"
#include "render/texturehelpers.h"

#include <QSizeF>

dximagerender::dximagerender(const std::shared_ptr<gpu::Device> &device)
    : dxbaseengine(device)
{
}

dximagerender::~dximagerender() = default;

HRESULT dximagerender::loadCopyShader()
{
    if (m_copyShader)
        return S_OK;
    return createPixelShaderFromResource(m_device, QStringLiteral(":/BF42DF943DCD47DEA33B6DA0A0C00B8C.shader"),
                                         m_copyShader);
}

// Clears the sizes together with the textures, so that readbackSize() never reports a pair that is
// gone.
void dximagerender::dropReadback()
{
    m_readbackWidth = 0;
    m_readbackHeight = 0;
    m_readbackTarget.reset();
    m_staging.reset();
}

HRESULT dximagerender::ensureReadback(const QSize &size)
{
    static const QSize standardSizes[] = {QSize(640, 640),   QSize(1080, 1080), QSize(1920, 1080),
                                          QSize(1080, 1920), QSize(3840, 2160), QSize(2160, 3840)};
    QSize chosen;
    // The first size that holds the picture in both directions wins: 1200x800 takes 1920x1080, but
    // 1200x1200 fits none before 3840x2160.
    for (const QSize &candidate : standardSizes) {
        if (QRect(QPoint(0, 0), candidate).contains(QRect(QPoint(0, 0), size))) {
            chosen = candidate;
            break;
        }
    }
    // The old pair is released before the new one is made, so this class does not hold both at
    // once; it also goes when no size fits.
    dropReadback();
    if (!chosen.isValid())
        return E_FAIL;
    HRESULT hr = createRenderTexture(m_device, chosen.width(), chosen.height(), m_readbackTarget);
    if (SUCCEEDED(hr))
        hr = createStagingTexture(m_device, chosen.width(), chosen.height(), m_staging);
    if (FAILED(hr)) {
        dropReadback();
        return hr;
    }
    m_readbackWidth = chosen.width();
    m_readbackHeight = chosen.height();
    return S_OK;
}

QImage dximagerender::textureToImage(gpu::Texture *view, const QRect &source, int side, Qt::AspectRatioMode mode,
                                     bool topDown)
{
    TextureDesc desc;
    if (FAILED(viewTextureDesc(view, desc)) || side <= 0)
        return QImage();
    const QRect sourceRect = source.isNull() ? QRect(0, 0, desc.width, desc.height) : source;
    if (sourceRect.width() <= 0 || sourceRect.height() <= 0)
        return QImage();
    // With KeepAspectRatio, a 1920x1080 source and a side of 640 give 640x360; expanding gives
    // 1137.78x640, rounded to 1138x640 for the image.
    const QSizeF scaled = QSizeF(sourceRect.size()).scaled(QSizeF(side, side), mode);
    QImage image(scaled.toSize(), QImage::Format_ARGB32_Premultiplied);
    // Also catches a very flat source whose short side rounds to zero: 4000x2 in a box of 100 is
    // 0.05 high.
    if (image.isNull())
        return QImage();
    const double factor = scaled.width() / sourceRect.width();

    // Dropping the staging texture is enough to make the next line choose a new pair. A pair
    // larger than needed is kept.
    if (image.width() > m_readbackWidth || image.height() > m_readbackHeight)
        m_staging.reset();
    if (!m_staging && FAILED(ensureReadback(image.size())))
        return QImage();

    // The view may still be bound as the render target, and GL does not define sampling a texture
    // while drawing into it.
    m_device->setRenderTarget(nullptr);
    gpu::Texture *views[] = {view};
    setPixelResources(views, 1, 0);
    if (FAILED(loadCopyShader()))
        return QImage();
    setPixelShader(m_copyShader.get());
    // The texture scaled by factor, placed so that the source rectangle starts at the origin. (A
    // further half-pixel shift left and up would leave the last column and row of every picture
    // uncovered: pixel centres on the quad's right and bottom edges are not drawn.)
    setViewport(QRectF(-factor * sourceRect.x(), -factor * sourceRect.y(), factor * desc.width, factor * desc.height));
    // Unlike draw(), drawQuad() sets neither viewport nor samplers, so both must be in place
    // before it.
    setSamplers(BorderSampler);
    if (FAILED(drawQuad(m_readbackTarget.get(), true)))
        return QImage();
    // The target is usually larger than the picture, so only the image's rectangle is copied, for
    // example 640x360 out of 640x640.
    if (FAILED(m_staging->copyFrom(*m_readbackTarget, image.rect(), QPoint(0, 0))))
        return QImage();
    if (FAILED(copyStagingToImage(m_device.get(), m_staging.get(), image, topDown)))
        return QImage();
    return image;
}

HRESULT dximagerender::renderToImage(rendertargetpool *pool, gpu::Texture *view, QImage &image, bool topDown)
{
    if (!pool || !view || image.isNull())
        return E_INVALIDARG;
    rendertarget *acquired = nullptr;
    HRESULT hr = pool->acquire(&acquired, rendertarget::RenderTarget);
    if (FAILED(hr))
        return hr;
    rendertargetptr target(acquired);
    // The picture is drawn at the image's own size, so an image that exceeds the pooled target in
    // either direction is refused.
    if (target->width() < image.width() || target->height() < image.height())
        return E_FAIL;
    hr = pool->acquire(&acquired, rendertarget::Staging);
    if (FAILED(hr))
        return hr;
    rendertargetptr staging(acquired);

    m_device->setRenderTarget(nullptr);
    gpu::Texture *views[] = {view};
    setPixelResources(views, 1, 0);
    // Without the copy shader the draw still runs, with whatever shader is bound.
    if (SUCCEEDED(loadCopyShader()))
        setPixelShader(m_copyShader.get());
    // The destination is in fractions of the target: an image 960 wide in a target 1920 wide gives
    // 0.5, which covers exactly the columns copied below.
    draw(target->renderTargetView(), true,
         QRectF(0, 0, double(image.width()) / target->width(), double(image.height()) / target->height()),
         BorderAndMirrorSamplers);
    hr = staging->texture()->copyFrom(*target->texture(), image.rect(), QPoint(0, 0));
    if (FAILED(hr))
        return hr;
    return copyStagingToImage(m_device.get(), staging->texture(), image, topDown);
}
