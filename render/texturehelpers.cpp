/*
 * Moves pixels between images and textures row by row, honouring the texture's row pitch and the
 * requested row order. copyImageToView() scales where needed and leaves the centring and writing
 * to copyImageToTexture(), while copyStagingToImage() is the way back. The copying functions check
 * sizes and CPU access before touching any memory, and a mapped texture is unmapped before they
 * return.
 */
#include "render/texturehelpers.h"

#include "platform/gpu/gpudevice.h"

#include <cstring>

namespace {
constexpr int BytesPerPixel = 4;

// An image already in this format is returned sharing its pixels. Either way a pixel takes
// BytesPerPixel bytes, which the row arithmetic below relies on.
QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

HRESULT copyImageToTexture(gpu::Device *context, const QImage &image, gpu::Texture *texture, QRect &rect, bool topDown)
{
    if (!context || !texture || image.isNull())
        return E_INVALIDARG;
    if (texture->width() < image.width() || texture->height() < image.height() || !texture->cpuWritable())
        return E_INVALIDARG;
    const QImage source = premultiplied(image);
    const int left = (texture->width() - source.width()) >> 1;
    const int top = (texture->height() - source.height()) >> 1;
    rect = QRect(left, top, source.width(), source.height());
    // With an odd gap the two orders differ by a row: a texture of 11 rows and an image of 8 give
    // top = 1, hence 1 leading row when reversed and 2 when topDown.
    const int leading = topDown ? texture->height() - top - source.height() : top;
    if (topDown) {
        // Rows already in memory order: straight from the picture into the texture, one copy.
        return texture->replace(QRect(left, leading, source.width(), source.height()), source.constBits(),
                                int(source.bytesPerLine()));
    }

    gpu::MappedTexture mapped;
    const HRESULT hr = texture->map(gpu::MapAccess::WriteDiscard, mapped);
    if (FAILED(hr))
        return hr;
    const size_t lineBytes = size_t(source.width()) * BytesPerPixel;
    unsigned char *row = mapped.data;
    // The three loops write each row over its full pitch, so no mapped byte stays unset. With a
    // texture 100 wide and an image 60 wide, a row gets 80 zero bytes, 240 bytes of pixels and
    // zeros from byte 320 to the pitch.
    for (int i = 0; i < leading; ++i, row += mapped.rowPitch)
        std::memset(row, 0, size_t(mapped.rowPitch));
    for (int i = 0; i < source.height(); ++i, row += mapped.rowPitch) {
        const int line = topDown ? i : source.height() - 1 - i;
        std::memset(row, 0, size_t(left) * BytesPerPixel);
        std::memcpy(row + size_t(left) * BytesPerPixel, source.constScanLine(line), lineBytes);
        const size_t used = size_t(left) * BytesPerPixel + lineBytes;
        std::memset(row + used, 0, size_t(mapped.rowPitch) - used);
    }
    for (int i = leading + source.height(); i < texture->height(); ++i, row += mapped.rowPitch)
        std::memset(row, 0, size_t(mapped.rowPitch));
    texture->unmap();
    return S_OK;
}

HRESULT copyImageToView(gpu::Device *context, const QImage &image, gpu::Texture *view, QRect &rect, bool topDown)
{
    if (!context || !view || image.isNull())
        return E_INVALIDARG;
    const int width = view->width();
    const int height = view->height();
    // In a 1920 x 1080 view an image of 1920 x 800 is only centred, while one of 640 x 480 is
    // enlarged to 1440 x 1080 and placed at left = 240.
    const bool fits =
        (image.width() == width && image.height() <= height) || (image.width() <= width && image.height() == height);
    const QImage copy = fits ? image : image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // copyImageToTexture() sets its rect before mapping, so a local one keeps a failed copy from
    // changing the caller's.
    QRect covered;
    const HRESULT hr = copyImageToTexture(context, copy, view, covered, topDown);
    if (SUCCEEDED(hr))
        rect = covered;
    return hr;
}

// The caller allocates the image, and its size decides how much is read, starting at the texture's
// first row and column. The bytes are copied without any format conversion.
HRESULT copyStagingToImage(gpu::Device *context, gpu::Texture *texture, QImage &image, bool topDown)
{
    if (!context || !texture || image.isNull() || image.depth() != 32)
        return E_INVALIDARG;
    if (texture->width() < image.width() || texture->height() < image.height() || !texture->cpuReadable())
        return E_INVALIDARG;
    gpu::MappedTexture mapped;
    const HRESULT hr = texture->map(gpu::MapAccess::Read, mapped);
    if (FAILED(hr))
        return hr;
    const size_t lineBytes = size_t(image.width()) * BytesPerPixel;
    const unsigned char *row = mapped.data;
    for (int i = 0; i < image.height(); ++i, row += mapped.rowPitch) {
        const int line = topDown ? i : image.height() - 1 - i;
        std::memcpy(image.scanLine(line), row, lineBytes);
    }
    texture->unmap();
    return S_OK;
}

HRESULT createRenderTexture(const std::shared_ptr<gpu::Device> &device, int width, int height,
                            std::shared_ptr<gpu::Texture> &texture)
{
    HRESULT hr = S_OK;
    auto created = gpu::Texture::create(device, width, height, gpu::TextureKind::RenderTarget, &hr);
    // The caller's texture is replaced only on success; a failure leaves the previous one in
    // place.
    if (SUCCEEDED(hr))
        texture = std::move(created);
    return hr;
}

HRESULT createStagingTexture(const std::shared_ptr<gpu::Device> &device, int width, int height,
                             std::shared_ptr<gpu::Texture> &texture)
{
    HRESULT hr = S_OK;
    auto created = gpu::Texture::create(device, width, height, gpu::TextureKind::Staging, &hr);
    if (SUCCEEDED(hr))
        texture = std::move(created);
    return hr;
}

// A null view leaves desc untouched.
HRESULT viewTextureDesc(const gpu::Texture *view, TextureDesc &desc)
{
    if (!view)
        return E_INVALIDARG;
    desc.width = view->width();
    desc.height = view->height();
    desc.kind = view->kind();
    return S_OK;
}
