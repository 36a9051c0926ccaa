/*
 * Pairs a CPU picture with a GPU texture, so that QPainter can paint what the GPU then uses. A
 * drawing runs beginDraw, painting into image(), then endDraw, which uploads the whole picture.
 * m_imageHoldsTexture outlives a drawing and spares the next one a read-back.
 */
#include "titles/textbitmap.h"

#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gputexture.h"

TextBitmap::TextBitmap(const std::shared_ptr<gpu::Texture> &texture)
    : m_texture(texture)
{
    if (m_texture)
        m_image = QImage(m_texture->size(), QImage::Format_ARGB32_Premultiplied);
}

QSize TextBitmap::size() const
{
    return m_texture ? m_texture->size() : QSize();
}

HRESULT TextBitmap::clear()
{
    if (!m_texture || m_image.isNull())
        return E_POINTER;
    m_image.fill(Qt::transparent);
    m_imageHoldsTexture = true;
    // A texture that can be rendered to is cleared on the GPU; another one receives the emptied
    // picture by upload.
    if (m_texture->canRender())
        return m_texture->device()->clear(m_texture.get(), 0.0f, 0.0f, 0.0f, 0.0f);
    return m_texture->upload(QRect(QPoint(), m_image.size()), m_image.constBits(), m_image.bytesPerLine());
}

HRESULT TextBitmap::beginDraw(bool clear)
{
    if (!m_texture || m_image.isNull())
        return E_POINTER;
    if (clear) {
        m_image.fill(Qt::transparent);
        m_imageHoldsTexture = true;
        return S_OK;
    }
    if (m_imageHoldsTexture)
        return S_OK;
    const HRESULT hr = m_texture->readPixels(QRect(QPoint(), m_image.size()), m_image.bits(), m_image.bytesPerLine());
    // A failed read leaves the flag down, so the next beginDraw reads again.
    if (SUCCEEDED(hr))
        m_imageHoldsTexture = true;
    return hr;
}

HRESULT TextBitmap::endDraw()
{
    if (!m_texture || m_image.isNull())
        return E_POINTER;
    return m_texture->upload(QRect(QPoint(), m_image.size()), m_image.constBits(), m_image.bytesPerLine());
}
