#pragma once

#include "platform/base/hresult.h"

#include <QImage>
#include <QSize>

#include <memory>

namespace gpu {
class Texture;
}

// A texture that titles are drawn into: text is painted into a premultiplied picture of the
// texture's size, which is uploaded when a drawing ends (rows in memory order, so row 0 of the
// picture is row 0 of the texture). The picture is read back before a drawing that keeps what the
// texture holds, unless the picture is known to hold it already.
class TextBitmap
{
public:
    explicit TextBitmap(const std::shared_ptr<gpu::Texture> &texture);

    gpu::Texture *texture() const { return m_texture.get(); }
    QSize size() const;
    QImage &image() { return m_image; }

    // Transparent black in the picture and on the GPU.
    HRESULT clear();
    // Before drawing over the texture's content: the picture receives it when it may differ.
    HRESULT beginDraw(bool clear);
    // The picture goes to the texture.
    HRESULT endDraw();

private:
    std::shared_ptr<gpu::Texture> m_texture;
    QImage m_image;
    bool m_imageHoldsTexture = false;
};
